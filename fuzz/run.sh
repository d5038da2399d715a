#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz for SECONDS each, with the seed corpus
# kept beside its source (fuzz/corpus/<name>, when present). Fails on any crash,
# hang or sanitizer report, and when no target ran at all (a wrong or unbuilt folder).
set -euo pipefail
build=${1:?build dir}
secs=${2:-30}
if ! [[ "$secs" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: not a number of seconds: $secs" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
status=0
ran=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work=$(mktemp -d)
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
  echo "fuzz: $name for ${secs}s"
  if "$bin" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/log" | sed "s/^/  $name /"
    ran=$((ran + 1))
  else
    echo "fuzz: $name FAILED"; tail -40 "$work/log"; status=1
  fi
  rm -rf "$work"
done
if [ "$ran" = 0 ] && [ "$status" = 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz (build them first: cmake --preset fuzz && cmake --build --preset fuzz)" >&2
  exit 1
fi
echo "fuzz: $ran targets ran clean"
exit $status

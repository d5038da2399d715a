#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz for SECONDS each, with the seed corpus
# kept beside its source (fuzz/corpus/<name>, when present), as many targets at once
# as there are processors (FUZZ_JOBS sets another number). Fails on any crash, hang
# or sanitizer report, and when no target ran at all (a wrong or unbuilt folder).
set -euo pipefail
build=${1:?build dir}
secs=${2:-30}
if ! [[ "$secs" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: not a number of seconds: $secs" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}
bins=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] && bins+=("$bin")
done
if [ "${#bins[@]}" = 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz (build them first: cmake --preset fuzz && cmake --build --preset fuzz)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz_one BIN: one target for the set time, its log and outcome in $work/NAME.
fuzz_one() {
  local name dir seeds=()
  name=$(basename "$1")
  dir="$work/$name"
  mkdir -p "$dir/corpus"
  [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
  if "$1" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1; then
    echo passed >"$dir/outcome"
  else
    echo failed >"$dir/outcome"
  fi
}

# The targets run side by side, as many at once as there are processors; each is
# one process, and the reports below come in the targets' order.
running=0
for bin in "${bins[@]}"; do
  echo "fuzz: $(basename "$bin") for ${secs}s"
  fuzz_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for bin in "${bins[@]}"; do
  name=$(basename "$bin")
  if [ "$(cat "$work/$name/outcome")" = passed ]; then
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name/log" | sed "s/^/  $name /"
  else
    echo "fuzz: $name FAILED"
    tail -40 "$work/$name/log"
    status=1
  fi
done
[ "$status" = 0 ] && echo "fuzz: ${#bins[@]} targets ran clean"
exit $status

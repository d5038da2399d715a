#!/usr/bin/env bash
# Fails when a tracked C, C++ or header file differs from what clang-format 14 makes
# of it with the committed .clang-format. Fix with: clang-format-14 -i <files>.
set -euo pipefail
cd "$(dirname "$0")/.."
how="install it with 'sudo apt-get install clang-format-14' (or: bash scripts/install-deps.sh test)"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: needs clang-format 14, and there is no clang-format on the path; $how" >&2
  exit 1
fi
if ! "$format" --version | grep -q 'version 14\.'; then
  echo "check-format: needs clang-format 14, but $format is $("$format" --version | head -1); $how" >&2
  exit 1
fi
git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp' | xargs -0 -r "$format" --dry-run --Werror
echo "check-format: clean"

#!/usr/bin/env bash
# Fails when a tracked C, C++ or header file differs from what clang-format 14 makes
# of it with the committed .clang-format. Fix with: clang-format-14 -i <files>.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
"$format" --version | grep -q 'version 14\.' || { echo "check-format: needs clang-format 14 ($format)" >&2; exit 1; }
git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp' | xargs -0 -r "$format" --dry-run --Werror
echo "check-format: clean"

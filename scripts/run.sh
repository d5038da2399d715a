#!/usr/bin/env bash
# Builds and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_BENCH=OFF >/dev/null
if grep -q "torvane:" build/native/build.ninja 2>/dev/null || cmake --build build/native --target help | grep -q '^torvane:'; then
  cmake --build build/native --target torvane
  exec build/native/torvane "$@"
fi
cmake --build build/native --target torvane-engine
exec build/native/torvane-engine "$@"

#!/usr/bin/env bash
# Builds and starts the game. Until the game's window exists this starts the UCI
# engine, torvane-engine (type "uci", "position startpos", "go depth 8", "quit").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if cmake --build build/native --target help | grep -q '^torvane:'; then
  cmake --build build/native --target torvane
  exec build/native/src/main/torvane "$@"
fi
cmake --build build/native --target torvane-engine
exec build/native/src/cli/torvane-engine "$@"

#!/usr/bin/env bash
# Checks the formatting, then builds every configuration and runs every test: native
# (with the rendering tests under Xvfb), sanitizers, fuzzing for a bounded time, the
# browser build under node, and the page itself in Chromium (tests/web). Exits
# non-zero on the first failing stage. Every configuration, its folder, flags, test
# timeouts and environment come from the presets in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs
export ALSOFT_DRIVERS=null

stage() { echo; echo "==== $* ==== ($(date +%T))"; }

stage "formatting (clang-format 14)"
bash scripts/check-format.sh

stage "native build"
cmake --preset native
cmake --build --preset native -j "$jobs"
stage "native tests"
ctest --preset native -j "$jobs"

stage "sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
stage "sanitizer tests (all but the gl label)"
ctest --preset asan -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  stage "fuzzing"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  bash fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-40}"
fi

stage "browser build (emscripten)"
cmake --preset web
cmake --build --preset web -j "$jobs"
stage "browser build tests (under node)"
ctest --preset web -j "$jobs"

if [ -f tests/web/run.sh ]; then
  stage "browser tests (Chromium)"
  bash tests/web/run.sh build/web
fi
echo
echo "all stages passed"

#!/usr/bin/env bash
# Checks the formatting, then builds every configuration and runs every test: native
# (with the rendering tests under Xvfb), sanitizers, fuzzing for a bounded time, the
# browser build under node, and the page itself in Chromium (tests/web). Exits
# non-zero on the first failing stage.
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
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/native -j "$jobs"
stage "native tests"
(cd build/native && ctest -j "$jobs" --output-on-failure --timeout 900)

stage "sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=ON -DTORVANE_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build build/asan -j "$jobs"
stage "sanitizer tests"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j "$jobs" --output-on-failure --timeout 1800 -LE gl)

if [ -f fuzz/CMakeLists.txt ]; then
  stage "fuzzing"
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_FUZZ=ON -DTORVANE_LOGIC_ONLY=ON \
        -DTORVANE_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  bash fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-40}"
fi

stage "browser build (emscripten)"
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch"
cmake --build build/web -j "$jobs"
stage "browser build tests (under node)"
(cd build/web && ctest -j "$jobs" --output-on-failure --timeout 1800)

if [ -f tests/web/run.sh ]; then
  stage "browser tests (Chromium)"
  bash tests/web/run.sh build/web
fi
echo
echo "all stages passed"

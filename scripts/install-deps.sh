#!/usr/bin/env bash
# Installs what the build needs and is missing, from Debian's packages.
# Usage: scripts/install-deps.sh run|test
set -euo pipefail
mode=${1:-test}

run_pkgs=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libstb-dev libglfw3-dev libopenal-dev
          libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14
           xvfb xauth mesa-utils emscripten)

pkgs=("${run_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js (the browser build's tests run under it) may come from another
# Debian-compatible build: ask for the command, not the package name.
if [ "$mode" = test ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what the build needs and is missing, from Debian's packages (and, for the
# browser tests, the npm packages locked in tests/web/package-lock.json).
# Usage: scripts/install-deps.sh run|web|test
#   run   the desktop game
#   web   the desktop packages plus emscripten and Node.js (the browser version)
#   test  everything the tests need, the browser tests' Chromium and npm packages too
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
case "$mode" in run|web|test) ;; *) echo "usage: $0 run|web|test" >&2; exit 2 ;; esac

run_pkgs=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libstb-dev libglfw3-dev libopenal-dev
          libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0)
web_pkgs=(emscripten)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format-14
           xvfb xauth mesa-utils emscripten chromium)

pkgs=("${run_pkgs[@]}")
[ "$mode" = web ] && pkgs+=("${web_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  # Chromium may come from another Debian-compatible build: ask for the command.
  if [ "$p" = chromium ]; then
    command -v chromium >/dev/null 2>&1 || missing+=(chromium)
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js (the browser build's tests run under it, the page is served by it) may
# come from another Debian-compatible build: ask for the commands, not the packages.
if [ "$mode" != run ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
fi
if [ "$mode" = test ]; then
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' packages, exactly as locked; skipped when already in place.
if [ "$mode" = test ] && [ -f tests/web/package-lock.json ]; then
  stamp=tests/web/node_modules/.installed-lock.json
  if ! cmp -s tests/web/package-lock.json "$stamp" 2>/dev/null; then
    echo "installing the browser tests' npm packages (tests/web)"
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    cp tests/web/package-lock.json "$stamp"
  fi
fi

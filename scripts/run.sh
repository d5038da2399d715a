#!/usr/bin/env bash
# Builds and starts the game.
#   bash scripts/run.sh [game options]     the desktop game (build/native)
#   bash scripts/run.sh --web [--port N] [--host ADDR]
#                                          the browser version (build/web), served on
#                                          http://localhost:8080/ (or port N; on ADDR,
#                                          for example 0.0.0.0, to reach it from a phone)
# Game options are passed on (for example --data-dir=DIR). The builds are the
# presets "native" and "web" of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
port=8080
host=127.0.0.1
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --web) web=1 ;;
    --port) [ $# -ge 2 ] || { echo "run.sh: --port needs a number" >&2; exit 2; }
            port=$2; shift ;;
    --port=*) port=${1#--port=} ;;
    --host) [ $# -ge 2 ] && [ -n "$2" ] || { echo "run.sh: --host needs an address" >&2; exit 2; }
            host=$2; shift ;;
    --host=*) host=${1#--host=} ;;
    *) args+=("$1") ;;
  esac
  shift
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run.sh: not a port: $port" >&2
  exit 2
fi

if [ "$web" = 1 ]; then
  bash scripts/install-deps.sh web
  export NODE_PATH=/usr/share/nodejs
  cmake --preset web >/dev/null
  cmake --build --preset web --target torvane
  echo "Torvane in the browser: open the address below (Ctrl+C stops the server)"
  exec node scripts/serve-web.mjs build/web/page --port "$port" --host "$host"
fi

# The desktop game needs a display; without one the browser version is the way.
if [ "$(uname -s)" = Linux ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: play in a browser instead with 'bash scripts/run.sh --web' (then open http://localhost:$port/)." >&2
  exit 1
fi
bash scripts/install-deps.sh run
cmake --preset native >/dev/null
cmake --build --preset native --target torvane
exec build/native/src/main/torvane "${args[@]+"${args[@]}"}"

#!/usr/bin/env bash
# The browser tests: the page of a browser build (BUILD/page, default build/web),
# served by the run command's server and driven in Chromium through Playwright.
# Screenshots of the steps go to BUILD/web-tests/.
# Usage: tests/web/run.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build/web}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
page="$build/page"
if [ ! -f "$page/torvane.js" ] || [ ! -f "$page/index.html" ]; then
  echo "tests/web: no page in $page (build the torvane target of a browser build first)" >&2
  exit 1
fi
if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/chess.js" ]; then
  echo "tests/web: installing the npm packages (tests/web/package-lock.json)"
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
export TORVANE_PAGE_DIR="$page"
export TORVANE_WEB_OUT="$build/web-tests"
rm -rf "$TORVANE_WEB_OUT"
mkdir -p "$TORVANE_WEB_OUT"
cd "$here"
exec node --test --test-concurrency=1 ./*.test.mjs

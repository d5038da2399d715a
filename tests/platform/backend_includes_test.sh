#!/usr/bin/env bash
# The backend-include rule (cmake/TorvaneBackendIncludes.cmake) on small trees: each
# case writes a few files over a clean tree and says whether the check passes and what
# its message must name.
#   bash backend_includes_test.sh <cmake> <checker>
set -uo pipefail
cmake=${1:?cmake}
checker=${2:?checker script}
work=$(mktemp -d) || { echo "can't make a temporary directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
failed=0

# put <tree> <path> <text>: one file of the case's tree.
put() {
  mkdir -p "$(dirname "$1/$2")"
  printf '%s\n' "$3" >"$1/$2"
}

# A tree that passes: a backend folder and file, a screen using the GL-free canvas
# header, and a benchmark and a tool each on their own list.
clean_tree() {
  local t=$1
  put "$t" src/platform/backend_files.txt $'# backend\nsrc/platform/gl/\nsrc/platform/window/glfw_window.cpp'
  put "$t" src/platform/gl/gl_canvas.h '#pragma once'
  put "$t" src/platform/gl/gl_canvas.cpp $'#include <GLES3/gl3.h>\n#include "platform/gl/gl_canvas.h"'
  put "$t" src/platform/window/glfw_window.h '#pragma once'
  put "$t" src/platform/window/glfw_window.cpp $'#include <GLFW/glfw3.h>\n#include "glfw_window.h"'
  put "$t" src/ui/menu.cpp $'#include <vector>\n#include "platform/gl/gl_canvas.h"\n#include "platform/window/glfw_window.h"'
  put "$t" bench/backend_files.txt 'bench/frame_bench.cpp'
  put "$t" bench/frame_bench.cpp '#include <GLES3/gl3.h>'
  put "$t" tools/backend_files.txt 'tools/demo/main.cpp'
  put "$t" tools/demo/main.cpp $'#include <GLES3/gl3.h>\n#include "platform/gl/gl_canvas.h"'
}

# check <name> <pass|fail> <regex or ""> [<path> <text>]...
check() {
  local name=$1 want=$2 pattern=$3
  shift 3
  local t="$work/$name"
  clean_tree "$t"
  while [ $# -ge 2 ]; do
    put "$t" "$1" "$2"
    shift 2
  done
  local out rc
  out=$("$cmake" -DTORVANE_SOURCE="$t" -P "$checker" 2>&1)
  rc=$?
  local got=pass
  [ "$rc" = 0 ] || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: the check should $want but did $got"$'\n'"$out"
    failed=1
  elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" <<<"$(tr -s ' \n' ' ' <<<"$out")"; then
    echo "FAIL $name: the message does not name /$pattern/:"$'\n'"$out"
    failed=1
  else
    echo "ok   $name"
  fi
}

check clean_tree pass ""

check commented_out_includes_do_not_count pass "" \
  src/ui/about.cpp $'// #include <AL/al.h>\n  //#include <GLFW/glfw3.h>\n/* old:\n#include <GLES3/gl3.h>\n*/\nint x; /* #include <EGL/egl.h> */'

check desktop_headers_fail fail "src/ui/a\.cpp includes <AL/al\.h>.*src/ui/b\.cpp includes <GLFW/glfw3\.h>" \
  src/ui/a.cpp '#include <AL/al.h>' \
  src/ui/b.cpp '  #  include <GLFW/glfw3.h>'

check browser_headers_fail fail \
  "src/ui/a\.cpp includes <webgl/webgl2\.h>.*src/ui/b\.cpp includes <emscripten/html5\.h>.*src/ui/c\.cpp includes <emscripten\.h>" \
  src/ui/a.cpp '#include <webgl/webgl2.h>' \
  src/ui/b.cpp '#include <emscripten/html5.h>' \
  src/ui/c.cpp '#include <emscripten.h>'

# An allowed header that takes GL in carries it into every file that includes it.
check gl_through_an_allowed_header_fails fail \
  'src/ui/menu\.cpp includes src/platform/gl/gl_canvas\.h, which includes <GLES3/gl3\.h>' \
  src/platform/gl/gl_canvas.h $'#pragma once\n#include <GLES3/gl3.h>'

check gl_two_headers_down_fails fail \
  'src/ui/board\.cpp includes src/ui/board\.h, which includes src/ui/detail\.h, which includes <KHR/khrplatform\.h>' \
  src/ui/board.cpp '#include "board.h"' \
  src/ui/board.h '#include "ui/detail.h"' \
  src/ui/detail.h '#include <KHR/khrplatform.h>'

check unlisted_bench_and_tool_fail fail \
  "bench/other_bench\.cpp includes <GLES3/gl3\.h>.*tools/other/main\.cpp includes <GLFW/glfw3\.h>" \
  bench/other_bench.cpp '#include <GLES3/gl3.h>' \
  tools/other/main.cpp '#include <GLFW/glfw3.h>'

# A tool listed for GL of its own still may not take it in through a src/ header.
check a_tool_through_a_src_header_fails fail \
  'tools/viewer/main\.cpp includes src/platform/gl/gl_canvas\.h, which includes <GLES3/gl3\.h>' \
  src/platform/gl/gl_canvas.h '#include <GLES3/gl3.h>' \
  tools/backend_files.txt 'tools/demo/main.cpp' \
  tools/viewer/main.cpp '#include "platform/gl/gl_canvas.h"'

check a_list_naming_another_tree_fails fail "bench/backend_files\.txt: src/ui/menu\.cpp is not under bench/" \
  bench/backend_files.txt 'src/ui/menu.cpp'

check a_list_naming_a_missing_file_fails fail "tools/backend_files\.txt: tools/gone\.cpp does not exist" \
  tools/backend_files.txt 'tools/gone.cpp'

exit $failed

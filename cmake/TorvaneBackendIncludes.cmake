# Only the backend files may include GL, GLFW, OpenAL or emscripten headers (the
# browser's <webgl/...> and <emscripten/...> among them); every other file reaches them
# through the platform's interfaces. Each tree has its own list of backend files:
# src/platform/backend_files.txt for src/, bench/backend_files.txt and
# tools/backend_files.txt for the benchmarks and the tools. A file breaks the rule when
# it includes such a header, or includes one of the tree's own headers that does
# (directly or further down), so an allowed header can't carry GL into a screen.
# Commented-out includes don't count. Included from the top CMakeLists.txt, this adds a
# check to every build (target backend_includes). Run as a script it does the check
# once:  cmake -DTORVANE_SOURCE=<top of the tree> -P cmake/TorvaneBackendIncludes.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  set(_top ${TORVANE_SOURCE})
  # Folders searched for "..." includes after the including file's own, as the targets'
  # include directories do.
  set(_include_dirs src tools bench)
  set(_header_re
      "^(GL|GLES|GLES2|GLES3|EGL|KHR|GLFW|AL|OpenAL|webgl|emscripten)/|^(emscripten|html5|webgl)\\.h$")

  # The text of a file without its comments (block comments first, then line ones).
  function(_source_text path out)
    file(READ ${path} _text)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " _text "${_text}")
    string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
    set(${out} "${_text}" PARENT_SCOPE)
  endfunction()

  # 1. The trees, their allow-lists and their files.
  set(_files "")
  set(_allowed "")
  foreach(_tree_list src:src/platform/backend_files.txt bench:bench/backend_files.txt
                     tools:tools/backend_files.txt)
    string(REPLACE ":" ";" _pair ${_tree_list})
    list(GET _pair 0 _tree)
    list(GET _pair 1 _list)
    if(NOT IS_DIRECTORY ${_top}/${_tree})
      continue()
    endif()
    if(EXISTS ${_top}/${_list})
      file(STRINGS ${_top}/${_list} _lines)
    else()
      set(_lines "")
    endif()
    foreach(_line ${_lines})
      string(STRIP "${_line}" _line)
      if(_line STREQUAL "" OR _line MATCHES "^#")
        continue()
      endif()
      if(NOT EXISTS ${_top}/${_line})
        message(FATAL_ERROR "${_list}: ${_line} does not exist")
      endif()
      string(FIND "${_line}" "${_tree}/" _at)
      if(NOT _at EQUAL 0)
        message(FATAL_ERROR "${_list}: ${_line} is not under ${_tree}/ (each tree lists its own files)")
      endif()
      list(APPEND _allowed ${_line})
    endforeach()
    file(GLOB_RECURSE _tree_files RELATIVE ${_top}
         ${_top}/${_tree}/*.h ${_top}/${_tree}/*.hpp ${_top}/${_tree}/*.c ${_top}/${_tree}/*.cpp
         ${_top}/${_tree}/*.in)
    list(APPEND _files ${_tree_files})
  endforeach()

  # 2. What each file includes: the backend headers it names, and the tree's own
  # files it reaches with "..." includes.
  foreach(_file ${_files})
    string(MAKE_C_IDENTIFIER "${_file}" _id)
    set(_direct_${_id} "")
    set(_own_${_id} "")
    _source_text(${_top}/${_file} _text)
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"][^>\"\n]+[>\"]" _includes "${_text}")
    get_filename_component(_dir ${_file} DIRECTORY)
    foreach(_inc ${_includes})
      string(REGEX REPLACE ".*include[ \t]*([<\"])([^>\"\n]+)[>\"]" "\\1;\\2" _inc "${_inc}")
      list(GET _inc 0 _kind)
      list(GET _inc 1 _name)
      if(_name MATCHES "${_header_re}")
        list(APPEND _direct_${_id} "<${_name}>")
      elseif(_kind STREQUAL "\"")
        foreach(_root ${_dir} ${_include_dirs})
          if(EXISTS ${_top}/${_root}/${_name} AND NOT IS_DIRECTORY ${_top}/${_root}/${_name})
            file(RELATIVE_PATH _target ${_top} ${_top}/${_root}/${_name})
            list(APPEND _own_${_id} ${_target})
            break()
          endif()
        endforeach()
      endif()
    endforeach()
    # How the file reaches a backend header ("" while it doesn't).
    if(_direct_${_id})
      list(GET _direct_${_id} 0 _via_${_id})
    else()
      set(_via_${_id} "")
    endif()
  endforeach()

  # 3. Through the tree's own headers, until nothing new reaches one.
  set(_changed TRUE)
  while(_changed)
    set(_changed FALSE)
    foreach(_file ${_files})
      string(MAKE_C_IDENTIFIER "${_file}" _id)
      if(NOT _via_${_id} STREQUAL "")
        continue()
      endif()
      foreach(_target ${_own_${_id}})
        string(MAKE_C_IDENTIFIER "${_target}" _tid)
        if(DEFINED _via_${_tid} AND NOT _via_${_tid} STREQUAL "")
          set(_via_${_id} "${_target}, which includes ${_via_${_tid}}")
          set(_changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()

  # 4. Every file outside the lists that reaches one breaks the rule.
  set(_broken "")
  foreach(_file ${_files})
    string(MAKE_C_IDENTIFIER "${_file}" _id)
    if(_via_${_id} STREQUAL "")
      continue()
    endif()
    set(_ok FALSE)
    foreach(_entry ${_allowed})
      if(_file STREQUAL _entry)
        set(_ok TRUE)
      elseif(_entry MATCHES "/$")
        string(FIND "${_file}" "${_entry}" _at)
        if(_at EQUAL 0)
          set(_ok TRUE)
        endif()
      endif()
    endforeach()
    if(NOT _ok)
      list(APPEND _broken "  ${_file} includes ${_via_${_id}}")
    endif()
  endforeach()
  if(_broken)
    list(JOIN _broken "\n" _report)
    message(FATAL_ERROR "GL, GLFW, OpenAL and emscripten headers belong to the backend files "
            "(src/platform/backend_files.txt, bench/backend_files.txt, tools/backend_files.txt), "
            "but these reach them:\n${_report}")
  endif()
  return()
endif()

add_custom_target(backend_includes ALL
  COMMAND ${CMAKE_COMMAND} -DTORVANE_SOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Checking that only the backend files include GL, GLFW, OpenAL or emscripten headers"
  VERBATIM)

# Only the backend files named in src/platform/backend_files.txt may include GL,
# GLFW, OpenAL or emscripten headers; every other file under src/ reaches them
# through the platform's interfaces. Included from the top CMakeLists.txt, this adds
# a check to every build (target backend_includes). Run as a script it does the
# check once:  cmake -DTORVANE_SOURCE=<top of the tree> -P cmake/TorvaneBackendIncludes.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  set(_list ${TORVANE_SOURCE}/src/platform/backend_files.txt)
  file(STRINGS ${_list} _lines)
  set(_allowed "")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    if(NOT EXISTS ${TORVANE_SOURCE}/${_line})
      message(FATAL_ERROR "${_list}: ${_line} does not exist")
    endif()
    list(APPEND _allowed ${_line})
  endforeach()

  file(GLOB_RECURSE _files RELATIVE ${TORVANE_SOURCE}
       ${TORVANE_SOURCE}/src/*.h ${TORVANE_SOURCE}/src/*.hpp ${TORVANE_SOURCE}/src/*.c
       ${TORVANE_SOURCE}/src/*.cpp ${TORVANE_SOURCE}/src/*.in)
  set(_header_re "#[ \t]*include[ \t]*[<\"](GL|GLES|GLES2|GLES3|EGL|KHR|GLFW|AL|emscripten)[/.]")
  set(_broken "")
  foreach(_file ${_files})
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
    if(_ok)
      continue()
    endif()
    file(STRINGS ${TORVANE_SOURCE}/${_file} _hits REGEX "${_header_re}")
    foreach(_hit ${_hits})
      string(STRIP "${_hit}" _hit)
      list(APPEND _broken "  ${_file}: ${_hit}")
    endforeach()
  endforeach()
  if(_broken)
    list(JOIN _broken "\n" _report)
    message(FATAL_ERROR "GL, GLFW, OpenAL and emscripten headers belong to the backend files "
            "(src/platform/backend_files.txt), but these include them:\n${_report}")
  endif()
  return()
endif()

add_custom_target(backend_includes ALL
  COMMAND ${CMAKE_COMMAND} -DTORVANE_SOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Checking that only the backend files include GL, GLFW, OpenAL or emscripten headers"
  VERBATIM)

# torvane_library_pch(): the libraries under src/ share one precompiled header of JSON
# and the standard headers most of their files include, built once by torvane_lib_pch
# and reused by each library (their flags are the same in a configuration). GCC only:
# it sets aside a precompiled header that does not fit a compile (with a warning) and
# reads the headers instead, where clang would stop. A library with C files keeps
# none (the header is C++). The browser build has none, so a file that leans on the
# precompiled header for an include it lacks still fails there.
function(torvane_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    torvane_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(torvane_library_pch)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/generated/torvane_lib_pch.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled header of the libraries.\n")
  add_library(torvane_lib_pch OBJECT ${stub})
  target_link_libraries(torvane_lib_pch PRIVATE sysdeps)
  target_precompile_headers(torvane_lib_pch PRIVATE
    <nlohmann/json.hpp>
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <optional> <sstream> <string> <string_view> <utility> <vector>)
  torvane_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    if(NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$" OR own_pch OR NOT sources)
      continue()
    endif()
    if(NOT source_dir STREQUAL CMAKE_SOURCE_DIR AND NOT source_dir MATCHES "^${CMAKE_SOURCE_DIR}/src/")
      continue()
    endif()
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM torvane_lib_pch)
  endforeach()
endfunction()

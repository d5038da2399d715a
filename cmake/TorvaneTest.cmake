# torvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [ARGS ...]
#                  [TIMEOUT s] [GL] [RUN <target>])
# One GoogleTest executable registered as one CTest test. Under emscripten the test
# runs in node (the emulator) with the host file system visible.
# GL: the test needs a GL display. It runs under Xvfb (xvfb-run) with label gl, a
# 120 s timeout unless TIMEOUT says otherwise and two llvmpipe threads, and is left
# out where there are no GL tests (the browser and sanitizer builds).
# RUN <target>: run that program (with ARGS) instead of building one from SOURCES.
if(EMSCRIPTEN)
  if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(TORVANE_GTEST gtest_main)
else()
  find_package(GTest REQUIRED)
  set(TORVANE_GTEST GTest::gtest_main GTest::gmock)
endif()

# The test programs share one precompiled header of GoogleTest, JSON and the standard
# headers they use, built once by torvane_test_pch and reused by every test target: the
# parsing of these headers was most of a small test's compile time. The compiles that
# use it have more definitions than the one that built it (TORVANE_TEST_DATA and the
# like), which GCC and emscripten's clang accept as long as the headers read none of
# them. Other clang builds keep none (the fuzz build has no test programs).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR EMSCRIPTEN)
  set(_pch_stub ${CMAKE_BINARY_DIR}/generated/torvane_test_pch.cpp)
  file(CONFIGURE OUTPUT ${_pch_stub} CONTENT "// The precompiled header of the test programs.\n")
  add_library(torvane_test_pch OBJECT ${_pch_stub})
  target_link_libraries(torvane_test_pch PRIVATE sysdeps ${TORVANE_GTEST})
  target_compile_options(torvane_test_pch PRIVATE $<$<CONFIG:Release>:-O1>)
  target_precompile_headers(torvane_test_pch PRIVATE
    <gtest/gtest.h> <nlohmann/json.hpp>
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string>
    <string_view> <thread> <vector>)
endif()

# torvane_xvfb(<var> <width>x<height>): the command that runs a program under its own
# Xvfb screen of that size. Each call starts its search for a free display at a number
# of its own: xvfb-run -a alone makes tests started together pick the same display,
# and the one whose server lost that race loses its display halfway through.
function(torvane_xvfb var size)
  get_property(display GLOBAL PROPERTY TORVANE_NEXT_DISPLAY)
  if(NOT display)
    set(display 100)
  endif()
  math(EXPR next "${display} + 3")
  set_property(GLOBAL PROPERTY TORVANE_NEXT_DISPLAY ${next})
  set(${var} xvfb-run -a -n ${display} -s "-screen 0 ${size}x24" PARENT_SCOPE)
endfunction()

function(torvane_add_test name)
  cmake_parse_arguments(T "GL" "TIMEOUT;RUN" "SOURCES;LIBS;LABELS;ENV;ARGS" ${ARGN})
  if(T_GL AND NOT TORVANE_WITH_GL_TESTS)
    return()
  endif()
  if(T_RUN)
    set(program ${T_RUN})
  else()
    set(program ${name})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${TORVANE_GTEST})
    target_compile_definitions(${name} PRIVATE TORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    # A test's own code is compiled at -O1 in the optimised builds: the code under
    # test comes optimised from its libraries, and the test sources, heavy with
    # GoogleTest's macros, are about half of the build.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
    if(TARGET torvane_test_pch)
      target_precompile_headers(${name} REUSE_FROM torvane_test_pch)
    endif()
    if(EMSCRIPTEN)
      # -O1 at the link: the code is already optimised by the compiler, and the
      # link-time optimiser (binaryen at -O3) took most of the build's link time.
      target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -O1)
    endif()
  endif()
  if(T_GL)
    torvane_xvfb(xvfb 1280x720)
    add_test(NAME ${name} COMMAND ${xvfb} $<TARGET_FILE:${program}> ${T_ARGS})
    list(APPEND T_LABELS gl)
    list(PREPEND T_ENV LP_NUM_THREADS=2)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 120)
    endif()
  else()
    add_test(NAME ${name} COMMAND ${program} ${T_ARGS})
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

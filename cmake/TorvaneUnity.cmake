# torvane_unity_exclusions(): the sources kept out of a unity build (CMAKE_UNITY_BUILD,
# on in the sanitizer preset), each because a file-local name of its own is also
# defined by another file of its target, and the two would meet in one unity file.

# A file read through a unity file counts as a header to GCC, which then warns of
# every test fixture in an unnamed namespace used as a base.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

function(torvane_unity_exclusions)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  # <target> <source, from the top of the tree>: the file and the one it meets.
  set(pairs
    torvane_logic src/ai/ai_player.cpp              # HARD_MARGIN_MIN_USEC, search.cpp
    ai_tests tests/ai/ai_player_test.cpp            # MIDDLEGAME
    main_tests tests/main/hostile_folder_test.cpp   # play(), main_test.cpp
    main_tests tests/main/review_test.cpp           # play(), main_test.cpp
    platform_scene_tests tests/platform/scene/render_scale_test.cpp  # Case
    review_tests tests/review/openings_test.cpp)    # game_of(), game_analysis_test.cpp
  while(pairs)
    list(POP_FRONT pairs target source)
    if(TARGET ${target})
      set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endwhile()
endfunction()

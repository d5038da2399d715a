# The real game resting: its window, GL renderer and frame loop left alone at the
# main menu and on the game screen while the person is to move, in CPU-seconds per
# ten seconds of wall time (under xvfb-run with software GL).
if(TARGET torvane_front AND NOT EMSCRIPTEN)
  add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
  target_link_libraries(idle_bench PRIVATE torvane_front)
endif()

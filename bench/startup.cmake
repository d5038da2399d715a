# The app's own start-up (App, Main, the menu's first frame; headless, so no GL
# context or driver work) and the main menu's per-frame layout and draw list.
# The whole start under a display: `torvane --startup-report --frames=1` (xvfb-run).
if(TARGET torvane_front AND NOT EMSCRIPTEN)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE torvane_front benchmark::benchmark)
endif()

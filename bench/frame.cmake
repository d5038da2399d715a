# Frame time of the board-like demo scene through the real window and renderer.
# Needs a display: xvfb-run -a -s "-screen 0 1280x720x24" build/.../bench/frame_bench
if(TARGET torvane_demo_scene)
  add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
  target_link_libraries(frame_bench PRIVATE torvane_demo_scene benchmark::benchmark)
endif()

# The frame's own work while the computer thinks, at each level: the root node
# headless on the game screen (update, layout, draw list, scene submission).
if(TARGET torvane_front)
  add_executable(game_frame_bench ${CMAKE_CURRENT_LIST_DIR}/game_frame_bench.cpp)
  target_link_libraries(game_frame_bench PRIVATE torvane_front benchmark::benchmark)
endif()

# The statistics at start: reading a large stats.json and the figures of the menu.
add_executable(stats_bench ${CMAKE_CURRENT_LIST_DIR}/stats_bench.cpp)
target_link_libraries(stats_bench PRIVATE torvane_logic benchmark::benchmark)

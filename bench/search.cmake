# Search speed: nodes per second at fixed depth, the length of step() slices, and
# the time to reach depth 7 from the start position.
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE torvane_logic benchmark::benchmark)

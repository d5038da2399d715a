# Move generation speed: perft node rates on one thread.
add_executable(perft_bench ${CMAKE_CURRENT_LIST_DIR}/perft_bench.cpp)
target_link_libraries(perft_bench PRIVATE torvane_logic benchmark::benchmark)

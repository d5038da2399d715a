# Layout and draw-list building of a long move list (about 300 controls).
add_executable(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
target_link_libraries(ui_bench PRIVATE torvane_platform benchmark::benchmark)

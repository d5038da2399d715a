# One publication of the page bridge with 500 stored games and a saved game.
add_executable(web_bridge_bench ${CMAKE_CURRENT_LIST_DIR}/web_bridge_bench.cpp)
target_link_libraries(web_bridge_bench PRIVATE torvane_front benchmark::benchmark)

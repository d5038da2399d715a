# Board view: building the six piece meshes, and the board scene's frame time under
# Xvfb (run: xvfb-run -a -s "-screen 0 1280x720x24" bench/view_bench).
add_executable(view_bench ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(view_bench PRIVATE torvane_view benchmark::benchmark)

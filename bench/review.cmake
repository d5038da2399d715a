# The game review: a forty-move game's analysis, the review screen's frames while it
# analyses, and the Games screen with 1,000 archived games.
if(TARGET torvane_front)
  add_executable(review_bench ${CMAKE_CURRENT_LIST_DIR}/review_bench.cpp)
  target_link_libraries(review_bench PRIVATE torvane_front benchmark::benchmark)
endif()

# Audio: the cost of starting an effect (decoded at start, so no decoding on this
# path) on the silent backend and on OpenAL, the decoding it saves, and the memory
# held by the decoded effects and music.
add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE torvane_audio benchmark::benchmark)

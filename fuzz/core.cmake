# Chess rules: arbitrary text into the FEN, SAN and UCI readers, arbitrary JSON into
# the game record reader.
torvane_add_fuzzer(fuzz_position_text ${CMAKE_CURRENT_LIST_DIR}/fuzz_position_text.cpp)
torvane_add_fuzzer(fuzz_game_record ${CMAKE_CURRENT_LIST_DIR}/fuzz_game_record.cpp)
torvane_add_fuzzer(fuzz_pgn_reader ${CMAKE_CURRENT_LIST_DIR}/fuzz_pgn_reader.cpp)

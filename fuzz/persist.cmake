# Hostile document texts fed to the settings, saved-game and statistics stores.
torvane_add_fuzzer(fuzz_documents ${CMAKE_CURRENT_LIST_DIR}/fuzz_documents.cpp)

# The sound decoders (our RIFF/WAVE reader and stb_vorbis) on arbitrary bytes. The
# logic-only fuzz build has no platform library, only its decoders library, which
# is instrumented like the logic library.
torvane_add_fuzzer(fuzz_sound_decode ${CMAKE_CURRENT_LIST_DIR}/fuzz_sound_decode.cpp)
target_link_libraries(fuzz_sound_decode PRIVATE torvane_sound_decoders)
target_compile_options(torvane_sound_decoders PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

# The sound decoders (our RIFF/WAVE reader and stb_vorbis) on arbitrary bytes. The
# logic-only fuzz build has no platform library, so the decoder files come along.
set(_audio_src ${CMAKE_SOURCE_DIR}/src/platform)
include(${_audio_src}/stb_vorbis_checked.cmake)
torvane_add_fuzzer(fuzz_sound_decode ${CMAKE_CURRENT_LIST_DIR}/fuzz_sound_decode.cpp
  ${_audio_src}/sound.cpp ${_audio_src}/wav_reader.cpp ${_audio_src}/vorbis_decode.cpp
  ${_audio_src}/stb_vorbis_impl.c)
set_source_files_properties(${_audio_src}/stb_vorbis_impl.c PROPERTIES
  COMPILE_OPTIONS "-w;-I${CMAKE_BINARY_DIR}/generated")

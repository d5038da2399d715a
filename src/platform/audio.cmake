# The mixer (buses, players), its backends (OpenAL, silent) and the sound decoders
# (our RIFF/WAVE reader, stb_vorbis).
include(${CMAKE_CURRENT_LIST_DIR}/stb_vorbis_checked.cmake)
target_sources(torvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/openal_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/silent_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vorbis_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stb_vorbis_impl.c)
# Third-party code: its warnings are not ours to fix.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/stb_vorbis_impl.c PROPERTIES
  COMPILE_OPTIONS "-w;-I${CMAKE_BINARY_DIR}/generated")
if(EMSCRIPTEN)
  target_link_libraries(torvane_platform PUBLIC openal)  # emscripten's library_openal.js (-lopenal)
else()
  find_package(OpenAL REQUIRED)
  target_link_libraries(torvane_platform PUBLIC OpenAL::OpenAL)
endif()

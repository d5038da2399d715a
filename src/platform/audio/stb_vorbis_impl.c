// The one translation unit that compiles stb_vorbis, in its size-checked form
// (stb_vorbis_checked.cmake). Every other file includes <stb/stb_vorbis.h> with
// STB_VORBIS_HEADER_ONLY defined.
#include "stb_vorbis_checked.c"

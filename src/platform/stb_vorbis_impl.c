// The one translation unit that compiles stb_vorbis. Every other file includes it
// with STB_VORBIS_HEADER_ONLY defined.
#include <stb/stb_vorbis.h>

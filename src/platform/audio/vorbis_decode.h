// Ogg Vorbis decoding (stb_vorbis) into the 16-bit interleaved form the mixer plays,
// whole or as a stream. Streams of more than two channels are mixed down to stereo.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/sound.h"

// Null when the bytes are no Ogg Vorbis stream or hold no decodable audio. A stream
// cut short yields the audio decoded up to the cut.
SoundData decode_vorbis(std::span<const uint8_t> bytes);

// A stream that decodes the file as it is read; it keeps the bytes (the compressed
// file) and the decoder's state, never more than a packet of PCM. Null when the
// headers do not decode or the first frames do not. A stream cut short or damaged
// further on ends its pass where decoding stops.
SoundStreamPtr open_vorbis_stream(std::vector<uint8_t> bytes);

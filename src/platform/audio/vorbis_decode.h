// Ogg Vorbis decoding (stb_vorbis) into the 16-bit interleaved Sound the mixer
// plays. Streams of more than two channels are mixed down to stereo.
#pragma once

#include <cstdint>
#include <span>

#include "platform/audio/sound.h"

// Null when the bytes are no Ogg Vorbis stream or hold no decodable audio. A stream
// cut short yields the audio decoded up to the cut.
SoundData decode_vorbis(std::span<const uint8_t> bytes);

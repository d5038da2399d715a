// A small RIFF/WAVE reader: PCM 8, 16, 24 and 32 bit and IEEE float 32 bit, mono or
// stereo, at any common rate (plain and WAVE_FORMAT_EXTENSIBLE headers). Converts to
// the 16-bit interleaved Sound the mixer plays. Not for compressed WAV codecs.
#pragma once

#include <cstdint>
#include <span>

#include "platform/audio/sound.h"

// Null when the bytes are not a WAVE file this reader understands. A data chunk that
// claims more bytes than the file holds (a truncated or still-streaming file) yields
// the whole frames that are present; a header cut short yields null.
SoundData decode_wav(std::span<const uint8_t> bytes);

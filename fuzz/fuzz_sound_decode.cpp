// Arbitrary bytes as a sound file: decoding answers a sound or null, never a
// crash, an overrun or a sound longer than the cap; a sound is well formed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/audio/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundData sound = decode_sound(std::span<const uint8_t>(data, size));
    if (!sound) return 0;
    bool ok = (sound->channels == 1 || sound->channels == 2) && sound->frames > 0 &&
              sound->frames <= MAX_SOUND_FRAMES && sound->sample_rate >= MIN_SOUND_RATE &&
              sound->sample_rate <= MAX_SOUND_RATE &&
              sound->samples.size() == static_cast<size_t>(sound->frames) * sound->channels;
    if (!ok) abort();
    return 0;
}

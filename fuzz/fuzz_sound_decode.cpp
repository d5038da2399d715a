// Arbitrary bytes as a sound file: decoding answers a sound or null, never a
// crash, an overrun or a sound longer than the cap; a sound is well formed. The
// same bytes as a stream (the music's path) open only where the whole decode
// does, in the same form, and every pass after a rewind gives the same frames.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/audio/sound.h"

namespace {

// One pass of a stream, read in uneven blocks and cut after `limit` frames.
std::vector<int16_t> read_pass(SoundStream& stream, int64_t limit) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(size_t(997) * 2);
    for (int64_t got = 0; got < limit;) {
        const int n = stream.read(block.data(), 997);
        if (n < 0 || n > 997) abort();
        if (n == 0) break;
        out.insert(out.end(), block.begin(), block.begin() + ptrdiff_t(n) * stream.channels());
        got += n;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    SoundData sound = decode_sound(bytes);
    if (sound) {
        bool ok = (sound->channels == 1 || sound->channels == 2) && sound->frames > 0 &&
                  sound->frames <= MAX_SOUND_FRAMES && sound->sample_rate >= MIN_SOUND_RATE &&
                  sound->sample_rate <= MAX_SOUND_RATE &&
                  sound->samples.size() == static_cast<size_t>(sound->frames) * sound->channels;
        if (!ok) abort();
    }

    SoundStreamPtr stream = stream_sound(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!stream) return 0;
    if (!sound || stream->channels() != sound->channels || stream->sample_rate() != sound->sample_rate)
        abort();
    constexpr int64_t LIMIT = 1 << 14;  // enough to cross block and packet edges, quick to read
    const std::vector<int16_t> first = read_pass(*stream, LIMIT);
    if (!stream->rewind()) return 0;
    if (read_pass(*stream, LIMIT) != first) abort();
    return 0;
}

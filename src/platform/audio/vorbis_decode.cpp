#include "platform/audio/vorbis_decode.h"

#include <algorithm>
#include <climits>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

SoundData decode_vorbis(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    // stb_vorbis works in memory we hand it: a damaged setup header otherwise leaks
    // its temporary allocations, and a hostile one could ask for any amount. Real
    // files need a few hundred KiB; retry larger only when that is what failed.
    std::vector<char> arena;
    stb_vorbis* vorbis = nullptr;
    for (int arena_bytes : {256 << 10, 2 << 20, 16 << 20}) {
        arena.assign(static_cast<size_t>(arena_bytes), 0);
        stb_vorbis_alloc alloc{arena.data(), arena_bytes};
        int error = 0;
        vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &alloc);
        if (vorbis || error != VORBIS_outofmem) break;
    }
    if (!vorbis) return nullptr;

    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || static_cast<int>(info.sample_rate) < MIN_SOUND_RATE ||
        info.sample_rate > static_cast<unsigned>(MAX_SOUND_RATE)) {
        stb_vorbis_close(vorbis);
        return nullptr;
    }

    auto sound = std::make_shared<Sound>();
    sound->format = Sound::Format::OGG_VORBIS;
    sound->channels = std::min(info.channels, 2);  // stb_vorbis mixes wider streams down
    sound->sample_rate = static_cast<int>(info.sample_rate);

    // Decode in blocks rather than trusting a length read from the stream, so a cut
    // file decodes up to the cut and a hostile one stops at the frame cap.
    constexpr int BLOCK_FRAMES = 4096;
    int64_t frames = 0;
    while (frames < MAX_SOUND_FRAMES) {
        sound->samples.resize(static_cast<size_t>(frames + BLOCK_FRAMES) * sound->channels);
        int got = stb_vorbis_get_samples_short_interleaved(vorbis, sound->channels,
                                                           sound->samples.data() + frames * sound->channels,
                                                           BLOCK_FRAMES * sound->channels);
        if (got <= 0) break;
        frames += got;
    }
    stb_vorbis_close(vorbis);
    frames = std::min(frames, MAX_SOUND_FRAMES);
    if (frames == 0) return nullptr;
    sound->frames = frames;
    sound->samples.resize(static_cast<size_t>(frames) * sound->channels);
    sound->samples.shrink_to_fit();
    return sound;
}

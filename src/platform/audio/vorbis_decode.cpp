#include "platform/audio/vorbis_decode.h"

#include <algorithm>
#include <climits>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace {

// stb_vorbis decoding a stream held in memory, inside memory we hand it: a damaged
// setup header otherwise leaks its temporary allocations, and a hostile one could
// ask for any amount. The decoder keeps pointers into both the bytes and the arena.
class VorbisStream : public SoundStream {
public:
    // Null when the headers do not decode or give an unusable shape.
    static std::unique_ptr<VorbisStream> open(std::span<const uint8_t> bytes, std::vector<uint8_t> owned) {
        std::unique_ptr<VorbisStream> s(new VorbisStream(bytes, std::move(owned)));
        if (s->_bytes.size() < 4 || s->_bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
        // Real files need a few hundred KiB; retry larger only when that is what failed.
        for (int arena_bytes : {256 << 10, 2 << 20, 16 << 20}) {
            s->_arena.assign(static_cast<size_t>(arena_bytes), 0);
            stb_vorbis_alloc alloc{s->_arena.data(), arena_bytes};
            int error = 0;
            s->_vorbis =
                stb_vorbis_open_memory(s->_bytes.data(), static_cast<int>(s->_bytes.size()), &error, &alloc);
            if (s->_vorbis || error != VORBIS_outofmem) break;
        }
        if (!s->_vorbis) return nullptr;
        stb_vorbis_info info = stb_vorbis_get_info(s->_vorbis);
        if (info.channels < 1 || static_cast<int>(info.sample_rate) < MIN_SOUND_RATE ||
            info.sample_rate > static_cast<unsigned>(MAX_SOUND_RATE))
            return nullptr;
        s->_channels = std::min(info.channels, 2);  // stb_vorbis mixes wider streams down
        s->_rate = static_cast<int>(info.sample_rate);
        return s;
    }

    ~VorbisStream() override {
        if (_vorbis) stb_vorbis_close(_vorbis);
    }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    Sound::Format format() const override { return Sound::Format::OGG_VORBIS; }
    int channels() const override { return _channels; }
    int sample_rate() const override { return _rate; }

    int read(int16_t* out, int frames) override {
        int done = 0;
        // A call comes back short at the end of the stream and at a packet that does
        // not decode; decoding goes on after such a packet until a call yields nothing.
        while (!_ended && done < frames) {
            int got = stb_vorbis_get_samples_short_interleaved(_vorbis, _channels, out + done * _channels,
                                                               (frames - done) * _channels);
            if (got <= 0) _ended = true;
            done += std::clamp(got, 0, frames - done);
        }
        return done;
    }

    bool rewind() override {
        _ended = stb_vorbis_seek_start(_vorbis) == 0;
        return !_ended;
    }

private:
    VorbisStream(std::span<const uint8_t> bytes, std::vector<uint8_t> owned)
        : _owned(std::move(owned)), _bytes(_owned.empty() ? bytes : std::span<const uint8_t>(_owned)) {}

    std::vector<uint8_t> _owned;      // the file, when the stream keeps it
    std::span<const uint8_t> _bytes;  // the file, in _owned or the caller's memory
    std::vector<char> _arena;
    stb_vorbis* _vorbis = nullptr;
    int _channels = 1;
    int _rate = 44100;
    bool _ended = false;
};

}  // namespace

SoundData decode_vorbis(std::span<const uint8_t> bytes) {
    std::unique_ptr<VorbisStream> stream = VorbisStream::open(bytes, {});
    if (!stream) return nullptr;

    auto sound = std::make_shared<Sound>();
    sound->format = Sound::Format::OGG_VORBIS;
    sound->channels = stream->channels();
    sound->sample_rate = stream->sample_rate();

    // Decode in blocks rather than trusting a length read from the stream, so a cut
    // file decodes up to the cut and a hostile one stops at the frame cap.
    constexpr int BLOCK_FRAMES = 4096;
    int64_t frames = 0;
    while (frames < MAX_SOUND_FRAMES) {
        sound->samples.resize(static_cast<size_t>(frames + BLOCK_FRAMES) * sound->channels);
        int got = stream->read(sound->samples.data() + frames * sound->channels, BLOCK_FRAMES);
        frames += got;
        if (got < BLOCK_FRAMES) break;
    }
    frames = std::min(frames, MAX_SOUND_FRAMES);
    if (frames == 0) return nullptr;
    sound->frames = frames;
    sound->samples.resize(static_cast<size_t>(frames) * sound->channels);
    sound->samples.shrink_to_fit();
    return sound;
}

SoundStreamPtr open_vorbis_stream(std::vector<uint8_t> bytes) {
    std::unique_ptr<VorbisStream> stream = VorbisStream::open({}, std::move(bytes));
    if (!stream) return nullptr;
    // A stream whose first frames already fail is refused now, as decode_vorbis
    // refuses it, rather than found and then silent.
    int16_t first[2];
    if (stream->read(first, 1) != 1 || !stream->rewind()) return nullptr;
    return stream;
}

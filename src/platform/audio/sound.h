// A decoded sound: 16-bit signed PCM, interleaved, one or two channels, at the
// rate it was recorded. Sounds are decoded once (from WAV or Ogg Vorbis) and then
// shared, read-only, by every player that plays them; starting one decodes nothing.
// Once a backend has taken its own copy (AudioBackend::prepare), the owner may drop
// the samples here; the sound keeps its shape and length.
// A long sound (the music) is a SoundStream instead: decoded a little at a time
// while it plays, so that its PCM is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct Sound {
    enum class Format { WAV, OGG_VORBIS };

    Format format = Format::WAV;   // the file form it was decoded from
    int channels = 1;              // 1 or 2
    int sample_rate = 44100;       // frames per second
    int64_t frames = 0;            // the length, also after release_samples()
    std::vector<int16_t> samples;  // channels values per frame; empty once released

    int64_t frame_count() const { return frames; }
    double duration_sec() const { return static_cast<double>(frames) / sample_rate; }
    // The size of the PCM, wherever it is held now.
    size_t byte_size() const { return static_cast<size_t>(frames) * channels * sizeof(int16_t); }
    bool has_samples() const { return !samples.empty(); }
    void release_samples() { std::vector<int16_t>().swap(samples); }
};

using SoundPtr = std::shared_ptr<const Sound>;
using SoundData = std::shared_ptr<Sound>;  // a sound its owner may still change

// ---- Streams ----
// A sound decoded on demand: the next frames when asked, in the same 16-bit
// interleaved form, and back to the first frame for the next pass of a loop. The
// frames of a pass are the same as decode_sound gives for the same file.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    virtual Sound::Format format() const = 0;
    virtual int channels() const = 0;     // 1 or 2
    virtual int sample_rate() const = 0;  // frames per second

    // Writes up to `frames` frames (channels() values each) to `out` and answers how
    // many: fewer only at the end of the pass, which is also where a cut or damaged
    // file stops decoding; 0 from then on, until rewind().
    virtual int read(int16_t* out, int frames) = 0;
    // Starts the pass again at the first frame; false when the stream cannot.
    virtual bool rewind() = 0;
};
using SoundStreamPtr = std::unique_ptr<SoundStream>;

// A stream over PCM already decoded (a WAV file, tests). Holds the sound's samples.
class PcmStream : public SoundStream {
public:
    // Null or a sound without samples: a stream with no frames.
    explicit PcmStream(SoundPtr sound);
    Sound::Format format() const override;
    int channels() const override;
    int sample_rate() const override;
    int read(int16_t* out, int frames) override;
    bool rewind() override;

private:
    SoundPtr _sound;
    int64_t _next = 0;  // the next frame to read
};

// ---- Loading ----
// Every loader answers null ("no sound") for a missing, unreadable, truncated or
// malformed file, an unsupported encoding, or a file with no audio frames.

// Decodes a whole file held in memory; the form is told by its first bytes
// ("RIFF....WAVE" or "OggS"), not by a file name.
SoundData decode_sound(std::span<const uint8_t> bytes);

// Reads and decodes a file. Files over MAX_SOUND_FILE_BYTES are refused unread.
SoundData load_sound_file(const std::string& path);

inline constexpr int64_t MAX_SOUND_FILE_BYTES = 256ll << 20;

// A stream of a whole file held in memory: Ogg Vorbis is decoded as it is read,
// a WAV file is decoded at once (its PCM is the file). Null for what decode_sound
// refuses, and for an Ogg Vorbis stream whose first frames do not decode.
SoundStreamPtr stream_sound(std::vector<uint8_t> bytes);
// Reads a file (up to MAX_SOUND_FILE_BYTES) and streams it as stream_sound does.
SoundStreamPtr open_sound_stream(const std::string& path);

// Decoded sounds are capped at this many frames (ten minutes at 48 kHz), so a tiny
// hostile file cannot claim gigabytes.
inline constexpr int64_t MAX_SOUND_FRAMES = 48000ll * 600;

// Sample rates accepted by the decoders.
inline constexpr int MIN_SOUND_RATE = 1000;
inline constexpr int MAX_SOUND_RATE = 384000;

// The OpenAL backend: OpenAL Soft natively, emscripten's OpenAL (WebAudio) in the
// browser. One AL source per voice, one AL buffer per sound, uploaded once and kept
// until the backend ends; a streamed voice queues its blocks on its source in a small
// ring of AL buffers of its own, reused as they are played. Natively it can also
// open a loopback device that renders into memory instead of a sound card, for exact
// tests of what would be heard.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

class OpenAlBackend : public AudioBackend {
public:
    // The system's default output device; null when there is none (no sound card,
    // no driver) or no context can be made on it. The libraries' own error lines are
    // held back (OpenAL's log level, unless ALSOFT_LOGLEVEL is set; ALSA's handler).
    static std::unique_ptr<OpenAlBackend> open_default();
    // A device that mixes only when render() is called (ALC_SOFT_loopback); null
    // where the extension is missing (always in the browser).
    static std::unique_ptr<OpenAlBackend> open_loopback(int sample_rate);

    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    const char* name() const override { return _loopback ? "openal-loopback" : "openal"; }
    void prepare(const SoundPtr& sound) override;
    int create_voice() override;
    void set_sound(int voice, const SoundPtr& sound) override;
    void set_gain(int voice, float gain) override;
    void set_pitch(int voice, float pitch) override;
    void set_loop(int voice, bool loop) override;
    void start(int voice) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;
    void set_stream(int voice, int channels, int sample_rate) override;
    bool queue_block(int voice, std::span<const int16_t> samples) override;
    int queued_blocks(int voice) override;

    // ---- Loopback ----
    // Mixes the next `frames` stereo frames of 16-bit output into `out` (2 values
    // per frame). False on a device that is not a loopback device.
    bool render(int16_t* out, int frames);

private:
    struct Buffer {
        SoundPtr sound;  // keeps the key alive while the buffer exists
        unsigned id = 0;
    };
    // A streamed voice's shape and its buffers: every one it has made, those not
    // queued now, and how many were still queued at the last queued_blocks() (the
    // head of the queue; all played if the source has stopped since).
    struct Stream {
        int channels = 1;
        int sample_rate = 44100;
        std::vector<unsigned> made;
        std::vector<unsigned> free;
        int kept = 0;
    };
    // More blocks than any owner queues at once: a cap on what a voice can hold.
    static constexpr size_t MAX_STREAM_BUFFERS = 32;

    OpenAlBackend(void* device, void* context, bool loopback);
    // Several backends may be open at once (tests): each call works on its own context.
    void bind() const;
    unsigned buffer_for(const SoundPtr& sound);
    bool valid(int voice) const { return voice >= 0 && voice < static_cast<int>(_sources.size()); }
    unsigned source(int voice) const { return _sources[static_cast<size_t>(voice)]; }
    Stream* stream_at(int voice);
    const Stream* stream_at(int voice) const;
    // Stops the source and takes every block off its queue.
    void clear_queue(int voice);
    // Takes the first `count` blocks (played ones) off the queue; false on an error.
    bool unqueue(int voice, Stream& stream, int count);

    void* _device;   // ALCdevice*
    void* _context;  // ALCcontext*
    bool _loopback;
    std::vector<unsigned> _sources;
    std::unordered_map<const Sound*, Buffer> _buffers;
    std::unordered_map<int, Stream> _streams;  // by voice, for the streamed ones
};

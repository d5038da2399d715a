// The OpenAL backend: OpenAL Soft natively, emscripten's OpenAL (WebAudio) in the
// browser. One AL source per voice, one AL buffer per sound, uploaded once and kept
// until the backend ends. Natively it can also open a loopback device that renders
// into memory instead of a sound card, for exact tests of what would be heard.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

class OpenAlBackend : public AudioBackend {
public:
    // The system's default output device; null when there is none (no sound card,
    // no driver) or no context can be made on it.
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

    // ---- Loopback ----
    // Mixes the next `frames` stereo frames of 16-bit output into `out` (2 values
    // per frame). False on a device that is not a loopback device.
    bool render(int16_t* out, int frames);

private:
    struct Buffer {
        SoundPtr sound;  // keeps the key alive while the buffer exists
        unsigned id = 0;
    };

    OpenAlBackend(void* device, void* context, bool loopback);
    // Several backends may be open at once (tests): each call works on its own context.
    void bind() const;
    unsigned buffer_for(const SoundPtr& sound);
    bool valid(int voice) const { return voice >= 0 && voice < static_cast<int>(_sources.size()); }
    unsigned source(int voice) const { return _sources[static_cast<size_t>(voice)]; }

    void* _device;   // ALCdevice*
    void* _context;  // ALCcontext*
    bool _loopback;
    std::vector<unsigned> _sources;
    std::unordered_map<const Sound*, Buffer> _buffers;
};

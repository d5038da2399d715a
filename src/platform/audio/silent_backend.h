// The backend for a machine without a sound device: nothing is heard, but voices
// keep the same state as on a real device. A started voice reports playing until
// its sound's length, scaled by its pitch, has passed on the backend's clock; a
// streamed voice plays its queued blocks out on that clock the same way, and stops
// when it runs out of them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/audio/audio_backend.h"

class SilentBackend : public AudioBackend {
public:
    // The clock answers microseconds; by default the monotonic system clock. Tests
    // pass a clock of their own to step time exactly.
    using ClockFn = std::function<int64_t()>;
    explicit SilentBackend(ClockFn clock = {});

    const char* name() const override { return "silent"; }
    void prepare(const SoundPtr&) override {}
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

    // ---- Inspection (tests) ----
    float gain(int voice) const;
    float pitch(int voice) const;

private:
    struct Voice {
        SoundPtr sound;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool playing = false;
        double position_sec = 0.0;  // into the sound (the head block of a stream), at since_usec
        int64_t since_usec = 0;
        // A streamed voice: its shape and the frames of each block queued.
        bool streamed = false;
        int channels = 1;
        int sample_rate = 44100;
        std::deque<int64_t> blocks;
    };
    // As many blocks as a real device would take from one voice.
    static constexpr size_t MAX_STREAM_BLOCKS = 32;

    Voice* voice_at(int voice);
    // Moves a playing voice's position up to now and ends it at the sound's end (a
    // streamed voice: drops the blocks played and ends when none is left).
    void advance(Voice& v) const;

    ClockFn _clock;
    mutable std::vector<Voice> _voices;
};

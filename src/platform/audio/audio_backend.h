// The sound output behind the mixer: a set of voices, each playing one decoded
// sound, or a queue of short blocks its owner keeps topping up (a stream), with a
// gain, a pitch and a loop flag. The mixer keeps the model (buses,
// players) and tells its backend only what a voice must do; the backend knows
// nothing of buses. Implementations: OpenAL (a real device or a loopback device)
// and a silent one for machines without a sound device.
#pragma once

#include <cstdint>
#include <span>

#include "platform/audio/sound.h"

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // A short name for logs and the page state: "openal", "openal-loopback", "silent".
    virtual const char* name() const = 0;

    // ---- Sounds ----
    // Makes a sound ready to start without further work (an upload to the device).
    // Afterwards the backend never reads the sound's samples again, so the owner
    // may release them. Starting a voice on a sound not prepared prepares it first.
    virtual void prepare(const SoundPtr& sound) = 0;

    // ---- Voices ----
    // A new stopped voice with no sound, gain 1, pitch 1, no loop; -1 when the
    // device has no voice left. Voices live as long as the backend.
    virtual int create_voice() = 0;
    // Stops the voice and gives it a sound (null: none); a streamed voice becomes a
    // voice of one sound again.
    virtual void set_sound(int voice, const SoundPtr& sound) = 0;
    virtual void set_gain(int voice, float gain) = 0;
    // The playback rate factor (> 0); the backend resamples.
    virtual void set_pitch(int voice, float pitch) = 0;
    // Ignored by a streamed voice: its owner loops what it queues.
    virtual void set_loop(int voice, bool loop) = 0;
    // Plays the voice's sound from its first frame, also when it was playing. A
    // streamed voice plays its queue from the first block not yet played.
    virtual void start(int voice) = 0;
    // Stops the voice; a streamed voice also drops its queue.
    virtual void stop(int voice) = 0;
    // Sounding now: started, not stopped, and (unless looping) not yet at its end.
    // A streamed voice stops by itself when it has played every queued block.
    virtual bool is_playing(int voice) const = 0;

    // ---- Streamed voices ----
    // Stops the voice, drops its sound, and makes it play blocks of 16-bit
    // interleaved PCM of this shape (1 or 2 channels) queued one after another.
    virtual void set_stream(int voice, int channels, int sample_rate) = 0;
    // Appends a block (whole frames) behind those queued; false when the voice is not
    // streamed, the block is empty, or the device refuses it. It plays once the
    // voice is started, right after the block before it.
    virtual bool queue_block(int voice, std::span<const int16_t> samples) = 0;
    // The blocks queued and not yet played through; played ones are let go here.
    virtual int queued_blocks(int voice) = 0;
};

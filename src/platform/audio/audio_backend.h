// The sound output behind the mixer: a set of voices, each playing one decoded
// sound with a gain, a pitch and a loop flag. The mixer keeps the model (buses,
// players) and tells its backend only what a voice must do; the backend knows
// nothing of buses. Implementations: OpenAL (a real device or a loopback device)
// and a silent one for machines without a sound device.
#pragma once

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
    // Stops the voice and gives it a sound (null: none).
    virtual void set_sound(int voice, const SoundPtr& sound) = 0;
    virtual void set_gain(int voice, float gain) = 0;
    // The playback rate factor (> 0); the backend resamples.
    virtual void set_pitch(int voice, float pitch) = 0;
    virtual void set_loop(int voice, bool loop) = 0;
    // Plays the voice's sound from its first frame, also when it was playing.
    virtual void start(int voice) = 0;
    virtual void stop(int voice) = 0;
    // Sounding now: started, not stopped, and (unless looping) not yet at its end.
    virtual bool is_playing(int voice) const = 0;
};

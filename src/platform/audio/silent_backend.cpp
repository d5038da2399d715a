#include "platform/audio/silent_backend.h"

#include <cmath>

#include "common/clock.h"

SilentBackend::SilentBackend(ClockFn clock) : _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return Clock::monotonic_usec(); };
}

SilentBackend::Voice* SilentBackend::voice_at(int voice) {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return nullptr;
    return &_voices[static_cast<size_t>(voice)];
}

void SilentBackend::advance(Voice& v) const {
    if (!v.playing) return;
    int64_t now = _clock();
    v.position_sec += static_cast<double>(now - v.since_usec) * 1e-6 * v.pitch;
    v.since_usec = now;
    double length = v.sound ? v.sound->duration_sec() : 0.0;
    if (v.loop && length > 0.0) {
        v.position_sec = std::fmod(v.position_sec, length);
    } else if (v.position_sec >= length) {
        v.playing = false;
    }
}

int SilentBackend::create_voice() {
    _voices.emplace_back();
    return static_cast<int>(_voices.size()) - 1;
}

void SilentBackend::set_sound(int voice, const SoundPtr& sound) {
    if (Voice* v = voice_at(voice)) {
        v->playing = false;
        v->sound = sound;
    }
}

void SilentBackend::set_gain(int voice, float gain) {
    if (Voice* v = voice_at(voice)) v->gain = gain;
}

void SilentBackend::set_pitch(int voice, float pitch) {
    if (Voice* v = voice_at(voice)) {
        advance(*v);  // the time so far ran at the old rate
        v->pitch = pitch;
    }
}

void SilentBackend::set_loop(int voice, bool loop) {
    if (Voice* v = voice_at(voice)) {
        advance(*v);
        v->loop = loop;
    }
}

void SilentBackend::start(int voice) {
    Voice* v = voice_at(voice);
    if (!v || !v->sound) return;
    v->playing = true;
    v->position_sec = 0.0;
    v->since_usec = _clock();
}

void SilentBackend::stop(int voice) {
    if (Voice* v = voice_at(voice)) v->playing = false;
}

bool SilentBackend::is_playing(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return false;
    Voice& v = _voices[static_cast<size_t>(voice)];
    advance(v);
    return v.playing;
}

float SilentBackend::gain(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return 0.0f;
    return _voices[static_cast<size_t>(voice)].gain;
}

float SilentBackend::pitch(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return 0.0f;
    return _voices[static_cast<size_t>(voice)].pitch;
}

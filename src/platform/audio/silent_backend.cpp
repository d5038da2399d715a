/*
 * Stands in for a sound device by working out from a clock how far each voice would have played.
 * Nothing runs in the background: advance() brings a voice up to date when it is asked about or
 * changed, and it is there that sounds end or wrap and stream blocks are used up. A method that
 * depends on the position or the queue must therefore call it before reading or altering them.
 */
#include "platform/audio/silent_backend.h"

#include <cmath>

#include "common/clock.h"

SilentBackend::SilentBackend(ClockFn clock) : _clock(std::move(clock)) {
    // Without a clock from the caller, real time is used; either way it counts in microseconds.
    if (!_clock) _clock = [] { return Clock::monotonic_usec(); };
}

SilentBackend::Voice* SilentBackend::voice_at(int voice) {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return nullptr;
    return &_voices[static_cast<size_t>(voice)];
}

void SilentBackend::advance(Voice& v) const {
    if (!v.playing) return;
    int64_t now = _clock();
    // Time is scaled by pitch: 50,000 microseconds at pitch 2 move the position by 0.1 s.
    v.position_sec += static_cast<double>(now - v.since_usec) * 1e-6 * v.pitch;
    v.since_usec = now;
    if (v.streamed) {
        // The position counts from the start of the front block. At 0.25 s with blocks of 0.1 s,
        // two are dropped and 0.05 s of the third has played.
        while (!v.blocks.empty()) {
            double block_sec = static_cast<double>(v.blocks.front()) / v.sample_rate;
            if (v.position_sec < block_sec) break;
            v.position_sec -= block_sec;
            v.blocks.pop_front();
        }
        // Ran dry: time beyond the last block is forgotten, so it is not charged to blocks queued
        // later.
        if (v.blocks.empty()) {
            v.playing = false;
            v.position_sec = 0.0;
        }
        return;
    }
    double length = v.sound ? v.sound->duration_sec() : 0.0;
    // The length check keeps fmod from dividing by zero; an empty sound ends at once even when
    // looping.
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
        v->streamed = false;
        v->blocks.clear();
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
        // Time so far is settled under the old flag: a sound that had already ended stays ended
        // when looping is turned on.
        advance(*v);
        v->loop = loop;
    }
}

void SilentBackend::start(int voice) {
    Voice* v = voice_at(voice);
    if (v && v->streamed) {
        // Notices a queue that has just run dry; a stream still playing is left to go on.
        advance(*v);
        if (v->playing || v->blocks.empty()) return;
        v->playing = true;
        v->position_sec = 0.0;
        v->since_usec = _clock();
        return;
    }
    if (!v || !v->sound) return;
    v->playing = true;
    v->position_sec = 0.0;
    v->since_usec = _clock();
}

void SilentBackend::stop(int voice) {
    if (Voice* v = voice_at(voice)) {
        v->playing = false;
        v->blocks.clear();
        v->position_sec = 0.0;
    }
}

bool SilentBackend::is_playing(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return false;
    Voice& v = _voices[static_cast<size_t>(voice)];
    // The voice may have reached its end since the last call.
    advance(v);
    return v.playing;
}

// ---- Streamed voices ----

void SilentBackend::set_stream(int voice, int channels, int sample_rate) {
    Voice* v = voice_at(voice);
    if (!v || (channels != 1 && channels != 2) || sample_rate <= 0) return;
    v->playing = false;
    v->sound = nullptr;
    v->streamed = true;
    v->channels = channels;
    v->sample_rate = sample_rate;
    v->blocks.clear();
    v->position_sec = 0.0;
}

bool SilentBackend::queue_block(int voice, std::span<const int16_t> samples) {
    Voice* v = voice_at(voice);
    if (!v || !v->streamed || samples.empty() || samples.size() % static_cast<size_t>(v->channels) != 0)
        return false;
    // Drops finished blocks first, which makes room under the cap and keeps past time off the new
    // block.
    advance(*v);
    if (v->blocks.size() >= MAX_STREAM_BLOCKS) return false;
    // Only the length is kept, in frames: 960 stereo samples are 480.
    v->blocks.push_back(static_cast<int64_t>(samples.size()) / v->channels);
    return true;
}

int SilentBackend::queued_blocks(int voice) {
    Voice* v = voice_at(voice);
    if (!v || !v->streamed) return 0;
    advance(*v);
    return static_cast<int>(v->blocks.size());
}

float SilentBackend::gain(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return 0.0f;
    return _voices[static_cast<size_t>(voice)].gain;
}

float SilentBackend::pitch(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(_voices.size())) return 0.0f;
    return _voices[static_cast<size_t>(voice)].pitch;
}

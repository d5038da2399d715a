// The game's sound: the background music and the short effects, and the sound
// settings turned into the volumes and mutes of the mixer's buses ("Master",
// "Music", "SFX"). Also fixes the effect names the rest of the app plays.
// Effects are decoded once at start; the music is streamed, decoded a few hundred
// milliseconds ahead of what is heard by process(), which must run every frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/audio_port.h"
#include "common/rng.h"
#include "platform/audio/mixer.h"

class SettingsStore;

class AudioManager : public AudioPort {
public:
    // The effect names, in their documented order.
    static constexpr std::array<std::string_view, 11> SFX = {"select", "move",    "capture", "check",
                                                             "castle", "promote", "victory", "defeat",
                                                             "draw",   "menu",    "error"};
    // Announcements that must sound the same every time: always played at pitch 1.
    static constexpr std::array<std::string_view, 4> FIXED_PITCH = {"check", "victory", "defeat", "draw"};
    static constexpr int EFFECT_PLAYERS = 6;
    static constexpr const char* MUSIC_BUS = "Music";
    static constexpr const char* SFX_BUS = "SFX";
    static constexpr const char* MUSIC_NAME = "music_theme";

    struct Options {
        // The folder holding audio/ (with the sound files); empty finds "assets" in
        // the working directory, at the file system root (the browser's preloaded
        // /assets) or in the source tree.
        std::string assets_root;
        // Seeds the pitch variation; 0 seeds unpredictably.
        uint64_t seed = 0;
        // Opens no sound device and plays on the silent backend (headless runs).
        // Used only by the constructor that makes its own mixer.
        bool silent = false;
    };

    // Starts the manager on the system's sound device (silence when there is none,
    // or when options.silent asks for it); the manager owns that mixer.
    explicit AudioManager(Options options);
    AudioManager() : AudioManager(Options{}) {}
    // Starts the manager on a mixer that outlives it.
    AudioManager(Mixer& mixer, Options options);

    // ---- Settings and music ----
    // Takes over "master_volume", "music_volume", "sfx_volume", "music_enabled" and
    // "sfx_enabled": bus volumes, mutes, and the music started or stopped.
    void apply(const SettingsStore& settings) override;
    // Allows the music from now on and starts it when it is enabled and not playing.
    void start_music() override;
    // Opens the theme if it wasn't found at the start; plays it when allowed and on.
    std::string missing_music_path() const override;
    void music_arrived() override;
    // The per-frame step: keeps the music's queue of decoded blocks full (see
    // Mixer::update); `delta` is not needed, the device's progress is read.
    void process(double delta) override;
    bool playing() const override;

    // ---- Effects ----
    // Plays one effect at pitch 1 +- pitch_jitter (uniform); the FIXED_PITCH names
    // always at 1. Silent when effects are off or `name` has no loaded sound. With
    // all six players busy, the first one is taken over and starts again with the
    // new sound.
    void play(std::string_view name, float pitch_jitter = DEFAULT_PITCH_JITTER) override;

    // A linear volume in decibels: 20 log10(max(linear, 0.0001)), so 0 gives -80 dB.
    static float linear_to_db(float linear);

    // ---- State (the page state, tests) ----
    Mixer& mixer() { return *_mixer; }
    const Mixer& mixer() const { return *_mixer; }
    const std::string& audio_dir() const { return _audio_dir; }
    bool has_sound(std::string_view name) const { return _streams.count(name) != 0; }
    // The loaded effect of that name, null when it has none.
    SoundPtr sound(std::string_view name) const;
    // Whether the theme's file was found and its first frames decode.
    bool has_music() const { return _music_loaded; }
    bool is_music_playing() const { return _mixer->is_playing(_music); }
    bool music_on() const { return _music_on; }
    bool sfx_on() const { return _sfx_on; }
    bool music_allowed() const { return _music_allowed; }
    // The mixer's players: effect players 0 .. EFFECT_PLAYERS - 1 (none out of
    // range), the music.
    PlayerId effect_player(int index) const;
    PlayerId music_player() const { return _music; }
    // Bytes of decoded PCM of the effects, as held by the device.
    size_t effects_bytes() const;
    // The most bytes of decoded music held at one time (the stream's queue).
    size_t music_bytes() const { return _mixer->stream_buffer_bytes(_music); }

private:
    void _open_music();
    AudioManager(std::unique_ptr<Mixer> own_mixer, Mixer* mixer, Options options);
    void start();
    // The first of N.ogg, N.wav in the audio folder that exists; empty when neither.
    std::string find_named(std::string_view name) const;
    // That file decoded; null when there is none or it does not decode.
    SoundData load_named(std::string_view name) const;
    // Readies a sound on the device and drops the manager's copy of its PCM.
    SoundPtr hand_over(SoundData sound);

    std::unique_ptr<Mixer> _own_mixer;  // set when the manager opened the device
    Mixer* _mixer;
    std::string _audio_dir;
    Rng _rng;

    std::map<std::string, SoundPtr, std::less<>> _streams;
    std::array<PlayerId, EFFECT_PLAYERS> _players{};
    PlayerId _music;
    bool _music_loaded = false;
    bool _music_on = true;
    bool _sfx_on = true;
    bool _music_allowed = false;
};

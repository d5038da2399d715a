// The audio mixer: named buses with a volume in decibels and a mute, and players
// that each play one sound on one bus with a pitch and a loop flag. This is the
// model; the backend behind it (OpenAL, or silence) only sees voices with a final
// gain: master x bus x mute, along the bus's route into "Master".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/sound.h"

class Mixer {
public:
    static constexpr const char* MASTER = "Master";
    static constexpr int MASTER_BUS = 0;
    // Pitches outside this range are clamped: backends need a positive rate.
    static constexpr float MIN_PITCH = 1.0f / 16.0f;
    static constexpr float MAX_PITCH = 16.0f;

    // The mixer starts with the one bus "Master" at 0 dB, unmuted.
    explicit Mixer(std::unique_ptr<AudioBackend> backend);
    // The system's sound device through OpenAL; a machine without one gets the
    // silent backend, whose players keep the same state.
    static std::unique_ptr<Mixer> open_default();

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- Buses ----
    // Buses are numbered in list order; "Master" is bus 0 and sends to no bus.
    int bus_count() const { return static_cast<int>(_buses.size()); }
    // -1 when no bus has that name.
    int bus_index(std::string_view name) const;
    // Empty for a bus number out of range.
    const std::string& bus_name(int bus) const;
    // Appends a bus routed into `send` (by default "Master") and answers its number.
    // A name already in the list keeps its bus untouched and answers that bus;
    // an empty name or an unknown send bus answers -1. A bus can only send to a bus
    // before it, so routes never loop.
    int add_bus(const std::string& name, std::string_view send = MASTER);
    // The bus this one mixes into; -1 for "Master" or out of range.
    int bus_send(int bus) const;
    void set_bus_volume_db(int bus, float db);
    float bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    // The linear gain a sound on this bus reaches the output with: the product of
    // 10^(dB/20) along the route to "Master", and 0 when any bus on it is muted.
    float bus_gain(int bus) const;

    static float db_to_linear(float db);

    // ---- Players ----
    // A stopped player on the bus (on "Master" for a bus out of range), without a
    // sound, at pitch 1, not looping. Players live as long as the mixer.
    int create_player(int bus);
    int player_count() const { return static_cast<int>(_players.size()); }
    int player_bus(int player) const;
    // Stops the player and gives it a sound (null: none).
    void set_sound(int player, SoundPtr sound);
    const SoundPtr& sound(int player) const;
    // Takes effect at once, also on a playing sound.
    void set_pitch(int player, float pitch);
    float pitch(int player) const;
    void set_loop(int player, bool loop);
    bool is_looping(int player) const;
    // Plays the sound from its start, also when it was playing; nothing without a sound.
    void play(int player);
    void stop(int player);
    bool is_playing(int player) const;

    // ---- Sounds ----
    // Readies a sound on the device (an upload), so that playing it later costs
    // no more than starting a voice.
    void prepare(const SoundPtr& sound) { _backend->prepare(sound); }

    const AudioBackend& backend() const { return *_backend; }
    AudioBackend& backend() { return *_backend; }

private:
    struct Bus {
        std::string name;
        int send = -1;
        float volume_db = 0.0f;
        bool mute = false;
    };
    struct Player {
        int bus = MASTER_BUS;
        int voice = -1;  // -1 when the backend had no voice to give
        SoundPtr sound;
        float pitch = 1.0f;
        bool loop = false;
    };

    bool valid_bus(int bus) const { return bus >= 0 && bus < bus_count(); }
    const Player* player_at(int player) const;
    Player* player_at(int player);
    // Whether `bus` is `ancestor` or mixes into it, directly or through others.
    bool routes_into(int bus, int ancestor) const;
    // Pushes the gains of every player on `bus` or on a bus routed into it.
    void refresh_gains(int bus);

    std::unique_ptr<AudioBackend> _backend;
    std::vector<Bus> _buses;
    std::vector<Player> _players;
};

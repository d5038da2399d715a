// The audio mixer: named buses with a volume in decibels and a mute, and players
// that each play one sound, or one stream, on one bus with a pitch and a loop flag.
// This is the model; the backend behind it (OpenAL, or silence) only sees voices
// with a final gain: master x bus x mute, along the bus's route into "Master".
//
// A stream player holds no more than a short queue of decoded blocks on its voice
// (STREAM_BLOCKS of STREAM_BLOCK_SEC each): play() decodes the first ones, and
// update(), called every frame, decodes the next as the device plays them out and
// loops at the end of the stream with no gap, the next pass following the last
// frame of the one before in the same block.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/sound.h"

// Buses and players are numbered apart, each from 0 in the order made; the two kinds
// of number have types of their own so that one cannot stand for the other. The
// default value (-1) is "none".
struct BusId {
    int index = -1;
    bool valid() const { return index >= 0; }
    bool operator==(const BusId&) const = default;
};
struct PlayerId {
    int index = -1;
    bool valid() const { return index >= 0; }
    bool operator==(const PlayerId&) const = default;
};
std::ostream& operator<<(std::ostream& out, BusId bus);
std::ostream& operator<<(std::ostream& out, PlayerId player);

class Mixer {
public:
    static constexpr const char* MASTER = "Master";
    static constexpr BusId MASTER_BUS{0};
    // Pitches outside this range are clamped: backends need a positive rate.
    static constexpr float MIN_PITCH = 1.0f / 16.0f;
    static constexpr float MAX_PITCH = 16.0f;
    // A stream player's queue: how many blocks, of how long. update() tops it up
    // to the full count, so after any update at least (STREAM_BLOCKS - 1) blocks
    // are still to be heard: a frame shorter than 300 ms does not run it dry.
    static constexpr int STREAM_BLOCKS = 4;
    static constexpr double STREAM_BLOCK_SEC = 0.1;

    // The mixer starts with the one bus "Master" at 0 dB, unmuted.
    explicit Mixer(std::unique_ptr<AudioBackend> backend);
    // The system's sound device through OpenAL; a machine without one gets the
    // silent backend, whose players keep the same state, and stderr the one line
    // "no sound device: playing silently" (the sound libraries' own errors are held
    // back; nothing at all is printed when a device opens).
    static std::unique_ptr<Mixer> open_default();

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- Buses ----
    // Buses are numbered in list order; "Master" is bus 0 and sends to no bus.
    int bus_count() const { return static_cast<int>(_buses.size()); }
    // None when no bus has that name.
    BusId bus_index(std::string_view name) const;
    // Empty for a bus out of range.
    const std::string& bus_name(BusId bus) const;
    // Appends a bus routed into `send` (by default "Master") and answers it. A name
    // already in the list keeps its bus untouched and answers that bus; an empty
    // name or an unknown send bus answers none. A bus can only send to a bus before
    // it, so routes never loop.
    BusId add_bus(const std::string& name, std::string_view send = MASTER);
    // The bus this one mixes into; none for "Master" or out of range.
    BusId bus_send(BusId bus) const;
    void set_bus_volume_db(BusId bus, float db);
    float bus_volume_db(BusId bus) const;
    void set_bus_mute(BusId bus, bool mute);
    bool is_bus_mute(BusId bus) const;
    // The linear gain a sound on this bus reaches the output with: the product of
    // 10^(dB/20) along the route to "Master", and 0 when any bus on it is muted.
    float bus_gain(BusId bus) const;

    static float db_to_linear(float db);

    // ---- Players ----
    // A stopped player on the bus (on "Master" for a bus out of range), without a
    // sound, at pitch 1, not looping. Players live as long as the mixer.
    PlayerId create_player(BusId bus);
    int player_count() const { return static_cast<int>(_players.size()); }
    // None for a player out of range.
    BusId player_bus(PlayerId player) const;
    // Stops the player and gives it a sound (null: none); a stream it had is dropped.
    void set_sound(PlayerId player, SoundPtr sound);
    // Null also for a player that plays a stream.
    const SoundPtr& sound(PlayerId player) const;
    // Takes effect at once, also on a playing sound.
    void set_pitch(PlayerId player, float pitch);
    float pitch(PlayerId player) const;
    // A looping stream starts its next pass when its decoding reaches the end; one
    // that stops looping ends after the pass being decoded.
    void set_loop(PlayerId player, bool loop);
    bool is_looping(PlayerId player) const;
    // Plays the sound (or the stream) from its start, also when it was playing;
    // nothing without one.
    void play(PlayerId player);
    void stop(PlayerId player);
    // A stream player counts as playing from play() until stop(), or until it has
    // played out the end of a stream that does not loop; also while its voice has
    // run dry after a long frame, which the next update() mends.
    bool is_playing(PlayerId player) const;

    // ---- Streams ----
    // Stops the player and gives it a stream to play instead of a sound (null: none);
    // the mixer owns it from now on.
    void set_stream(PlayerId player, SoundStreamPtr stream);
    bool has_stream(PlayerId player) const;
    // The per-frame step: decodes the blocks each playing stream has used up and
    // queues them behind the rest; a voice that ran dry (a frame longer than its
    // queue) starts again where its stream left off. A stream that does not decode
    // further ends its pass there: it loops what it had, or ends when it had nothing
    // since its last start. Costs no more than decoding STREAM_BLOCKS blocks.
    void update();
    // The most PCM a stream player holds at one time: its queue and the block
    // being decoded.
    size_t stream_buffer_bytes(PlayerId player) const;

    // ---- Sounds ----
    // Readies a sound on the device (an upload), so that playing it later costs
    // no more than starting a voice.
    void prepare(const SoundPtr& sound) { _backend->prepare(sound); }

    const AudioBackend& backend() const { return *_backend; }
    AudioBackend& backend() { return *_backend; }

private:
    struct Bus {
        std::string name;
        BusId send;
        float volume_db = 0.0f;
        bool mute = false;
    };
    struct Player {
        BusId bus = MASTER_BUS;
        int voice = -1;  // -1 when the backend had no voice to give
        SoundPtr sound;
        float pitch = 1.0f;
        bool loop = false;
        // A stream player: its stream, whether it was started and not stopped, whether
        // the stream's last frame is queued (it does not loop), and the frames read
        // since the pass began.
        SoundStreamPtr stream;
        bool active = false;
        bool drained = false;
        int64_t pass_frames = 0;
    };
    // Passes of a very short looping stream put into one block at most: past that the
    // block goes out short rather than the decoder spinning.
    static constexpr int MAX_PASSES_PER_BLOCK = 16;

    bool valid_bus(BusId bus) const { return bus.index >= 0 && bus.index < bus_count(); }
    const Bus& bus_at(BusId bus) const { return _buses[static_cast<size_t>(bus.index)]; }
    Bus& bus_at(BusId bus) { return _buses[static_cast<size_t>(bus.index)]; }
    const Player* player_at(PlayerId player) const;
    Player* player_at(PlayerId player);
    // Whether `bus` is `ancestor` or mixes into it, directly or through others.
    bool routes_into(BusId bus, BusId ancestor) const;
    // Pushes the gains of every player on `bus` or on a bus routed into it.
    void refresh_gains(BusId bus);
    static int block_frames(const SoundStream& stream);
    // Decodes the stream's next block and queues it; false when nothing was left or
    // the device did not take it.
    bool queue_next_block(Player& p);

    std::unique_ptr<AudioBackend> _backend;
    std::vector<Bus> _buses;
    std::vector<Player> _players;
    std::vector<int16_t> _block;  // the block being decoded, shared by the streams
};

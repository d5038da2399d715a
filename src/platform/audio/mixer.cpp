/*
 * Turns buses and players into plain orders to the voices of an AudioBackend. A bus sends into an
 * earlier one, and a player's gain is the product along that chain, pushed to its voice whenever a
 * bus on it changes. A player has either one sound, which the backend plays and loops by itself,
 * or a stream, which the mixer decodes into short blocks. play() queues the first blocks and
 * update() must then be called regularly to top up the queue and to notice the end.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "common/log.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"

std::ostream& operator<<(std::ostream& out, BusId bus) {
    return out << "bus " << bus.index;
}

std::ostream& operator<<(std::ostream& out, PlayerId player) {
    return out << "player " << player.index;
}

Mixer::Mixer(std::unique_ptr<AudioBackend> backend) : _backend(std::move(backend)) {
    // Without a backend the silent one stands in, so the other methods can use _backend without a
    // null check.
    if (!_backend) _backend = std::make_unique<SilentBackend>();
    // The first bus has an invalid send, which is what ends the walks in bus_gain() and
    // routes_into().
    _buses.push_back(Bus{MASTER, BusId{}, 0.0f, false});
}

std::unique_ptr<Mixer> Mixer::open_default() {
    std::unique_ptr<AudioBackend> backend = OpenAlBackend::open_default();
    if (!backend) {
        warn("", "no sound device: playing silently");
        backend = std::make_unique<SilentBackend>();
    }
    return std::make_unique<Mixer>(std::move(backend));
}

// ---- Buses ----

BusId Mixer::bus_index(std::string_view name) const {
    for (int i = 0; i < bus_count(); ++i)
        if (_buses[static_cast<size_t>(i)].name == name) return BusId{i};
    return BusId{};
}

const std::string& Mixer::bus_name(BusId bus) const {
    static const std::string none;
    return valid_bus(bus) ? bus_at(bus).name : none;
}

// The send must already exist, which keeps the chain free of cycles. A known name returns the
// existing bus with its send unchanged; an empty name or an unknown send gives an invalid id.
BusId Mixer::add_bus(const std::string& name, std::string_view send) {
    if (name.empty()) return BusId{};
    BusId existing = bus_index(name);
    if (existing.valid()) return existing;
    BusId to = bus_index(send);
    if (!to.valid()) return BusId{};
    _buses.push_back(Bus{name, to, 0.0f, false});
    return BusId{bus_count() - 1};
}

BusId Mixer::bus_send(BusId bus) const {
    return valid_bus(bus) ? bus_at(bus).send : BusId{};
}

void Mixer::set_bus_volume_db(BusId bus, float db) {
    // NaN is ignored, as it would turn the gain of each player routed through this bus into NaN.
    if (!valid_bus(bus) || std::isnan(db)) return;
    bus_at(bus).volume_db = db;
    refresh_gains(bus);
}

float Mixer::bus_volume_db(BusId bus) const {
    return valid_bus(bus) ? bus_at(bus).volume_db : 0.0f;
}

void Mixer::set_bus_mute(BusId bus, bool mute) {
    if (!valid_bus(bus)) return;
    bus_at(bus).mute = mute;
    refresh_gains(bus);
}

bool Mixer::is_bus_mute(BusId bus) const {
    return valid_bus(bus) && bus_at(bus).mute;
}

float Mixer::db_to_linear(float db) {
    // 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10.
    return std::pow(10.0f, db / 20.0f);
}

// Decibels add up along the chain as factors multiply: a bus at -20 dB sending into a master at
// -20 dB gives 0.1 * 0.1 = 0.01. One muted bus on the way silences the result.
float Mixer::bus_gain(BusId bus) const {
    if (!valid_bus(bus)) return 0.0f;
    float gain = 1.0f;
    // Sends point only to earlier buses, so this walk ends at "Master".
    for (BusId b = bus; b.valid(); b = bus_at(b).send) {
        const Bus& node = bus_at(b);
        if (node.mute) return 0.0f;
        gain *= db_to_linear(node.volume_db);
    }
    return gain;
}

bool Mixer::routes_into(BusId bus, BusId ancestor) const {
    for (BusId b = bus; b.valid(); b = bus_at(b).send)
        if (b == ancestor) return true;
    return false;
}

// The backend knows no buses, so the full gain is worked out again for each player whose chain
// passes through the changed bus; a change to the master reaches them all.
void Mixer::refresh_gains(BusId bus) {
    for (const Player& p : _players)
        if (routes_into(p.bus, bus)) _backend->set_gain(p.voice, bus_gain(p.bus));
}

// ---- Players ----

const Mixer::Player* Mixer::player_at(PlayerId player) const {
    if (player.index < 0 || player.index >= player_count()) return nullptr;
    return &_players[static_cast<size_t>(player.index)];
}

Mixer::Player* Mixer::player_at(PlayerId player) {
    if (player.index < 0 || player.index >= player_count()) return nullptr;
    return &_players[static_cast<size_t>(player.index)];
}

PlayerId Mixer::create_player(BusId bus) {
    Player p;
    // A player asked for on an unknown bus plays on the master.
    p.bus = valid_bus(bus) ? bus : MASTER_BUS;
    p.voice = _backend->create_voice();
    _backend->set_gain(p.voice, bus_gain(p.bus));
    _players.push_back(std::move(p));
    return PlayerId{player_count() - 1};
}

BusId Mixer::player_bus(PlayerId player) const {
    const Player* p = player_at(player);
    return p ? p->bus : BusId{};
}

void Mixer::set_sound(PlayerId player, SoundPtr sound) {
    Player* p = player_at(player);
    if (!p) return;
    // Comes before the loop flag is restored, because it makes a streamed voice a voice of one
    // sound again.
    _backend->set_sound(p->voice, sound);
    if (p->stream) {
        p->stream.reset();
        p->active = false;
        _backend->set_loop(p->voice, p->loop);  // the voice loops by itself again
    }
    p->sound = std::move(sound);
}

const SoundPtr& Mixer::sound(PlayerId player) const {
    static const SoundPtr none;
    const Player* p = player_at(player);
    return p ? p->sound : none;
}

void Mixer::set_pitch(PlayerId player, float pitch) {
    Player* p = player_at(player);
    if (!p) return;
    // NaN is caught first, since clamp would let it through.
    p->pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, MIN_PITCH, MAX_PITCH);
    _backend->set_pitch(p->voice, p->pitch);
}

float Mixer::pitch(PlayerId player) const {
    const Player* p = player_at(player);
    return p ? p->pitch : 1.0f;
}

void Mixer::set_loop(PlayerId player, bool loop) {
    Player* p = player_at(player);
    if (!p) return;
    p->loop = loop;
    // For a stream the flag is only stored: queue_next_block() reads it at the end of each pass,
    // so a change takes effect with blocks not yet decoded.
    if (!p->stream) _backend->set_loop(p->voice, loop);
}

bool Mixer::is_looping(PlayerId player) const {
    const Player* p = player_at(player);
    return p && p->loop;
}

void Mixer::play(PlayerId player) {
    Player* p = player_at(player);
    if (!p) return;
    if (!p->stream) {
        if (p->sound) _backend->start(p->voice);
        return;
    }
    // A stream starts over: its queue is dropped, the first blocks decoded at once.
    _backend->stop(p->voice);
    // A stream that can't be rewound counts as drained, so nothing is queued and the player stays
    // inactive.
    p->drained = !p->stream->rewind();
    p->pass_frames = 0;
    int queued = 0;
    while (queued < STREAM_BLOCKS && !p->drained && queue_next_block(*p)) ++queued;
    p->active = queued > 0;
    if (p->active) _backend->start(p->voice);
}

void Mixer::stop(PlayerId player) {
    Player* p = player_at(player);
    if (!p) return;
    // update() then leaves the player alone. A stopped stream does not resume, since play()
    // rewinds it.
    p->active = false;
    _backend->stop(p->voice);
}

bool Mixer::is_playing(PlayerId player) const {
    const Player* p = player_at(player);
    if (!p) return false;
    // Until the stream is drained, a voice that ran dry between two updates still counts as
    // playing, because update() refills and restarts it. Once drained, the voice itself tells when
    // the last block is over.
    if (p->stream) return p->active && (!p->drained || _backend->is_playing(p->voice));
    return _backend->is_playing(p->voice);
}

// ---- Streams ----

void Mixer::set_stream(PlayerId player, SoundStreamPtr stream) {
    Player* p = player_at(player);
    if (!p) return;
    // A player has a sound or a stream, not both. A null stream leaves it with neither, and hands
    // the stored loop flag back to the voice.
    p->sound = nullptr;
    p->active = false;
    p->drained = false;
    p->stream = std::move(stream);
    if (p->stream) {
        _backend->set_stream(p->voice, p->stream->channels(), p->stream->sample_rate());
    } else {
        _backend->set_sound(p->voice, nullptr);
        _backend->set_loop(p->voice, p->loop);
    }
}

bool Mixer::has_stream(PlayerId player) const {
    const Player* p = player_at(player);
    return p && p->stream;
}

int Mixer::block_frames(const SoundStream& stream) {
    // At least 64 frames, however low the sample rate.
    return std::max(64, static_cast<int>(std::lround(stream.sample_rate() * STREAM_BLOCK_SEC)));
}

size_t Mixer::stream_buffer_bytes(PlayerId player) const {
    const Player* p = player_at(player);
    if (!p || !p->stream) return 0;
    // The full queue plus one block, the size of the buffer in which queue_next_block() decodes.
    return static_cast<size_t>(STREAM_BLOCKS + 1) * static_cast<size_t>(block_frames(*p->stream)) *
           static_cast<size_t>(p->stream->channels()) * sizeof(int16_t);
}

// Fills one block, across several passes if the sound is short and loops: 300 frames looped into a
// block of 1000 are read as 300, 300, 300 and 100, if MAX_PASSES_PER_BLOCK allows it. A block cut
// short by the end or by that limit is queued with the frames it has.
bool Mixer::queue_next_block(Player& p) {
    SoundStream& stream = *p.stream;
    const int channels = stream.channels();
    const int want = block_frames(stream);
    _block.resize(static_cast<size_t>(want) * static_cast<size_t>(channels));
    int have = 0;
    for (int passes = 0; have < want;) {
        int got = stream.read(_block.data() + static_cast<size_t>(have) * channels, want - have);
        have += got;
        // Counted across blocks: when a pass ends exactly with a block, the next read gives 0
        // frames, and only this count tells that end from a stream that gives nothing at all.
        p.pass_frames += got;
        if (have == want) break;
        // The end of a pass: the next one follows in the same block when looping. A
        // pass that gave nothing (the stream fails from its start) ends it for good.
        if (!p.loop || p.pass_frames == 0 || !stream.rewind()) {
            p.drained = true;
            break;
        }
        p.pass_frames = 0;
        // Bounds the work for one block when a looping sound is very short.
        if (++passes == MAX_PASSES_PER_BLOCK) break;
    }
    // A block the device refuses is lost, and the queue waits for the next update.
    return have > 0 &&
           _backend->queue_block(
               p.voice, std::span<const int16_t>(_block.data(), static_cast<size_t>(have) * channels));
}

void Mixer::update() {
    for (Player& p : _players) {
        // Players with a plain sound need no upkeep, and stopped or finished streams must not be
        // refilled.
        if (!p.stream || !p.active) continue;
        // 1. The played blocks let go; a voice that stopped has played its whole queue.
        int queued = _backend->queued_blocks(p.voice);
        // 2. The queue topped up to its full length.
        while (queued < STREAM_BLOCKS && !p.drained && queue_next_block(p)) ++queued;
        // 3. A voice that ran dry (also one that did so just now) goes on with the
        //    new blocks; one whose stream has ended and been played out is done.
        if (!_backend->is_playing(p.voice)) {
            if (queued > 0) {
                _backend->start(p.voice);
            } else {
                p.active = false;
            }
        }
    }
}

#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"

Mixer::Mixer(std::unique_ptr<AudioBackend> backend) : _backend(std::move(backend)) {
    if (!_backend) _backend = std::make_unique<SilentBackend>();
    _buses.push_back(Bus{MASTER, -1, 0.0f, false});
}

std::unique_ptr<Mixer> Mixer::open_default() {
    std::unique_ptr<AudioBackend> backend = OpenAlBackend::open_default();
    if (!backend) backend = std::make_unique<SilentBackend>();
    return std::make_unique<Mixer>(std::move(backend));
}

// ---- Buses ----

int Mixer::bus_index(std::string_view name) const {
    for (int i = 0; i < bus_count(); ++i)
        if (_buses[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

const std::string& Mixer::bus_name(int bus) const {
    static const std::string none;
    return valid_bus(bus) ? _buses[static_cast<size_t>(bus)].name : none;
}

int Mixer::add_bus(const std::string& name, std::string_view send) {
    if (name.empty()) return -1;
    int existing = bus_index(name);
    if (existing >= 0) return existing;
    int to = bus_index(send);
    if (to < 0) return -1;
    _buses.push_back(Bus{name, to, 0.0f, false});
    return bus_count() - 1;
}

int Mixer::bus_send(int bus) const {
    return valid_bus(bus) ? _buses[static_cast<size_t>(bus)].send : -1;
}

void Mixer::set_bus_volume_db(int bus, float db) {
    if (!valid_bus(bus) || std::isnan(db)) return;
    _buses[static_cast<size_t>(bus)].volume_db = db;
    refresh_gains(bus);
}

float Mixer::bus_volume_db(int bus) const {
    return valid_bus(bus) ? _buses[static_cast<size_t>(bus)].volume_db : 0.0f;
}

void Mixer::set_bus_mute(int bus, bool mute) {
    if (!valid_bus(bus)) return;
    _buses[static_cast<size_t>(bus)].mute = mute;
    refresh_gains(bus);
}

bool Mixer::is_bus_mute(int bus) const {
    return valid_bus(bus) && _buses[static_cast<size_t>(bus)].mute;
}

float Mixer::db_to_linear(float db) {
    return std::pow(10.0f, db / 20.0f);
}

float Mixer::bus_gain(int bus) const {
    if (!valid_bus(bus)) return 0.0f;
    float gain = 1.0f;
    // Sends point only to earlier buses, so this walk ends at "Master".
    for (int b = bus; b >= 0; b = _buses[static_cast<size_t>(b)].send) {
        const Bus& node = _buses[static_cast<size_t>(b)];
        if (node.mute) return 0.0f;
        gain *= db_to_linear(node.volume_db);
    }
    return gain;
}

bool Mixer::routes_into(int bus, int ancestor) const {
    for (int b = bus; b >= 0; b = _buses[static_cast<size_t>(b)].send)
        if (b == ancestor) return true;
    return false;
}

void Mixer::refresh_gains(int bus) {
    for (const Player& p : _players)
        if (routes_into(p.bus, bus)) _backend->set_gain(p.voice, bus_gain(p.bus));
}

// ---- Players ----

const Mixer::Player* Mixer::player_at(int player) const {
    if (player < 0 || player >= player_count()) return nullptr;
    return &_players[static_cast<size_t>(player)];
}

Mixer::Player* Mixer::player_at(int player) {
    if (player < 0 || player >= player_count()) return nullptr;
    return &_players[static_cast<size_t>(player)];
}

int Mixer::create_player(int bus) {
    Player p;
    p.bus = valid_bus(bus) ? bus : MASTER_BUS;
    p.voice = _backend->create_voice();
    _backend->set_gain(p.voice, bus_gain(p.bus));
    _players.push_back(std::move(p));
    return player_count() - 1;
}

int Mixer::player_bus(int player) const {
    const Player* p = player_at(player);
    return p ? p->bus : -1;
}

void Mixer::set_sound(int player, SoundPtr sound) {
    Player* p = player_at(player);
    if (!p) return;
    _backend->set_sound(p->voice, sound);
    p->sound = std::move(sound);
}

const SoundPtr& Mixer::sound(int player) const {
    static const SoundPtr none;
    const Player* p = player_at(player);
    return p ? p->sound : none;
}

void Mixer::set_pitch(int player, float pitch) {
    Player* p = player_at(player);
    if (!p) return;
    p->pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, MIN_PITCH, MAX_PITCH);
    _backend->set_pitch(p->voice, p->pitch);
}

float Mixer::pitch(int player) const {
    const Player* p = player_at(player);
    return p ? p->pitch : 1.0f;
}

void Mixer::set_loop(int player, bool loop) {
    Player* p = player_at(player);
    if (!p) return;
    p->loop = loop;
    _backend->set_loop(p->voice, loop);
}

bool Mixer::is_looping(int player) const {
    const Player* p = player_at(player);
    return p && p->loop;
}

void Mixer::play(int player) {
    Player* p = player_at(player);
    if (p && p->sound) _backend->start(p->voice);
}

void Mixer::stop(int player) {
    if (Player* p = player_at(player)) _backend->stop(p->voice);
}

bool Mixer::is_playing(int player) const {
    const Player* p = player_at(player);
    return p && _backend->is_playing(p->voice);
}

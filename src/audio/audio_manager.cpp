#include "audio/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "persist/settings_store.h"
#include "platform/audio/silent_backend.h"

namespace {

std::string find_assets_root() {
    std::error_code ec;
    for (const char* candidate : {"assets", "/assets"})
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    return std::string(TORVANE_SOURCE_DIR) + "/assets";
}

// A setting's value of the expected kind, else its default: the store repairs
// kinds on load, but set_value is unchecked.
float number_setting(const SettingsStore& settings, std::string_view key) {
    Dict v = settings.get_value(key);
    if (!v.is_number()) v = SettingsStore::defaults().value(std::string(key), Dict(0.0));
    return v.is_number() ? v.get<float>() : 0.0f;
}

bool bool_setting(const SettingsStore& settings, std::string_view key) {
    Dict v = settings.get_value(key);
    if (!v.is_boolean()) v = SettingsStore::defaults().value(std::string(key), Dict(true));
    return !v.is_boolean() || v.get<bool>();
}

std::unique_ptr<Mixer> open_mixer(bool silent) {
    if (silent) return std::make_unique<Mixer>(std::make_unique<SilentBackend>());
    return Mixer::open_default();
}

}  // namespace

AudioManager::AudioManager(Options options) : AudioManager(open_mixer(options.silent), nullptr, options) {}

AudioManager::AudioManager(Mixer& mixer, Options options)
    : AudioManager(nullptr, &mixer, std::move(options)) {}

AudioManager::AudioManager(std::unique_ptr<Mixer> own_mixer, Mixer* mixer, Options options)
    : _own_mixer(std::move(own_mixer)), _mixer(mixer ? mixer : _own_mixer.get()) {
    _audio_dir = (options.assets_root.empty() ? find_assets_root() : options.assets_root) + "/audio";
    if (options.seed != 0) _rng.seed_with(options.seed);
    start();
}

// The manager enters the running app when it is made, so every apply() finds it
// started and nothing has to wait.
void AudioManager::start() {
    // 1. The buses; one the layout already has keeps its setup.
    BusId music_bus = _mixer->add_bus(MUSIC_BUS);
    BusId sfx_bus = _mixer->add_bus(SFX_BUS);

    // 2. Every effect decoded now and readied on the device, so play() never decodes.
    for (std::string_view name : SFX) {
        if (SoundData sound = load_named(name))
            _streams.emplace(std::string(name), hand_over(std::move(sound)));
    }

    // 3. The effect players.
    for (PlayerId& player : _players) player = _mixer->create_player(sfx_bus);

    // 4. The music player; the theme loops only as Ogg Vorbis. Nothing plays and
    //    nothing is decoded yet: the stream only read its headers.
    _music = _mixer->create_player(music_bus);
    _open_music();
}

void AudioManager::_open_music() {
    const std::string theme_file = find_named(MUSIC_NAME);
    if (SoundStreamPtr theme = theme_file.empty() ? nullptr : open_sound_stream(theme_file)) {
        _mixer->set_loop(_music, theme->format() == Sound::Format::OGG_VORBIS);
        _mixer->set_stream(_music, std::move(theme));
        _music_loaded = true;
    }
}

std::string AudioManager::missing_music_path() const {
    return _music_loaded ? "" : _audio_dir + "/" + MUSIC_NAME + ".ogg";
}

void AudioManager::music_arrived() {
    if (_music_loaded) return;
    _open_music();
    if (_music_on && _music_loaded && _music_allowed && !is_music_playing()) _mixer->play(_music);
}

std::string AudioManager::find_named(std::string_view name) const {
    const std::string base = _audio_dir + "/" + std::string(name);
    for (const char* ext : {".ogg", ".wav"}) {
        std::error_code ec;
        // An existing file that does not decode is taken as found but silent,
        // like a missing one; the next form is not looked at.
        if (std::filesystem::is_regular_file(base + ext, ec)) return base + ext;
    }
    return {};
}

SoundData AudioManager::load_named(std::string_view name) const {
    const std::string file = find_named(name);
    return file.empty() ? nullptr : load_sound_file(file);
}

SoundPtr AudioManager::hand_over(SoundData sound) {
    _mixer->prepare(sound);
    sound->release_samples();
    return sound;
}

float AudioManager::linear_to_db(float linear) {
    return 20.0f * std::log10(std::max(linear, 0.0001f));
}

void AudioManager::apply(const SettingsStore& settings) {
    const BusId master = _mixer->bus_index(Mixer::MASTER);
    const BusId music = _mixer->bus_index(MUSIC_BUS);
    const BusId sfx = _mixer->bus_index(SFX_BUS);

    // 2. Volumes.
    _mixer->set_bus_volume_db(master, linear_to_db(number_setting(settings, "master_volume")));
    _mixer->set_bus_volume_db(music, linear_to_db(number_setting(settings, "music_volume")));
    _mixer->set_bus_volume_db(sfx, linear_to_db(number_setting(settings, "sfx_volume")));

    // 3. The switches, which alone mute.
    _music_on = bool_setting(settings, "music_enabled");
    _sfx_on = bool_setting(settings, "sfx_enabled");
    _mixer->set_bus_mute(music, !_music_on);
    _mixer->set_bus_mute(sfx, !_sfx_on);

    // 4. The music follows its switch once it is allowed.
    bool playing = is_music_playing();
    if (_music_on && _music_loaded && !playing && _music_allowed) {
        _mixer->play(_music);  // from the beginning
    } else if (!_music_on && playing) {
        _mixer->stop(_music);
    }
}

void AudioManager::start_music() {
    _music_allowed = true;
    if (_music_on && _music_loaded && !is_music_playing()) _mixer->play(_music);
}

void AudioManager::process(double /*delta*/) {
    _mixer->update();
}

bool AudioManager::playing() const {
    if (is_music_playing()) return true;
    for (PlayerId p : _players)
        if (_mixer->is_playing(p)) return true;
    return false;
}

void AudioManager::play(std::string_view name, float pitch_jitter) {
    // 1. Effects off, or no sound by that name.
    if (!_sfx_on) return;
    auto found = _streams.find(name);
    if (found == _streams.end()) return;

    // 2. The first idle player; 3. else the first player is taken over.
    PlayerId player = _players[0];
    for (PlayerId p : _players) {
        if (!_mixer->is_playing(p)) {
            player = p;
            break;
        }
    }
    bool fixed = std::find(FIXED_PITCH.begin(), FIXED_PITCH.end(), name) != FIXED_PITCH.end();
    float jitter = fixed ? 0.0f : std::abs(pitch_jitter);
    _mixer->set_sound(player, found->second);
    _mixer->set_pitch(player, 1.0f + static_cast<float>(_rng.range_real(-jitter, jitter)));
    _mixer->play(player);
}

SoundPtr AudioManager::sound(std::string_view name) const {
    auto found = _streams.find(name);
    return found == _streams.end() ? nullptr : found->second;
}

PlayerId AudioManager::effect_player(int index) const {
    return index >= 0 && index < EFFECT_PLAYERS ? _players[static_cast<size_t>(index)] : PlayerId{};
}

size_t AudioManager::effects_bytes() const {
    size_t total = 0;
    for (const auto& [name, sound] : _streams) total += sound->byte_size();
    return total;
}

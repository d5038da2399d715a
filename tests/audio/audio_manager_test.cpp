// The audio manager on the silent backend with an exact clock: file lookup, bus
// layout, settings to volumes and mutes, the music's start rules, the six effect
// players with their take-over, and the pitch variation.
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "persist/settings_store.h"
#include "platform/audio/silent_backend.h"
#include "support/audio_fixtures.h"
#include "support/test_clock.h"

namespace fs = std::filesystem;

namespace {

// Some effects as Ogg Vorbis, some as WAV, one in both forms, several missing
// ("castle", "promote", "error"), and the music theme.
std::string make_game_assets(const std::string& tag) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"tone_mono_22050.ogg", "move.ogg"},  // both forms: the Ogg Vorbis one counts
        {"tone_u8_mono_8000.wav", "move.wav"},
        {"tone_s16_mono_22050.wav", "capture.wav"},  // only a WAV
        {"tone_mono_22050.ogg", "music_theme.ogg"},
    };
    for (const char* name : {"select", "check", "victory", "defeat", "draw", "menu"})
        files.emplace_back("tone_stereo_44100.ogg", std::string(name) + ".ogg");
    return make_assets(tag, files);
}

struct ManagerFixture : testing::Test {
    TestClock clock;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<AudioManager> audio;
    SettingsStore settings;

    void start(const std::string& assets_root) {
        mixer = std::make_unique<Mixer>(std::make_unique<SilentBackend>(clock.fn()));
        audio = std::make_unique<AudioManager>(*mixer, AudioManager::Options{assets_root, 7});
    }
    void SetUp() override { start(make_game_assets("main")); }

    BusId bus(const char* name) const { return mixer->bus_index(name); }
    void set(const char* key, Dict value) {
        settings.set_value(key, std::move(value));
        audio->apply(settings);
    }
    // Frames of 10 ms, as the app runs them.
    void run_ms(int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock.advance_ms(10);
            audio->process(0.01);
        }
    }
};

}  // namespace

TEST_F(ManagerFixture, FindsEachEffectAsOggThenWav) {
    ASSERT_TRUE(audio->has_sound("move"));
    EXPECT_EQ(audio->sound("move")->format, Sound::Format::OGG_VORBIS);
    ASSERT_TRUE(audio->has_sound("capture"));
    EXPECT_EQ(audio->sound("capture")->format, Sound::Format::WAV);
    for (const char* missing : {"castle", "promote", "error", "music_theme", "nonsense"})
        EXPECT_FALSE(audio->has_sound(missing)) << missing;
    EXPECT_TRUE(audio->has_music());
    EXPECT_TRUE(mixer->is_looping(audio->music_player()));  // an Ogg Vorbis theme loops
    // The theme is streamed: no more of it is decoded than the queue holds.
    EXPECT_TRUE(mixer->has_stream(audio->music_player()));
    EXPECT_GT(audio->music_bytes(), 0u);
    EXPECT_LE(audio->music_bytes(), size_t{64} << 10);
    EXPECT_GT(audio->effects_bytes(), 0u);
    // The device holds the only copy of the PCM; the manager keeps the shapes.
    EXPECT_FALSE(audio->sound("move")->has_samples());
    EXPECT_NEAR(audio->sound("move")->duration_sec(), 0.25, 0.01);
}

TEST_F(ManagerFixture, MakesMusicAndSfxBusesIntoMaster) {
    ASSERT_EQ(mixer->bus_count(), 3);
    EXPECT_EQ(mixer->bus_name(BusId{0}), "Master");
    EXPECT_EQ(mixer->bus_name(BusId{1}), "Music");
    EXPECT_EQ(mixer->bus_name(BusId{2}), "SFX");
    EXPECT_EQ(mixer->bus_send(BusId{1}), Mixer::MASTER_BUS);
    EXPECT_EQ(mixer->bus_send(BusId{2}), Mixer::MASTER_BUS);
    EXPECT_EQ(mixer->player_bus(audio->music_player()), BusId{1});
    for (int i = 0; i < AudioManager::EFFECT_PLAYERS; ++i)
        EXPECT_EQ(mixer->player_bus(audio->effect_player(i)), BusId{2});

    // A layout that already has "SFX" keeps it, and its setup.
    Mixer other(std::make_unique<SilentBackend>(clock.fn()));
    BusId voices = other.add_bus("Voices");
    BusId sfx = other.add_bus("SFX", "Voices");
    other.set_bus_volume_db(sfx, -12.0f);
    AudioManager on_other(other, {make_game_assets("other"), 1});
    EXPECT_EQ(other.bus_index("SFX"), sfx);
    EXPECT_EQ(other.bus_send(sfx), voices);
    EXPECT_FLOAT_EQ(other.bus_volume_db(sfx), -12.0f);
    EXPECT_EQ(other.bus_index("Music"), BusId{3});
}

TEST(AudioManagerDb, LinearToDecibels) {
    struct Case {
        float linear, db;
    };
    for (Case c : {Case{1.0f, 0.0f}, Case{0.8f, -1.9382f}, Case{0.5f, -6.0206f}, Case{0.0001f, -80.0f},
                   Case{0.0f, -80.0f}, Case{-1.0f, -80.0f}, Case{2.0f, 6.0206f}})
        EXPECT_NEAR(AudioManager::linear_to_db(c.linear), c.db, 1e-3) << c.linear;
}

TEST_F(ManagerFixture, ApplySetsBusVolumesAndOnlyTheSwitchesMute) {
    audio->apply(settings);  // the defaults: 0.8, 0.5, 0.8, both on
    EXPECT_NEAR(mixer->bus_volume_db(Mixer::MASTER_BUS), -1.94f, 0.01f);
    EXPECT_NEAR(mixer->bus_volume_db(bus("Music")), -6.02f, 0.01f);
    EXPECT_NEAR(mixer->bus_volume_db(bus("SFX")), -1.94f, 0.01f);
    EXPECT_NEAR(mixer->bus_gain(bus("SFX")), 0.64f, 1e-3);

    set("sfx_volume", 0.0);
    EXPECT_FLOAT_EQ(mixer->bus_volume_db(bus("SFX")), -80.0f);
    EXPECT_FALSE(mixer->is_bus_mute(bus("SFX")));

    set("music_enabled", false);
    EXPECT_TRUE(mixer->is_bus_mute(bus("Music")));
    EXPECT_FALSE(mixer->is_bus_mute(bus("SFX")));
    set("sfx_enabled", false);
    EXPECT_TRUE(mixer->is_bus_mute(bus("SFX")));
    EXPECT_FALSE(mixer->is_bus_mute(Mixer::MASTER_BUS));
    set("music_enabled", true);
    set("sfx_enabled", true);
    EXPECT_FALSE(mixer->is_bus_mute(bus("Music")));
    EXPECT_FALSE(mixer->is_bus_mute(bus("SFX")));

    // Values of the wrong kind (set_value is unchecked) count as their defaults.
    set("master_volume", "loud");
    set("sfx_enabled", 0);
    EXPECT_NEAR(mixer->bus_volume_db(Mixer::MASTER_BUS), -1.94f, 0.01f);
    EXPECT_TRUE(audio->sfx_on());
}

TEST_F(ManagerFixture, MusicWaitsForStartMusicThenFollowsItsSwitch) {
    const PlayerId music = audio->music_player();
    EXPECT_FALSE(audio->music_allowed());
    audio->apply(settings);
    EXPECT_FALSE(mixer->is_playing(music));  // never before the first start_music

    audio->start_music();
    EXPECT_TRUE(mixer->is_playing(music));
    clock.advance_ms(60000);
    EXPECT_TRUE(mixer->is_playing(music));  // it loops

    set("music_enabled", false);
    EXPECT_FALSE(mixer->is_playing(music));
    audio->start_music();  // allowed, but off
    EXPECT_FALSE(mixer->is_playing(music));
    set("music_enabled", true);  // back on: playing again at once
    EXPECT_TRUE(mixer->is_playing(music));

    // Another apply or start_music while it plays does not restart it: the theme,
    // started once more without its loop, ends 0.25 s after that start.
    set("music_enabled", false);
    mixer->set_loop(music, false);
    set("music_enabled", true);
    run_ms(200);
    audio->apply(settings);
    audio->start_music();
    run_ms(40);
    EXPECT_TRUE(mixer->is_playing(music));
    run_ms(20);
    EXPECT_FALSE(mixer->is_playing(music));
}

TEST_F(ManagerFixture, StartMusicWithMusicOffWaitsForTheSwitch) {
    set("music_enabled", false);
    audio->start_music();
    EXPECT_FALSE(audio->is_music_playing());
    set("music_enabled", true);
    EXPECT_TRUE(audio->is_music_playing());
}

TEST_F(ManagerFixture, EffectsOffPlaysNothing) {
    set("sfx_enabled", false);
    audio->play("move");
    for (int i = 0; i < AudioManager::EFFECT_PLAYERS; ++i)
        EXPECT_FALSE(mixer->is_playing(audio->effect_player(i)));
    set("sfx_enabled", true);
    audio->play("move");
    EXPECT_TRUE(mixer->is_playing(audio->effect_player(0)));
}

TEST_F(ManagerFixture, MissingAndUnknownNamesAreSilent) {
    for (const char* name : {"castle", "error", "fanfare", ""}) audio->play(name);
    for (int i = 0; i < AudioManager::EFFECT_PLAYERS; ++i)
        EXPECT_FALSE(mixer->sound(audio->effect_player(i)));
}

TEST_F(ManagerFixture, UsesTheFirstIdlePlayerThenTakesOverTheFirst) {
    auto player = [&](int i) { return audio->effect_player(i); };
    for (int i = 0; i < AudioManager::EFFECT_PLAYERS; ++i) {
        audio->play("move");
        EXPECT_TRUE(mixer->is_playing(player(i))) << i;
    }
    clock.advance_ms(50);
    audio->play("capture");  // all six busy: the first is cut off and reused
    EXPECT_EQ(mixer->sound(player(0)), audio->sound("capture"));
    for (int i = 1; i < AudioManager::EFFECT_PLAYERS; ++i)
        EXPECT_EQ(mixer->sound(player(i)), audio->sound("move"));
    // Started again from the beginning: the 0.1 s "capture" (pitch within 4 %) is
    // heard for its whole length, while the 0.25 s "move" sounds go on.
    clock.advance_ms(90);
    EXPECT_TRUE(mixer->is_playing(player(0)));
    clock.advance_ms(20);
    EXPECT_FALSE(mixer->is_playing(player(0)));
    EXPECT_TRUE(mixer->is_playing(player(1)));
    clock.advance_ms(1000);

    // A player that has gone quiet in the middle is the one used next.
    for (int i = 0; i < AudioManager::EFFECT_PLAYERS; ++i) audio->play("move");
    mixer->stop(player(3));
    audio->play("select");
    EXPECT_EQ(mixer->sound(player(3)), audio->sound("select"));
    EXPECT_EQ(mixer->sound(player(0)), audio->sound("move"));
}

TEST_F(ManagerFixture, PitchVariesExceptForTheFixedSounds) {
    std::set<float> seen;
    for (int i = 0; i < 60; ++i) {
        audio->play(i % 2 ? "move" : "menu");
        float pitch = mixer->pitch(audio->effect_player(0));
        EXPECT_GE(pitch, 0.96f);
        EXPECT_LE(pitch, 1.04f);
        seen.insert(pitch);
        audio->play("select", 0.0f);
        clock.advance_ms(1000);
    }
    EXPECT_GT(seen.size(), 50u);
    for (const char* fixed : {"check", "victory", "defeat", "draw"}) {
        for (float jitter : {0.0f, AudioManager::DEFAULT_PITCH_JITTER, 0.5f}) {
            audio->play(fixed, jitter);
            EXPECT_EQ(mixer->pitch(audio->effect_player(0)), 1.0f) << fixed << " " << jitter;
            clock.advance_ms(1000);
        }
    }
}

TEST(AudioManagerNoFiles, MissingAssetsMeanSilenceNotFailure) {
    TestClock clock;
    Mixer mixer(std::make_unique<SilentBackend>(clock.fn()));
    AudioManager audio(mixer, {testing::TempDir() + "/no_such_assets_folder", 1});
    SettingsStore settings;
    audio.apply(settings);
    audio.start_music();
    for (std::string_view name : AudioManager::SFX) {
        EXPECT_FALSE(audio.has_sound(name));
        audio.play(name);
    }
    EXPECT_FALSE(audio.has_music());
    EXPECT_FALSE(audio.is_music_playing());
    EXPECT_EQ(audio.effects_bytes(), 0u);
    EXPECT_EQ(mixer.bus_count(), 3);
}

TEST(AudioManagerSilent, HeadlessRunsAskForTheSilentBackend) {
    AudioManager::Options options;
    options.assets_root = make_game_assets("silent");
    options.silent = true;
    AudioManager audio(options);
    EXPECT_STREQ(audio.mixer().backend().name(), "silent");
    audio.play("move");
    EXPECT_TRUE(audio.mixer().is_playing(audio.effect_player(0)));
}

TEST(AudioManagerNoFiles, AnUndecodableFileIsSilentLikeAMissingOne) {
    fs::path root = make_assets("broken", {});
    std::ofstream(root / "audio" / "move.ogg") << "OggS but not really";
    std::ofstream(root / "audio" / "music_theme.ogg") << "nothing";
    TestClock clock;
    Mixer mixer(std::make_unique<SilentBackend>(clock.fn()));
    AudioManager audio(mixer, {root.string(), 1});
    EXPECT_FALSE(audio.has_sound("move"));
    EXPECT_FALSE(audio.has_music());
    audio.start_music();
    audio.play("move");
    EXPECT_FALSE(audio.is_music_playing());
}

// The theme streams from either form, looping only as Ogg Vorbis; one cut short loops
// what decodes of it. Frames of 16 ms drive it, as in the app.
TEST(AudioManagerMusic, ThemeStreamsAndLoopsOnlyAsOggVorbis) {
    const std::vector<uint8_t> ogg = read_bytes(fixture(MUSIC_FIXTURE));
    struct Case {
        const char* what;
        std::string file;  // in audio/
        std::vector<uint8_t> bytes;
        bool loops;
    };
    const Case cases[] = {
        {"Ogg Vorbis", "music_theme.ogg", ogg, true},
        {"WAV", "music_theme.wav", read_bytes(fixture("tone_s16_mono_22050.wav")), false},
        {"Ogg Vorbis cut among its audio packets", "music_theme.ogg",
         std::vector<uint8_t>(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() * 4 / 5)),
         true},
    };
    SoundPtr cut = decode_sound(cases[2].bytes);
    ASSERT_TRUE(cut);
    ASSERT_LT(cut->frames, decode_sound(ogg)->frames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path root = make_assets("theme", {});
        std::ofstream(root / "audio" / c.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        TestClock clock;
        Mixer mixer(std::make_unique<SilentBackend>(clock.fn()));
        AudioManager audio(mixer, {root.string(), 1});
        ASSERT_TRUE(audio.has_music());
        EXPECT_EQ(mixer.is_looping(audio.music_player()), c.loops);
        audio.start_music();
        for (int frame = 0; frame < 190; ++frame) {  // about 3 s
            clock.advance_ms(16);
            audio.process(0.016);
        }
        EXPECT_EQ(audio.is_music_playing(), c.loops);
    }
}

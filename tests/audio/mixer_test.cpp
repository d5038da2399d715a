// The mixer model on the silent backend: bus layout, volume and mute math along a
// bus's route, and player state (play, stop, pitch, loop) on an exact clock.
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/silent_backend.h"
#include "test_clock.h"

namespace {

// A 0.1 s mono sound.
SoundPtr tenth_second() {
    // The length is frames over sample_rate: 1000 / 10000 = 0.1 s. Each call makes a new object,
    // so setting the result of a second call sets a different sound.
    auto s = std::make_shared<Sound>();
    s->sample_rate = 10000;
    s->frames = 1000;
    s->samples.assign(1000, 100);
    return s;
}

struct MixerFixture : testing::Test {
    // Declared before the mixer, the clock is destroyed after it, and so outlives the backend that
    // was given its fn().
    TestClock clock;
    SilentBackend* backend = nullptr;  // owned by mixer
    std::unique_ptr<Mixer> mixer;

    void SetUp() override {
        auto b = std::make_unique<SilentBackend>(clock.fn());
        // The raw pointer has to be taken before the move, which leaves b null.
        backend = b.get();
        mixer = std::make_unique<Mixer>(std::move(b));
    }
    // Reads the gain that reached the backend, not the one the mixer works out in bus_gain(), so a
    // test can tell whether a change was passed on.
    float voice_gain(PlayerId player) {
        return backend->gain(player.index);
    }  // players and voices share numbers here
};

}  // namespace

TEST_F(MixerFixture, MasterComesFirstAndNewBusesRouteIntoIt) {
    ASSERT_EQ(mixer->bus_count(), 1);
    EXPECT_EQ(mixer->bus_name(Mixer::MASTER_BUS), "Master");
    // BusId{} stands for no bus: Master sends nowhere, and a failed lookup or a refused add_bus
    // answers the same value.
    EXPECT_EQ(mixer->bus_send(Mixer::MASTER_BUS), BusId{});
    BusId music = mixer->add_bus("Music");
    BusId sfx = mixer->add_bus("SFX");
    EXPECT_EQ(music, BusId{1});
    EXPECT_EQ(sfx, BusId{2});
    EXPECT_EQ(mixer->bus_send(music), Mixer::MASTER_BUS);
    EXPECT_EQ(mixer->bus_index("SFX"), sfx);
    // Bus names are case-sensitive.
    EXPECT_EQ(mixer->bus_index("sfx"), BusId{});

    // A bus that exists keeps its setup and its place.
    mixer->set_bus_volume_db(sfx, -3.0f);
    mixer->set_bus_mute(sfx, true);
    EXPECT_EQ(mixer->add_bus("SFX"), sfx);
    EXPECT_EQ(mixer->bus_count(), 3);
    EXPECT_FLOAT_EQ(mixer->bus_volume_db(sfx), -3.0f);
    EXPECT_TRUE(mixer->is_bus_mute(sfx));

    // An empty name or an unknown target bus is refused, and the count below shows that no bus is
    // left behind.
    EXPECT_EQ(mixer->add_bus(""), BusId{});
    EXPECT_EQ(mixer->add_bus("Voices", "Nowhere"), BusId{});
    EXPECT_EQ(mixer->bus_count(), 3);
    EXPECT_EQ(mixer->bus_name(BusId{7}), "");
}

TEST_F(MixerFixture, GainIsTheProductAlongTheRouteAndMuteSilencesIt) {
    BusId sfx = mixer->add_bus("SFX");
    BusId ui = mixer->add_bus("UI", "SFX");  // Master <- SFX <- UI
    BusId music = mixer->add_bus("Music");
    struct Case {
        float master_db, sfx_db, ui_db;
        bool master_mute, sfx_mute;
        float ui_gain, music_gain;
    };
    // -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5. In the third row UI passes three such
    // buses, 0.5 * 0.5 * 0.5 = 0.125, while Music bypasses SFX and gets only Master's 0.5.
    const Case cases[] = {
        {0, 0, 0, false, false, 1.0f, 1.0f},
        {-6.0206f, 0, 0, false, false, 0.5f, 0.5f},
        {-6.0206f, -6.0206f, -6.0206f, false, false, 0.125f, 0.5f},
        {-80, 0, 0, false, false, 0.0001f, 0.0001f},  // -80 dB is quiet, not muted
        {0, 0, 0, false, true, 0.0f, 1.0f},           // a muted bus silences what sends into it
        {0, 6.0206f, 0, true, false, 0.0f, 0.0f},
    };
    // The rows share one mixer, so each sets all five values again; otherwise a mute or volume
    // from the row before would carry over.
    for (const Case& c : cases) {
        mixer->set_bus_volume_db(Mixer::MASTER_BUS, c.master_db);
        mixer->set_bus_volume_db(sfx, c.sfx_db);
        mixer->set_bus_volume_db(ui, c.ui_db);
        mixer->set_bus_mute(Mixer::MASTER_BUS, c.master_mute);
        mixer->set_bus_mute(sfx, c.sfx_mute);
        EXPECT_NEAR(mixer->bus_gain(ui), c.ui_gain, 1e-4);
        EXPECT_NEAR(mixer->bus_gain(music), c.music_gain, 1e-4);
    }
    // An unknown bus counts as silent, not as full gain.
    EXPECT_EQ(mixer->bus_gain(BusId{99}), 0.0f);
}

TEST_F(MixerFixture, BusChangesReachPlayersAlreadyCreated) {
    BusId sfx = mixer->add_bus("SFX");
    BusId music = mixer->add_bus("Music");
    PlayerId effect = mixer->create_player(sfx);
    PlayerId theme = mixer->create_player(music);
    EXPECT_FLOAT_EQ(voice_gain(effect), 1.0f);

    mixer->set_bus_volume_db(Mixer::MASTER_BUS, -6.0206f);
    EXPECT_NEAR(voice_gain(effect), 0.5f, 1e-4);
    EXPECT_NEAR(voice_gain(theme), 0.5f, 1e-4);

    // The effect now has 0.5 from Master times 0.5 from SFX, which is 0.25.
    mixer->set_bus_volume_db(sfx, -6.0206f);
    mixer->set_bus_mute(music, true);
    EXPECT_NEAR(voice_gain(effect), 0.25f, 1e-4);
    EXPECT_EQ(voice_gain(theme), 0.0f);

    // Muting leaves the volumes alone, so the theme returns to the 0.5 it gets from Master.
    mixer->set_bus_mute(music, false);
    EXPECT_NEAR(voice_gain(theme), 0.5f, 1e-4);
    // A player made later starts with its bus's current gain.
    EXPECT_NEAR(voice_gain(mixer->create_player(sfx)), 0.25f, 1e-4);
}

TEST_F(MixerFixture, PlayerPlaysForTheSoundsLengthOverItsPitch) {
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    mixer->play(p);
    EXPECT_FALSE(mixer->is_playing(p));  // no sound yet

    mixer->set_sound(p, tenth_second());
    struct Case {
        float pitch;
        double still_ms, done_ms;
    };
    // The sound lasts 100 ms / pitch, so 100, 50 and 200 ms; each case looks 1 ms before and 1 ms
    // after that end.
    for (Case c : {Case{1.0f, 99, 101}, Case{2.0f, 49, 51}, Case{0.5f, 199, 201}}) {
        SCOPED_TRACE(c.pitch);
        mixer->set_pitch(p, c.pitch);
        mixer->play(p);
        clock.advance_ms(c.still_ms);
        EXPECT_TRUE(mixer->is_playing(p));
        // Advances only by the difference, so the clock stands at done_ms after play().
        clock.advance_ms(c.done_ms - c.still_ms);
        EXPECT_FALSE(mixer->is_playing(p));
    }
}

TEST_F(MixerFixture, PlayRestartsStopEndsAndANewSoundStops) {
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    mixer->set_sound(p, tenth_second());
    mixer->play(p);
    clock.advance_ms(80);
    mixer->play(p);  // from the start again: 100 ms more
    // This is 160 ms after the first play(), past that pass's end at 100 ms, but only 80 ms into
    // the second.
    clock.advance_ms(80);
    EXPECT_TRUE(mixer->is_playing(p));
    mixer->stop(p);
    EXPECT_FALSE(mixer->is_playing(p));

    mixer->play(p);
    // Setting a sound stops the player even when the new one is just like the old; it needs
    // another play() to be heard.
    mixer->set_sound(p, tenth_second());
    EXPECT_FALSE(mixer->is_playing(p));
    // A null sound clears the player, and play() then does nothing.
    mixer->set_sound(p, nullptr);
    mixer->play(p);
    EXPECT_FALSE(mixer->is_playing(p));
}

TEST_F(MixerFixture, LoopingPlaysUntilStopped) {
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    mixer->set_sound(p, tenth_second());
    mixer->set_loop(p, true);
    EXPECT_TRUE(mixer->is_looping(p));
    mixer->play(p);
    clock.advance_ms(10000);
    EXPECT_TRUE(mixer->is_playing(p));
    // Turned off mid-sound, it ends at the end of the current pass.
    clock.advance_ms(30);
    // 10000 ms is exactly 100 passes, so the loop goes off 30 ms into a pass. The checks below
    // fall at 90 ms, still sounding, and at 110 ms, past the end.
    mixer->set_loop(p, false);
    clock.advance_ms(60);
    EXPECT_TRUE(mixer->is_playing(p));
    clock.advance_ms(20);
    EXPECT_FALSE(mixer->is_playing(p));
}

TEST_F(MixerFixture, PitchIsKeptPositiveAndFinite) {
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    struct Case {
        float asked, kept;
    };
    // Zero and negative pitches go to the lower limit and too large ones to the upper. NaN
    // compares false with both limits, so it needs its own rule and becomes 1.0.
    for (Case c : {Case{1.04f, 1.04f}, Case{0.0f, Mixer::MIN_PITCH}, Case{-3.0f, Mixer::MIN_PITCH},
                   Case{1000.0f, Mixer::MAX_PITCH}, Case{NAN, 1.0f}}) {
        mixer->set_pitch(p, c.asked);
        EXPECT_FLOAT_EQ(mixer->pitch(p), c.kept) << c.asked;
        // The backend must get the corrected pitch, not the one asked for.
        EXPECT_FLOAT_EQ(backend->pitch(p.index), c.kept) << c.asked;
    }
}

TEST_F(MixerFixture, UnknownPlayersAndBusesAreIgnored) {
    mixer->set_bus_volume_db(BusId{5}, -3.0f);
    mixer->set_bus_mute(BusId{-1}, true);
    // The bus exists here but the value is not a number, so the old 0 dB stays.
    mixer->set_bus_volume_db(Mixer::MASTER_BUS, NAN);
    EXPECT_EQ(mixer->bus_volume_db(Mixer::MASTER_BUS), 0.0f);
    // No player has been created yet, so index 0 is as unknown as -1 and 3.
    for (PlayerId p : {PlayerId{-1}, PlayerId{0}, PlayerId{3}}) {
        mixer->set_sound(p, tenth_second());
        mixer->set_pitch(p, 2.0f);
        mixer->set_loop(p, true);
        mixer->play(p);
        mixer->stop(p);
        EXPECT_FALSE(mixer->is_playing(p));
        EXPECT_FALSE(mixer->sound(p));
        EXPECT_EQ(mixer->player_bus(p), BusId{});
    }
    // A player asked for on a bus that does not exist plays on "Master".
    EXPECT_EQ(mixer->player_bus(mixer->create_player(BusId{42})), Mixer::MASTER_BUS);
}

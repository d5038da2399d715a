// A machine without a sound device (alcOpenDevice answers null): the mixer falls
// back to the silent backend, and the audio manager works the same, without a crash.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "persist/settings_store.h"
#include "platform/audio/openal_backend.h"
#include "support/audio_fixtures.h"

TEST(AudioNoDevice, FallsBackToSilenceWithTheSameState) {
    ASSERT_FALSE(OpenAlBackend::open_default()) << "this test needs a machine without an output device";
    std::unique_ptr<Mixer> mixer = Mixer::open_default();
    ASSERT_TRUE(mixer);
    EXPECT_STREQ(mixer->backend().name(), "silent");

    const std::string assets = make_assets(
        "no_device", {{"tone_mono_22050.ogg", "move.ogg"}, {"tone_mono_22050.ogg", "music_theme.ogg"}});
    AudioManager audio(*mixer, {assets, 1});
    SettingsStore settings;
    audio.apply(settings);
    audio.start_music();
    ASSERT_TRUE(audio.has_sound("move"));
    ASSERT_TRUE(audio.has_music());
    EXPECT_TRUE(audio.is_music_playing());
    audio.play("move");
    EXPECT_TRUE(mixer->is_playing(audio.effect_player(0)));
    EXPECT_NEAR(mixer->bus_gain(mixer->bus_index("SFX")), 0.64f, 1e-3);
}

TEST(AudioNoDevice, OwnManagerOpensTheDefaultDevice) {
    AudioManager audio(AudioManager::Options{"/nonexistent", 1});
    EXPECT_STREQ(audio.mixer().backend().name(), "silent");
    audio.play("move");
}

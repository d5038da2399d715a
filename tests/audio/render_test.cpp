// What OpenAL Soft really mixes, rendered into memory by a loopback device: the
// bus gains and mutes reach the samples, pitch resamples, and the audio manager's
// music and effects come out of the right buses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/audio_manager.h"
#include "persist/settings_store.h"
#include "platform/audio/openal_backend.h"
#include "support/audio_fixtures.h"

namespace {

constexpr int RATE = 44100;

// OpenAL Soft dithers its 16-bit output: silence comes out as +-1.
constexpr int SILENCE = 2;

struct Levels {
    int peak = 0;
    double rms = 0.0;
    int crossings = 0;  // sign changes of the left channel, ignoring the dither
};

Levels render(OpenAlBackend& backend, double seconds) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * RATE) * 2);
    backend.render(out.data(), static_cast<int>(out.size() / 2));
    Levels l;
    double sum = 0.0;
    int sign = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        int v = out[i];
        l.peak = std::max(l.peak, std::abs(v));
        sum += static_cast<double>(v) * v;
        if (i % 2 == 0 && std::abs(v) > 200) {
            int s = v < 0 ? -1 : 1;
            if (sign != 0 && s != sign) ++l.crossings;
            sign = s;
        }
    }
    l.rms = std::sqrt(sum / static_cast<double>(out.size()));
    return l;
}

struct LoopbackFixture : testing::Test {
    OpenAlBackend* backend = nullptr;  // owned by mixer
    std::unique_ptr<Mixer> mixer;

    void SetUp() override {
        auto b = OpenAlBackend::open_loopback(RATE);
        if (!b) GTEST_SKIP() << "no ALC_SOFT_loopback";
        backend = b.get();
        mixer = std::make_unique<Mixer>(std::move(b));
    }
};

}  // namespace

TEST_F(LoopbackFixture, BusGainAndMuteReachTheOutput) {
    SoundPtr tone = load_sound_file(fixture("tone_stereo_44100.ogg"));
    ASSERT_TRUE(tone);
    int sfx = mixer->add_bus("SFX");
    int p = mixer->create_player(sfx);
    mixer->set_sound(p, tone);

    auto level_at = [&](float master_db, float sfx_db, bool mute) {
        mixer->set_bus_volume_db(0, master_db);
        mixer->set_bus_volume_db(sfx, sfx_db);
        mixer->set_bus_mute(sfx, mute);
        mixer->play(p);
        render(*backend, 0.005);  // past the start of the tone
        Levels l = render(*backend, 0.05);
        mixer->stop(p);
        render(*backend, 0.01);
        return l;
    };
    Levels full = level_at(0, 0, false);
    // The tone is half of full scale; the stereo buffer is not panned.
    EXPECT_NEAR(full.peak, 16384, 1600);
    EXPECT_NEAR(full.rms, 16384 / std::sqrt(2.0), 1200);
    EXPECT_NEAR(level_at(-6.0206f, 0, false).rms / full.rms, 0.5, 0.03);
    EXPECT_NEAR(level_at(-6.0206f, -6.0206f, false).rms / full.rms, 0.25, 0.02);
    EXPECT_LE(level_at(0, 0, true).peak, SILENCE);
    EXPECT_LE(level_at(-80, 0, false).peak, SILENCE + 2);  // -80 dB: quiet, not muted
}

TEST_F(LoopbackFixture, PitchResamplesAndTheSoundEnds) {
    SoundPtr tone = load_sound_file(fixture("tone_s16_mono_22050.wav"));  // 0.1 s at 440 Hz
    ASSERT_TRUE(tone);
    int p = mixer->create_player(0);
    mixer->set_sound(p, tone);
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(pitch);
        mixer->set_pitch(p, pitch);
        mixer->play(p);
        // 40 ms of it (shorter than the sound at any of these pitches).
        Levels l = render(*backend, 0.04);
        EXPECT_NEAR(l.crossings, 2 * 440 * pitch * 0.04, 3);
        render(*backend, 0.25);
        EXPECT_FALSE(mixer->is_playing(p));
        EXPECT_LE(render(*backend, 0.02).peak, SILENCE);
    }
}

TEST_F(LoopbackFixture, ManagerEffectsAndMusicUseTheirBuses) {
    std::string root = make_assets(
        "render", {{"tone_stereo_44100.ogg", "check.ogg"}, {"tone_stereo_44100.ogg", "music_theme.ogg"}});
    AudioManager audio(*mixer, {root, 3});
    SettingsStore settings;
    auto apply = [&](const char* key, Dict value) {
        settings.set_value(key, std::move(value));
        audio.apply(settings);
    };
    apply("master_volume", 1.0);
    apply("sfx_volume", 1.0);
    apply("music_volume", 0.5);

    audio.play("check");
    render(*backend, 0.005);
    Levels effect = render(*backend, 0.05);
    EXPECT_NEAR(effect.rms, 16384 / std::sqrt(2.0), 1200);
    render(*backend, 0.1);

    audio.start_music();
    render(*backend, 0.005);
    Levels music = render(*backend, 0.05);
    EXPECT_NEAR(music.rms / effect.rms, 0.5, 0.03);
    // The theme loops: still sounding well past its 0.1 s.
    render(*backend, 0.5);
    EXPECT_GT(render(*backend, 0.05).peak, 4000);

    // Gain changes and stops fade over a few milliseconds.
    apply("music_enabled", false);
    render(*backend, 0.01);
    EXPECT_LE(render(*backend, 0.05).peak, SILENCE);
    apply("sfx_enabled", false);
    audio.play("check");
    EXPECT_LE(render(*backend, 0.05).peak, SILENCE);
}

// The whole chain to a real output device: OpenAL Soft's wave-file writer stands
// in for a sound card, mixing in real time, and the file it wrote is read back and
// measured: an effect at its bus's gain, and streamed music kept going by the
// per-frame step through a long frame, the same samples as its file, loop after loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio/audio_manager.h"
#include "output_checks.h"
#include "persist/settings_store.h"
#include "platform/audio/wav_reader.h"
#include "support/audio_fixtures.h"

TEST(AudioWaveFile, EffectIsWrittenAtItsBusGain) {
    const char* out = std::getenv("TORVANE_WAVE_OUT");
    ASSERT_TRUE(out) << "run through ctest (it sets the wave writer's file)";
    std::filesystem::remove(out);
    {
        std::unique_ptr<Mixer> mixer = Mixer::open_default();
        ASSERT_STREQ(mixer->backend().name(), "openal");
        std::string root = make_assets("wave", {{"tone_mono_22050.ogg", "check.ogg"}});
        AudioManager audio(*mixer, {root, 5});
        SettingsStore settings;
        settings.set_value("master_volume", 1.0);
        settings.set_value("sfx_volume", 0.5);
        audio.apply(settings);
        audio.play("check");
        // The writer mixes in real time: wait for the 0.25 s sound, bounded.
        const PlayerId player = audio.effect_player(0);
        ASSERT_TRUE(mixer->is_playing(player));
        for (int i = 0; i < 300 && mixer->is_playing(player); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(mixer->is_playing(player));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }  // closing the device finishes the file

    SoundPtr written = decode_wav(read_bytes(out));
    ASSERT_TRUE(written);
    int peak = 0;
    int64_t loud = 0;  // frames above a quarter of the expected peak
    for (int16_t v : written->samples) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
        if (std::abs(static_cast<int>(v)) > 1000) ++loud;
    }
    // A half-scale tone through a bus at half gain: a quarter of full scale, of
    // which a mono sound panned to the centre gives each channel 0.5 to 0.75.
    EXPECT_GT(peak, 8192 * 0.45);
    EXPECT_LT(peak, 8192 * 0.8);
    // About 0.25 s of it, on every output channel.
    double seconds = static_cast<double>(loud) / written->channels / written->sample_rate;
    EXPECT_GT(seconds, 0.08);
    EXPECT_LT(seconds, 0.3);
}

TEST(AudioWaveFile, StreamedMusicIsWrittenWholeThroughLoopsAndALongFrame) {
    const char* out = std::getenv("TORVANE_WAVE_OUT");
    ASSERT_TRUE(out) << "run through ctest (it sets the wave writer's file)";
    std::filesystem::remove(out);
    SoundPtr theme = music_fixture();  // 0.5 s
    ASSERT_TRUE(theme);
    {
        std::unique_ptr<Mixer> mixer = Mixer::open_default();
        ASSERT_STREQ(mixer->backend().name(), "openal");
        std::string root = make_music_assets("wave_music");
        AudioManager audio(*mixer, {root, 5});
        SettingsStore settings;
        settings.set_value("master_volume", 1.0);
        settings.set_value("music_volume", 1.0);
        audio.apply(settings);
        audio.start_music();
        // 1.6 s of frames of about 16 ms, one of them 200 ms long.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(1600);
        for (int frame = 0; Clock::now() < end; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frame == 30 ? 200 : 16));
            audio.process(0.016);
            ASSERT_TRUE(audio.is_music_playing());
        }
    }  // closing the device finishes the file

    SoundPtr written = decode_wav(read_bytes(out));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->channels, 2);
    ASSERT_EQ(written->sample_rate, theme->sample_rate) << "the writer's rate is set in its configuration";
    Sounding music = cut_silence(written->samples);
    // The device's start-up and the end of the file may be silent, nothing between,
    // and the rest is the theme looped, sample for sample.
    EXPECT_EQ(music.gap_frames, 0);
    Match m = compare_looped(music.samples, *theme, 1.0);
    EXPECT_GT(m.frames, static_cast<int64_t>(1.4 * theme->sample_rate));
    EXPECT_LE(m.max_error, 2) << "at output frame " << m.worst_frame << " of " << m.frames;
}

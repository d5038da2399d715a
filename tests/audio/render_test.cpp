// What OpenAL Soft really mixes, rendered into memory by a loopback device: the
// bus gains and mutes reach the samples, pitch resamples, the audio manager's
// music and effects come out of the right buses, and streamed music comes out as
// the very samples of its file, looped without a seam and mended after a long frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/audio_manager.h"
#include "output_checks.h"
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

    // Renders the frames of `frame_sec` each, back to back, calling the per-frame
    // step after each as the app does, and answers the stereo output.
    std::vector<int16_t> run(const std::vector<double>& frame_sec, const std::function<void()>& step) {
        std::vector<int16_t> out;
        for (double sec : frame_sec) {
            std::vector<int16_t> chunk(static_cast<size_t>(std::lround(sec * RATE)) * 2);
            backend->render(chunk.data(), static_cast<int>(chunk.size() / 2));
            out.insert(out.end(), chunk.begin(), chunk.end());
            step();
        }
        return out;
    }
};

// `seconds` of frames at 60 per second.
std::vector<double> frames_60(double seconds) {
    return std::vector<double>(static_cast<size_t>(std::lround(seconds * 60)), 1.0 / 60);
}

// The dither, and the rounding of a gain below 1.
constexpr int SAME_SAMPLE = 3;

}  // namespace

TEST_F(LoopbackFixture, BusGainAndMuteReachTheOutput) {
    SoundPtr tone = load_sound_file(fixture("tone_stereo_44100.ogg"));
    ASSERT_TRUE(tone);
    BusId sfx = mixer->add_bus("SFX");
    PlayerId p = mixer->create_player(sfx);
    mixer->set_sound(p, tone);

    auto level_at = [&](float master_db, float sfx_db, bool mute) {
        mixer->set_bus_volume_db(Mixer::MASTER_BUS, master_db);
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
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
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
    run(frames_60(0.5), [&] { audio.process(1.0 / 60); });
    EXPECT_GT(render(*backend, 0.05).peak, 4000);

    // Gain changes and stops fade over a few milliseconds.
    apply("music_enabled", false);
    render(*backend, 0.01);
    EXPECT_LE(render(*backend, 0.05).peak, SILENCE);
    apply("sfx_enabled", false);
    audio.play("check");
    EXPECT_LE(render(*backend, 0.05).peak, SILENCE);
}

// The theme as the manager streams it: the same samples as the whole file decoded,
// over and over, at the music bus's gain (the music fixture shows any seam).
TEST_F(LoopbackFixture, StreamedMusicIsTheFileLoopedWithoutASeam) {
    SoundPtr theme = music_fixture();
    ASSERT_TRUE(theme);
    std::string root = make_music_assets("stream");
    AudioManager audio(*mixer, {root, 3});
    SettingsStore settings;
    settings.set_value("master_volume", 1.0);
    settings.set_value("music_volume", 1.0);
    audio.apply(settings);
    audio.start_music();

    // Frames of uneven lengths, one of them a 250 ms hitch, over 2.6 s (five joins).
    std::vector<double> frames = frames_60(1.0);
    frames.push_back(0.25);
    for (double sec : {0.007, 0.033, 0.021}) frames.insert(frames.end(), 10, sec);
    for (double sec : frames_60(0.74)) frames.push_back(sec);
    Sounding out = cut_silence(run(frames, [&] { audio.process(1.0 / 60); }));
    // Only the device's start-up delay is silent, never a stretch later on.
    EXPECT_LT(out.cut_frames, RATE / 100);
    EXPECT_EQ(out.gap_frames, 0);
    Match m = compare_looped(out.samples, *theme, 1.0);
    EXPECT_GT(m.frames, static_cast<int64_t>(2.5 * RATE));
    EXPECT_LE(m.max_error, SAME_SAMPLE)
        << "at output frame " << m.worst_frame << ", " << m.worst_frame % theme->frames << " into the theme";
    EXPECT_TRUE(audio.is_music_playing());
    EXPECT_LE(audio.music_bytes(), size_t{100} << 10);
}

// Volumes and the switch reach a stream as they reach a sound; stopping drops what
// was queued, and a restart plays the theme from its first frame again.
TEST_F(LoopbackFixture, StreamedMusicFollowsVolumeSwitchAndRestart) {
    SoundPtr theme = music_fixture();
    ASSERT_TRUE(theme);
    std::string root = make_music_assets("stream_volume");
    AudioManager audio(*mixer, {root, 3});
    SettingsStore settings;
    auto apply = [&](const char* key, Dict value) {
        settings.set_value(key, std::move(value));
        audio.apply(settings);
    };
    auto step = [&] { audio.process(1.0 / 60); };
    apply("master_volume", 1.0);
    audio.start_music();
    struct Case {
        double master, music;
    };
    for (Case c : {Case{1.0, 1.0}, Case{1.0, 0.5}, Case{0.5, 0.5}, Case{0.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.master << " x " << c.music);
        apply("master_volume", c.master);
        apply("music_volume", c.music);
        run(frames_60(0.05), step);  // past the gain's fade
        double full = 0.0, now = 0.0;
        std::vector<int16_t> out = run(frames_60(0.5), step);
        for (size_t i = 0; i < out.size(); ++i) now += std::abs(out[i]);
        for (int16_t v : theme->samples) full += std::abs(v);
        // 0.5 s of output against the whole 0.5 s theme.
        EXPECT_NEAR(now / full, std::max(c.master * c.music, 0.0001), 0.01);
    }

    apply("master_volume", 1.0);
    apply("music_volume", 1.0);
    apply("music_enabled", false);
    run(frames_60(0.02), step);
    EXPECT_LE(cut_silence(run(frames_60(1.0), step)).samples.size(), 2u * RATE / 100);
    EXPECT_FALSE(audio.is_music_playing());

    apply("music_enabled", true);
    std::vector<int16_t> restarted = run(frames_60(1.2), step);
    Sounding out = cut_silence(restarted);
    EXPECT_LT(out.cut_frames, RATE / 100);
    EXPECT_EQ(out.gap_frames, 0);
    Match m = compare_looped(out.samples, *theme, 1.0);
    EXPECT_LE(m.max_error, SAME_SAMPLE) << "at output frame " << m.worst_frame;
}

// A frame far longer than the queue: the voice runs dry and falls silent, the music
// still counts as playing (so apply() does not restart it), and the next step goes
// on from where the stream had got to, skipping nothing.
TEST_F(LoopbackFixture, StreamRecoversAfterAFrameLongerThanItsQueue) {
    SoundPtr theme = music_fixture();
    ASSERT_TRUE(theme);
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    mixer->set_stream(p, open_sound_stream(fixture(MUSIC_FIXTURE)));
    mixer->set_loop(p, true);
    mixer->play(p);
    auto step = [&] { mixer->update(); };

    std::vector<double> frames = frames_60(0.3);
    frames.push_back(1.5);  // the hitch
    for (double sec : frames_60(1.0)) frames.push_back(sec);
    std::vector<int16_t> raw;
    for (double sec : frames) {
        std::vector<int16_t> chunk = run({sec}, [] {});
        raw.insert(raw.end(), chunk.begin(), chunk.end());
        EXPECT_TRUE(mixer->is_playing(p));
        step();
    }
    Sounding out = cut_silence(raw);
    // Silent for the hitch less the queue it had (at least three blocks).
    const double silent_sec = static_cast<double>(out.gap_frames) / RATE;
    EXPECT_GT(silent_sec, 1.5 - Mixer::STREAM_BLOCKS * Mixer::STREAM_BLOCK_SEC - 0.05);
    EXPECT_LT(silent_sec, 1.5 - (Mixer::STREAM_BLOCKS - 1) * Mixer::STREAM_BLOCK_SEC + 0.05);
    Match m = compare_looped(out.samples, *theme, 1.0);
    EXPECT_GT(m.frames, static_cast<int64_t>(1.6 * RATE));
    EXPECT_LE(m.max_error, SAME_SAMPLE) << "at output frame " << m.worst_frame;
}

// The game's own theme, streamed for longer than it lasts: the same samples as the
// file decoded whole, through the loop join and back into the start.
TEST_F(LoopbackFixture, GameThemeStreamsSampleForSampleAcrossItsLoop) {
    const std::string file = std::string(TORVANE_SOURCE_DIR) + "/assets/audio/music_theme.ogg";
    SoundPtr theme = load_sound_file(file);
    if (!theme) GTEST_SKIP() << "no " << file;
    ASSERT_EQ(theme->channels, 2);
    ASSERT_EQ(theme->sample_rate, RATE);
    PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
    mixer->set_stream(p, open_sound_stream(file));
    mixer->set_loop(p, true);
    mixer->play(p);
    Sounding out = cut_silence(run(frames_60(theme->duration_sec() + 1.0), [&] { mixer->update(); }));
    EXPECT_EQ(out.gap_frames, 0);
    Match m = compare_looped(out.samples, *theme, 1.0);
    EXPECT_GT(m.frames, theme->frames + RATE / 2);
    EXPECT_LE(m.max_error, SAME_SAMPLE) << "at output frame " << m.worst_frame;
}

// The device's side of a stream that runs dry: blocks play back to back in the order
// queued, and a voice that ran dry right after its queue was last read (the race
// with a real device's mixing thread) starts again with the blocks queued since,
// without playing the one it had kept again.
TEST_F(LoopbackFixture, AStreamedVoicePlaysItsBlocksInOrderAndNoneTwice) {
    const int voice = backend->create_voice();
    backend->set_stream(voice, 2, RATE);
    const int frames = RATE / 20;  // 50 ms stereo blocks of one level each
    auto block = [&](int16_t level) { return std::vector<int16_t>(static_cast<size_t>(frames) * 2, level); };
    // The level of the output's left channel over `ms` ms, past OpenAL's start-up.
    auto level_after = [&](double ms) {
        std::vector<int16_t> out(static_cast<size_t>(ms * RATE / 1000) * 2);
        backend->render(out.data(), static_cast<int>(out.size() / 2));
        return out[out.size() - 2];
    };
    const std::vector<int16_t> a = block(4000), b = block(8000), c = block(12000);
    ASSERT_TRUE(backend->queue_block(voice, a));
    ASSERT_TRUE(backend->queue_block(voice, b));
    backend->start(voice);
    EXPECT_NEAR(level_after(25), 4000, 200);
    EXPECT_NEAR(level_after(50), 8000, 200);  // 75 ms in: the second block
    EXPECT_EQ(backend->queued_blocks(voice), 1);
    // Now it runs dry, after its queue was read; a block is queued and it starts.
    EXPECT_LE(std::abs(level_after(100)), SILENCE);
    EXPECT_FALSE(backend->is_playing(voice));
    ASSERT_TRUE(backend->queue_block(voice, c));
    backend->start(voice);
    EXPECT_TRUE(backend->is_playing(voice));
    EXPECT_NEAR(level_after(25), 12000, 200);
    EXPECT_LE(std::abs(level_after(75)), SILENCE);
    EXPECT_EQ(backend->queued_blocks(voice), 0);
    // Stopped, the queue is gone: starting plays nothing.
    ASSERT_TRUE(backend->queue_block(voice, a));
    backend->stop(voice);
    backend->start(voice);
    EXPECT_FALSE(backend->is_playing(voice));
    EXPECT_FALSE(backend->queue_block(voice, std::vector<int16_t>{}));
}

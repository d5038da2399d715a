// The mixer model on the silent backend: bus layout, volume and mute math along a
// bus's route, player state (play, stop, pitch, loop) on an exact clock, and stream
// players: a full queue after every step, loops, ends, long frames and streams that
// fail.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/audio/silent_backend.h"
#include "support/test_clock.h"

namespace {

// A 0.1 s mono sound.
SoundPtr tenth_second() {
    auto s = std::make_shared<Sound>();
    s->sample_rate = 10000;
    s->frames = 1000;
    s->samples.assign(1000, 100);
    return s;
}

// A mono 10 kHz stream of `pass_frames` frames a pass, of which only the first
// `good_passes` decode (-1: all), whose rewind can be made to fail. Counts the reads
// and the frames read in `counts`, which outlives the stream.
struct TestStream : SoundStream {
    struct Counts {
        int reads = 0;
        int64_t frames = 0;
    };
    int64_t pass_frames;
    int good_passes;
    bool rewind_fails;
    std::shared_ptr<Counts> counts;
    int64_t at = 0;
    int pass = 0;

    TestStream(int64_t frames, int good = -1, bool no_rewind = false,
               std::shared_ptr<Counts> c = std::make_shared<Counts>())
        : pass_frames(frames), good_passes(good), rewind_fails(no_rewind), counts(std::move(c)) {}
    Sound::Format format() const override { return Sound::Format::WAV; }
    int channels() const override { return 1; }
    int sample_rate() const override { return 10000; }
    int read(int16_t* out, int frames) override {
        ++counts->reads;
        if (good_passes >= 0 && pass >= good_passes) return 0;
        int n = static_cast<int>(std::min<int64_t>(frames, pass_frames - at));
        for (int i = 0; i < n; ++i) out[i] = 100;
        at += n;
        counts->frames += n;
        return n;
    }
    bool rewind() override {
        if (rewind_fails) return false;
        at = 0;
        ++pass;
        return true;
    }
};

struct MixerFixture : testing::Test {
    TestClock clock;
    SilentBackend* backend = nullptr;  // owned by mixer
    std::unique_ptr<Mixer> mixer;

    void SetUp() override {
        auto b = std::make_unique<SilentBackend>(clock.fn());
        backend = b.get();
        mixer = std::make_unique<Mixer>(std::move(b));
    }
    // Players and voices share numbers here.
    float voice_gain(PlayerId player) { return backend->gain(player.index); }
    int queued(PlayerId player) { return backend->queued_blocks(player.index); }
    bool voice_playing(PlayerId player) { return backend->is_playing(player.index); }

    // A player on "Master" with the stream, started.
    PlayerId play_stream(std::unique_ptr<SoundStream> stream, bool loop) {
        PlayerId p = mixer->create_player(Mixer::MASTER_BUS);
        mixer->set_stream(p, std::move(stream));
        mixer->set_loop(p, loop);
        mixer->play(p);
        return p;
    }
    // Frames of `frame_ms`, each followed by the per-frame step.
    void run_ms(double ms, double frame_ms = 10) {
        for (double t = 0; t < ms - 1e-9; t += frame_ms) {
            clock.advance_ms(frame_ms);
            mixer->update();
        }
    }
};

}  // namespace

TEST_F(MixerFixture, MasterComesFirstAndNewBusesRouteIntoIt) {
    ASSERT_EQ(mixer->bus_count(), 1);
    EXPECT_EQ(mixer->bus_name(Mixer::MASTER_BUS), "Master");
    EXPECT_EQ(mixer->bus_send(Mixer::MASTER_BUS), BusId{});
    BusId music = mixer->add_bus("Music");
    BusId sfx = mixer->add_bus("SFX");
    EXPECT_EQ(music, BusId{1});
    EXPECT_EQ(sfx, BusId{2});
    EXPECT_EQ(mixer->bus_send(music), Mixer::MASTER_BUS);
    EXPECT_EQ(mixer->bus_index("SFX"), sfx);
    EXPECT_EQ(mixer->bus_index("sfx"), BusId{});

    // A bus that exists keeps its setup and its place.
    mixer->set_bus_volume_db(sfx, -3.0f);
    mixer->set_bus_mute(sfx, true);
    EXPECT_EQ(mixer->add_bus("SFX"), sfx);
    EXPECT_EQ(mixer->bus_count(), 3);
    EXPECT_FLOAT_EQ(mixer->bus_volume_db(sfx), -3.0f);
    EXPECT_TRUE(mixer->is_bus_mute(sfx));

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
    const Case cases[] = {
        {0, 0, 0, false, false, 1.0f, 1.0f},
        {-6.0206f, 0, 0, false, false, 0.5f, 0.5f},
        {-6.0206f, -6.0206f, -6.0206f, false, false, 0.125f, 0.5f},
        {-80, 0, 0, false, false, 0.0001f, 0.0001f},  // -80 dB is quiet, not muted
        {0, 0, 0, false, true, 0.0f, 1.0f},           // a muted bus silences what sends into it
        {0, 6.0206f, 0, true, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        mixer->set_bus_volume_db(Mixer::MASTER_BUS, c.master_db);
        mixer->set_bus_volume_db(sfx, c.sfx_db);
        mixer->set_bus_volume_db(ui, c.ui_db);
        mixer->set_bus_mute(Mixer::MASTER_BUS, c.master_mute);
        mixer->set_bus_mute(sfx, c.sfx_mute);
        EXPECT_NEAR(mixer->bus_gain(ui), c.ui_gain, 1e-4);
        EXPECT_NEAR(mixer->bus_gain(music), c.music_gain, 1e-4);
    }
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

    mixer->set_bus_volume_db(sfx, -6.0206f);
    mixer->set_bus_mute(music, true);
    EXPECT_NEAR(voice_gain(effect), 0.25f, 1e-4);
    EXPECT_EQ(voice_gain(theme), 0.0f);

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
    for (Case c : {Case{1.0f, 99, 101}, Case{2.0f, 49, 51}, Case{0.5f, 199, 201}}) {
        SCOPED_TRACE(c.pitch);
        mixer->set_pitch(p, c.pitch);
        mixer->play(p);
        clock.advance_ms(c.still_ms);
        EXPECT_TRUE(mixer->is_playing(p));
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
    clock.advance_ms(80);
    EXPECT_TRUE(mixer->is_playing(p));
    mixer->stop(p);
    EXPECT_FALSE(mixer->is_playing(p));

    mixer->play(p);
    mixer->set_sound(p, tenth_second());
    EXPECT_FALSE(mixer->is_playing(p));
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
    for (Case c : {Case{1.04f, 1.04f}, Case{0.0f, Mixer::MIN_PITCH}, Case{-3.0f, Mixer::MIN_PITCH},
                   Case{1000.0f, Mixer::MAX_PITCH}, Case{NAN, 1.0f}}) {
        mixer->set_pitch(p, c.asked);
        EXPECT_FLOAT_EQ(mixer->pitch(p), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(backend->pitch(p.index), c.kept) << c.asked;
    }
}

TEST_F(MixerFixture, UnknownPlayersAndBusesAreIgnored) {
    mixer->set_bus_volume_db(BusId{5}, -3.0f);
    mixer->set_bus_mute(BusId{-1}, true);
    mixer->set_bus_volume_db(Mixer::MASTER_BUS, NAN);
    EXPECT_EQ(mixer->bus_volume_db(Mixer::MASTER_BUS), 0.0f);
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

TEST_F(MixerFixture, StreamKeepsItsQueueFullAndLoops) {
    auto counts = std::make_shared<TestStream::Counts>();
    PlayerId p = play_stream(std::make_unique<TestStream>(2500, -1, false, counts), true);  // 0.25 s
    EXPECT_TRUE(mixer->has_stream(p));
    EXPECT_FALSE(mixer->sound(p));
    EXPECT_EQ(queued(p), Mixer::STREAM_BLOCKS);  // decoded at once by play()
    EXPECT_TRUE(mixer->is_playing(p));
    for (int frame = 0; frame < 600; ++frame) {  // 10 s at 60 frames a second
        clock.advance_ms(1000.0 / 60);
        mixer->update();
        ASSERT_EQ(queued(p), Mixer::STREAM_BLOCKS) << frame;
        ASSERT_TRUE(voice_playing(p)) << frame;
    }
    // Decoded no further ahead than the queue: 3 to 4 blocks beyond what was heard.
    const double decoded_sec = static_cast<double>(counts->frames) / 10000;
    const double heard_sec = static_cast<double>(*clock.now) * 1e-6;
    EXPECT_GE(decoded_sec, heard_sec + (Mixer::STREAM_BLOCKS - 1) * Mixer::STREAM_BLOCK_SEC);
    EXPECT_LE(decoded_sec, heard_sec + Mixer::STREAM_BLOCKS * Mixer::STREAM_BLOCK_SEC);
    EXPECT_EQ(mixer->stream_buffer_bytes(p), (Mixer::STREAM_BLOCKS + 1) * 1000 * sizeof(int16_t));

    mixer->stop(p);
    EXPECT_FALSE(mixer->is_playing(p));
    EXPECT_EQ(queued(p), 0);
    run_ms(100);
    EXPECT_FALSE(voice_playing(p));  // a stopped stream is not topped up
}

TEST_F(MixerFixture, StreamWithoutLoopEndsAfterItsLength) {
    // Shorter than a block, a few blocks, longer than the whole queue.
    for (int64_t frames : {500, 2500, 7300}) {
        SCOPED_TRACE(frames);
        PlayerId p = play_stream(std::make_unique<TestStream>(frames), false);
        const double ms = static_cast<double>(frames) / 10;
        run_ms(ms - 10);
        EXPECT_TRUE(mixer->is_playing(p));
        run_ms(20);
        EXPECT_FALSE(mixer->is_playing(p));
        mixer->play(p);  // again from its start
        run_ms(ms - 10);
        EXPECT_TRUE(mixer->is_playing(p));
        run_ms(20);
        EXPECT_FALSE(mixer->is_playing(p));
    }
}

TEST_F(MixerFixture, LongFramesRunAStreamDryOnlyPastItsQueue) {
    PlayerId p = play_stream(std::make_unique<TestStream>(2500), true);
    run_ms(100);
    // After any step at least STREAM_BLOCKS - 1 blocks are left to play.
    clock.advance_ms((Mixer::STREAM_BLOCKS - 1) * Mixer::STREAM_BLOCK_SEC * 1000 - 5);
    EXPECT_TRUE(voice_playing(p));
    mixer->update();
    EXPECT_EQ(queued(p), Mixer::STREAM_BLOCKS);

    // A frame of 2 s: dry, yet still playing as far as the app is concerned...
    clock.advance_ms(2000);
    EXPECT_FALSE(voice_playing(p));
    EXPECT_TRUE(mixer->is_playing(p));
    // ...and the next step starts the voice again on a full queue.
    mixer->update();
    EXPECT_TRUE(voice_playing(p));
    EXPECT_EQ(queued(p), Mixer::STREAM_BLOCKS);
    run_ms(1000);
    EXPECT_TRUE(voice_playing(p));
}

// Streams that end early or fail: nothing hangs, and a loop plays what decodes.
TEST_F(MixerFixture, FailingStreamsEndOrLoopWhatTheyHave) {
    struct Case {
        const char* what;
        int64_t pass_frames;
        int good_passes;
        bool rewind_fails;
        bool plays_after_2s;
    };
    const Case cases[] = {
        {"nothing decodes", 2500, 0, false, false},
        {"one pass, then the stream cannot start again", 2500, -1, true, false},
        {"one pass, then every pass is empty", 2500, 1, false, false},
        {"a very short loop", 3, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto counts = std::make_shared<TestStream::Counts>();
        PlayerId p = play_stream(
            std::make_unique<TestStream>(c.pass_frames, c.good_passes, c.rewind_fails, counts), true);
        const int reads = counts->reads;
        run_ms(2000);
        EXPECT_EQ(mixer->is_playing(p), c.plays_after_2s);
        // 200 steps, each reading a bounded amount however short the pass.
        EXPECT_LE(counts->reads - reads, 200 * Mixer::STREAM_BLOCKS * 17);
        mixer->stop(p);
    }
}

TEST_F(MixerFixture, ASoundAfterAStreamPlaysAsASoundAgain) {
    PlayerId p = play_stream(std::make_unique<TestStream>(2500), true);
    mixer->set_sound(p, tenth_second());
    EXPECT_FALSE(mixer->has_stream(p));
    EXPECT_FALSE(mixer->is_playing(p));
    mixer->play(p);
    clock.advance_ms(1000);
    EXPECT_TRUE(mixer->is_playing(p));  // the loop flag reached the voice again
    mixer->set_loop(p, false);
    clock.advance_ms(100);
    EXPECT_FALSE(mixer->is_playing(p));

    mixer->set_stream(p, nullptr);
    mixer->play(p);
    EXPECT_FALSE(mixer->is_playing(p));
}

// ---- The system's device: one plain line without one, nothing with one ----
#ifndef __EMSCRIPTEN__
namespace {
// What Mixer::open_default prints on stderr in a fresh child process (OpenAL reads
// its configuration once per process) with `env` set.
std::string open_default_stderr(const std::vector<std::pair<std::string, std::string>>& env) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        unsetenv("ALSOFT_LOGLEVEL");
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        { auto mixer = Mixer::open_default(); }
        std::fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}
}  // namespace

TEST(MixerDevice, WithoutASoundDeviceOneLineSaysItPlaysSilentlyAndWithOneNothingIsPrinted) {
    // An ALSA without a single card, on any machine: the configuration is empty.
    const std::string empty = (std::filesystem::temp_directory_path() /
                               ("torvane-empty-alsa-" + std::to_string(getpid()) + ".conf"))
                                  .string();
    std::ofstream(empty).put('\n');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"ALSA without a card",
         {{"ALSOFT_DRIVERS", "alsa"}, {"ALSA_CONFIG_PATH", empty}},
         "no sound device: playing silently\n"},
        {"no driver that opens", {{"ALSOFT_DRIVERS", "wave"}}, "no sound device: playing silently\n"},
        {"a device (null output)", {{"ALSOFT_DRIVERS", "null"}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(open_default_stderr(c.env), c.printed) << c.what;
    std::filesystem::remove(empty);
}
#endif

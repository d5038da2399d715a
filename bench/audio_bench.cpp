// Audio costs with the game's own sound files (assets/audio): starting an effect
// through AudioManager::play, which must not decode, against the decoding it would
// otherwise cost; the manager's start, which decodes the effects and only opens the
// music's stream; the per-frame step that keeps the music streaming; and the bytes
// of PCM the effects and the music hold.
// Run: ALSOFT_DRIVERS=null build/<dir>/bench/audio_bench
// Targets: start under 30 ms, music PCM under 2 MiB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "persist/settings_store.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"

namespace {

const std::string ASSETS = std::string(TORVANE_SOURCE_DIR) + "/assets";
const std::string AUDIO_DIR = ASSETS + "/audio";
constexpr int RATE = 44100;

std::unique_ptr<AudioBackend> make_backend(int kind) {
    switch (kind) {
        case 1:
            return OpenAlBackend::open_loopback(RATE);
        case 2:
            return OpenAlBackend::open_default();
        default:
            return std::make_unique<SilentBackend>();
    }
}

const char* KIND_NAMES[] = {"silent", "openal-loopback", "openal-device"};

// Bytes allocated on the heap now (OpenAL Soft keeps its buffers there too).
double heap_kib() {
    return static_cast<double>(mallinfo2().uordblks) / 1024.0;
}

// play("move") over and over: the first six find idle players, the rest take over
// the first one, which is the longest path (scan, stop, rebind, restart).
void BM_PlayEffect(benchmark::State& state) {
    std::unique_ptr<AudioBackend> backend = make_backend(static_cast<int>(state.range(0)));
    if (!backend) {
        state.SkipWithError("backend unavailable");
        return;
    }
    Mixer mixer(std::move(backend));
    AudioManager audio(mixer, {ASSETS, 1});
    if (!audio.has_sound("move")) {
        state.SkipWithError("assets/audio/move.* missing");
        return;
    }
    for (auto _ : state) audio.play("move");
    state.SetLabel(KIND_NAMES[state.range(0)]);
}
BENCHMARK(BM_PlayEffect)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What play() would cost if it decoded: loading one effect file.
void BM_DecodeEffect(benchmark::State& state) {
    const std::string path = AUDIO_DIR + "/move.ogg";
    for (auto _ : state) benchmark::DoNotOptimize(load_sound_file(path));
}
BENCHMARK(BM_DecodeEffect)->Unit(benchmark::kMicrosecond);

// What a start that decoded the whole theme would spend on it, and hold.
void BM_DecodeWholeTheme(benchmark::State& state) {
    const std::string path = AUDIO_DIR + "/music_theme.ogg";
    size_t bytes = 0;
    for (auto _ : state) {
        SoundPtr theme = load_sound_file(path);
        bytes = theme ? theme->byte_size() : 0;
    }
    state.counters["PCM_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_DecodeWholeTheme)->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up: the mixer made on the backend (not timed), then the manager with every
// effect decoded and uploaded and the music's stream opened (timed). Also the
// PCM held by the effects and at most by the music, and what the heap grew by over
// the start and the first two seconds of music (the effects' PCM on the device, the
// compressed theme, its decoder, its queue).
void BM_StartManager(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    size_t effects = 0, music = 0, sounds = 0;
    double heap_growth = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<AudioBackend> backend = make_backend(kind);
        if (!backend) {
            state.SkipWithError("backend unavailable");
            return;
        }
        Mixer mixer(std::move(backend));
        const double heap_before = heap_kib();
        state.ResumeTiming();

        AudioManager audio(mixer, {ASSETS, 1});

        state.PauseTiming();
        effects = audio.effects_bytes();
        music = audio.music_bytes();
        sounds = 0;
        for (std::string_view name : AudioManager::SFX) sounds += audio.has_sound(name);
        audio.start_music();
        std::vector<int16_t> frame(RATE / 60 * 2);
        auto* loopback = dynamic_cast<OpenAlBackend*>(&mixer.backend());
        for (int i = 0; i < 120; ++i) {
            if (loopback) loopback->render(frame.data(), RATE / 60);
            audio.process(1.0 / 60);
        }
        heap_growth = heap_kib() - heap_before;
        state.ResumeTiming();
    }
    state.counters["effects"] = static_cast<double>(sounds);
    state.counters["effects_KiB"] = static_cast<double>(effects) / 1024.0;
    state.counters["music_KiB"] = static_cast<double>(music) / 1024.0;
    state.counters["heap_KiB"] = heap_growth;
    state.SetLabel(KIND_NAMES[kind]);
}
BENCHMARK(BM_StartManager)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The per-frame step with the music playing, on a loopback device that mixes 1/60 s
// between two steps (not timed). Most steps find the queue full; every sixth or so
// decodes one 100 ms block.
void BM_MusicStep(benchmark::State& state) {
    auto backend = OpenAlBackend::open_loopback(RATE);
    if (!backend) {
        state.SkipWithError("no loopback device");
        return;
    }
    OpenAlBackend* device = backend.get();
    Mixer mixer(std::move(backend));
    AudioManager audio(mixer, {ASSETS, 1});
    if (!audio.has_music()) {
        state.SkipWithError("assets/audio/music_theme.* missing");
        return;
    }
    audio.start_music();
    std::vector<int16_t> frame(RATE / 60 * 2);
    std::vector<double> steps;
    for (auto _ : state) {
        device->render(frame.data(), RATE / 60);
        auto t0 = std::chrono::steady_clock::now();
        audio.process(1.0 / 60);
        double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps.push_back(sec);
        state.SetIterationTime(sec);
    }
    std::sort(steps.begin(), steps.end());
    // The steps that decode a block are about one in six: their typical cost is
    // near the 90th percentile; the slowest may include the machine's own hiccups.
    state.counters["p90_us"] = steps[steps.size() * 9 / 10] * 1e6;
    state.counters["p99_us"] = steps[steps.size() * 99 / 100] * 1e6;
    state.counters["slowest_us"] = steps.back() * 1e6;
    state.counters["playing"] = audio.is_music_playing();
}
BENCHMARK(BM_MusicStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();

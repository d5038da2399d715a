// Audio costs with the game's own sound files (assets/audio): starting an effect
// through AudioManager::play, which must not decode, against the decoding it would
// otherwise cost; and the bytes of PCM the decoded sounds hold.
// Run: ALSOFT_DRIVERS=null build/<dir>/bench/audio_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/audio_manager.h"
#include "platform/openal_backend.h"
#include "platform/silent_backend.h"

namespace {

const std::string AUDIO_DIR = std::string(TORVANE_SOURCE_DIR) + "/assets/audio";

std::unique_ptr<AudioBackend> make_backend(int kind) {
    switch (kind) {
        case 1:
            return OpenAlBackend::open_loopback(44100);
        case 2:
            return OpenAlBackend::open_default();
        default:
            return std::make_unique<SilentBackend>();
    }
}

const char* KIND_NAMES[] = {"silent", "openal-loopback", "openal-device"};

// play("move") over and over: the first six find idle players, the rest take over
// the first one, which is the longest path (scan, stop, rebind, restart).
void BM_PlayEffect(benchmark::State& state) {
    std::unique_ptr<AudioBackend> backend = make_backend(static_cast<int>(state.range(0)));
    if (!backend) {
        state.SkipWithError("backend unavailable");
        return;
    }
    Mixer mixer(std::move(backend));
    AudioManager audio(mixer, {std::string(TORVANE_SOURCE_DIR) + "/assets", 1});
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

// Start-up: the whole manager with every effect and the music decoded and uploaded.
void BM_StartManager(benchmark::State& state) {
    size_t effects = 0, music = 0, sounds = 0;
    for (auto _ : state) {
        Mixer mixer(std::make_unique<SilentBackend>());
        AudioManager audio(mixer, {std::string(TORVANE_SOURCE_DIR) + "/assets", 1});
        effects = audio.effects_bytes();
        music = audio.music_bytes();
        sounds = 0;
        for (std::string_view name : AudioManager::SFX) sounds += audio.has_sound(name);
    }
    state.counters["effects"] = static_cast<double>(sounds);
    state.counters["effects_KiB"] = static_cast<double>(effects) / 1024.0;
    state.counters["music_KiB"] = static_cast<double>(music) / 1024.0;
}
BENCHMARK(BM_StartManager)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

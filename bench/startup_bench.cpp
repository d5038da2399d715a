// The app's own part of starting, as the program runs it: App (settings and
// statistics), the root node (board scene, session, theme, menu) and the menu's
// first frame (scene process, layout, draw list), headless so that no GL context
// or driver is counted; then what the program does right after that first frame,
// the sound system (on the null OpenAL device with ALSOFT_DRIVERS=null). The first run is cold (fonts,
// images, sounds and piece meshes are loaded then); later runs reuse the process's caches, as a second window
// would. Then the main menu's frame: layout + draw list.
//   ALSOFT_DRIVERS=null build/.../bench/startup_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/app_audio.h"
#include "main/main.h"
#include "platform/window/headless_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A new data directory of the run's own; "" when it can't be made (never the
// temporary directory itself: the benchmark removes its data directory afterwards).
std::string temp_dir() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (tmp / "torvane-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// One start from nothing to the menu's first frame; counters per phase in ms.
void BM_StartToFirstMenuFrame(benchmark::State& state) {
    const std::string dir = temp_dir();
    if (dir.empty()) {
        state.SkipWithError("can't make a temporary data directory");
        return;
    }
    for (auto _ : state) {
        HeadlessWindow window(1280, 720);
        const auto t0 = Clock::now();
        App::set_make_audio(false);
        auto app = std::make_unique<App>();
        app->start({"--data-dir=" + dir});
        const auto t1 = Clock::now();
        auto main = std::make_unique<Main>(window);
        const auto t2 = Clock::now();
        main->frame(1.0 / 60.0);
        const auto t3 = Clock::now();
        app->set_audio(make_audio_manager());
        const auto t4 = Clock::now();
        state.counters["app_ms"] = ms(t0, t1);
        state.counters["main_ms"] = ms(t1, t2);
        state.counters["frame_ms"] = ms(t2, t3);
        state.counters["to_first_frame_ms"] = ms(t0, t3);
        state.counters["audio_after_ms"] = ms(t3, t4);
        state.PauseTiming();
        main.reset();
        app.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartToFirstMenuFrame)->Name("start_cold")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstMenuFrame)->Name("start_warm")->Iterations(5)->Unit(benchmark::kMillisecond);

// The main menu's frame once it stands: layout and the draw list.
void BM_MenuFrame(benchmark::State& state) {
    const std::string dir = temp_dir();
    if (dir.empty()) {
        state.SkipWithError("can't make a temporary data directory");
        return;
    }
    HeadlessWindow window(1280, 720);
    App::set_make_audio(false);
    App app;
    app.start({"--data-dir=" + dir});
    Main main(window);
    main.frame(1.0 / 60.0);
    for (auto _ : state) {
        main.draw();
        benchmark::DoNotOptimize(main.canvas());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_MenuFrame)->Name("menu_layout_and_draw_list")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

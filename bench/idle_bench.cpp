// The game left alone: the real window, GL renderer, sound and frame loop at the main
// menu, then on the game screen against the computer while the person is to move
// (nothing is pressed). Prints the process's CPU-seconds per ten seconds of wall time
// for each (all threads, the software rasteriser's too) and the frames drawn per
// second. Target: at most 0.5 CPU-seconds per ten seconds.
//   ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" build/native/bench/idle_bench [SECONDS]
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "core/chess.h"
#include "main/main.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double SETTLE = 3.0;

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Figures {
    double cpu_per_10s = 0.0;
    double drawn_per_s = 0.0;
};

// Runs a frame loop for `seconds` after SETTLE seconds (the screen's first frames and
// fades, which take long with software GL); answers the figures.
Figures measure(Window& window, Main& main, double seconds) {
    AppLoop loop(window);
    loop.on_event = [&](const InputEvent& e) { main.handle_event(e); };
    const auto t0 = Clock::now();
    double cpu0 = 0.0;
    int64_t drawn0 = 0;
    bool settled = false;
    loop.next_due = [&] { return main.next_due(); };
    loop.on_frame = [&](double delta) {
        main.loop_frame(loop, delta);
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!settled && t >= SETTLE) {
            settled = true;
            cpu0 = cpu_seconds();
            drawn0 = loop.frames_drawn();
        }
        if (t >= SETTLE + seconds) loop.quit(0);
    };
    const auto start = Clock::now();
    loop.run();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count() - SETTLE;
    Figures f;
    f.cpu_per_10s = (cpu_seconds() - cpu0) / wall * 10.0;
    f.drawn_per_s = double(loop.frames_drawn() - drawn0) / wall;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: idle_bench [SECONDS]\n");
        return 2;
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("torvane-idle-bench-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(dir);

    WindowConfig config;
    std::unique_ptr<Window> window = open_glfw_window(config);
    if (!window) return 1;
    App app;
    app.start({"--data-dir=" + dir});
    Main main(*window);

    const Figures menu = measure(*window, main, seconds);
    std::printf("idle at the main menu: %.2f CPU-seconds per 10 s, %.1f frames drawn per second\n",
                menu.cpu_per_10s, menu.drawn_per_s);
    std::fflush(stdout);

    main.start_ai_game("medium", Chess::WHITE);
    const Figures game = measure(*window, main, seconds);
    std::printf(
        "idle on the game screen, the person to move: %.2f CPU-seconds per 10 s, %.1f frames drawn "
        "per second\n",
        game.cpu_per_10s, game.drawn_per_s);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

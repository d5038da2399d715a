// The game review's costs. Analysis: a forty-move game (80 plies) analysed at the
// default budget on one core, blocking, in seconds. Frames while analysing: the
// real root node headless (1280 x 720 and 720 x 1280) on the review screen, every
// frame (Main::process with its 5 ms search slice, then Main::draw: layout and the
// draw list) timed until the analysis is complete; p50, p99 and max in ms. The
// Games screen at 1,000 archived games, each 80 plies with its analysis: from the
// menu, showing the screen (the archive read from disk on this first use, the first
// page's rows built) and its first frame, in ms.
//   build/native/bench/review_bench
// Targets: analysis <= 20 s; frame p99 <= 12 ms; the Games screen <= 50 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "main/main.h"
#include "persist/archive_store.h"
#include "platform/window/headless_window.h"
#include "review/game_analyser.h"
#include "ui/review_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME = 1.0 / 60.0;

// Eighty plies of a game between the computer and a stronger engine.
constexpr const char* FORTY_MOVES =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 b1c3 b7b5 a4b3 b5b4 f3g5 b4c3 e1g1 c3b2 b3f7 e8e7 c1b2 f6e4 "
    "b2a3 d7d6 g5e4 e7f7 d2d4 c6d4 c2c3 d4b5 d1f3 f7e8 a3d6 c7d6 e4g3 c8d7 f1e1 a8c8 a2a4 b5c3 a1c1 d8a5 "
    "e1e3 c3a4 g3e2 c8c1 e2c1 a5d2 c1b3 d2b4 e3e4 b4b6 e4c4 a4b2 c4c2 b2d1 b3d2 d7a4 c2c1 d1b2 f3f5 a4d7 "
    "f5e4 b6d4 e4a8 e8e7 d2f3 d4f4 c1e1 b2d3 e1f1 f4c4 a8a7 c4b5 f3g5 h7h6 g5h3 e7f6 f1a1 d7h3 g2h3 d3f4";

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvane-review-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

ChessGame forty_moves() {
    ChessGame g;
    std::istringstream in(FORTY_MOVES);
    for (std::string m; in >> m;) g.play_uci(m);
    g.resign(Chess::WHITE);
    return g;
}

Dict entry_of(const ChessGame& g, const std::string& id, const Dict& analysis) {
    const Dict summary{{"id", id},       {"mode", "ai"},       {"category", "hard"}, {"color", "white"},
                       {"seconds", 900}, {"started_at", 1000}, {"ended_at", 1900},   {"assisted", false}};
    Dict e = ArchiveStore::make_entry(summary, g, "Player", "Computer (Hard)");
    e["eco"] = "C78";
    e["opening"] = "Ruy Lopez: Morphy Defense";
    if (!analysis.is_null()) e["analysis"] = analysis;
    return e;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * q))];
}

void BM_AnalyseFortyMoves(benchmark::State& state) {
    const ChessGame g = forty_moves();
    for (auto _ : state) {
        GameAnalyser a;
        const auto t0 = Clock::now();
        a.start(g);
        a.run_blocking();
        state.counters["seconds"] = ms(t0, Clock::now()) / 1000.0;
        benchmark::DoNotOptimize(a.analysis().sides[0].accuracy);
    }
}
BENCHMARK(BM_AnalyseFortyMoves)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReviewFramesWhileAnalysing(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string dir = temp_dir();
    for (auto _ : state) {
        App::set_make_audio(false);
        App app;
        app.start({"--data-dir=" + dir});
        app.archive().add(entry_of(forty_moves(), "bench", Dict()));
        HeadlessWindow window(w, h, 1.0f);
        Main main(window);
        main.frame(FRAME);
        ReviewScreen::open_next("bench");
        main.show_screen(ScreenKey::REVIEW);
        main.frame(FRAME);
        auto* review = dynamic_cast<ReviewScreen*>(main.screen);
        std::vector<double> frames;
        while (review && !review->analyser().done() && frames.size() < 100000) {
            const auto t0 = Clock::now();
            main.process(FRAME);
            main.draw();
            frames.push_back(ms(t0, Clock::now()));
        }
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["p50_ms"] = percentile(frames, 0.50);
        state.counters["p99_ms"] = percentile(frames, 0.99);
        state.counters["max_ms"] = percentile(frames, 1.0);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReviewFramesWhileAnalysing)
    ->Args({1280, 720})
    ->Args({720, 1280})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_GamesScreenAtAThousandGames(benchmark::State& state) {
    const std::string dir = temp_dir();
    {
        // A thousand stored games, each with a full analysis.
        App::set_make_audio(false);
        App app;
        app.start({"--data-dir=" + dir});
        const ChessGame g = forty_moves();
        GameAnalyser a(2000);
        a.start(g);
        a.run_blocking();
        const Dict analysis = a.analysis().to_dict();
        for (int i = 0; i < 1000; ++i)
            app.archive().add(entry_of(g, std::string("g").append(std::to_string(i)), analysis));
        app.archive().save();
    }
    for (auto _ : state) {
        App::set_make_audio(false);
        App app;
        app.start({"--data-dir=" + dir});
        HeadlessWindow window(720, 1280, 1.0f);
        Main main(window);
        main.frame(FRAME);
        const auto t0 = Clock::now();
        main.show_screen(ScreenKey::GAMES);
        main.frame(FRAME);
        state.counters["open_ms"] = ms(t0, Clock::now());
        state.counters["games"] = static_cast<double>(app.archive().size());
        state.counters["file_kb"] =
            static_cast<double>(std::filesystem::file_size(dir + "/" + ArchiveStore::DOC_NAME)) / 1024.0;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GamesScreenAtAThousandGames)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

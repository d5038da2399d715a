// One publication of the page bridge with 500 stored games and a saved game of 120
// plies on disk, headless through the root node on the main menu: the state built
// (64 squares projected, the interface walked, the statistics figured, the saved
// game read and replayed) and written as JSON text. Target: under 2 ms.
//   Publication       as the bridge runs it (what can be cached, is)
//   PublicationCold   a new bridge every time: nothing cached
// Counters: the state's size in bytes, buttons listed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/chess.h"
#include "game/game_session.h"
#include "main/main.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/window/headless_window.h"
#include "web_bridge/web_bridge.h"

namespace fs = std::filesystem;

namespace {

struct World {
    std::string root;
    std::unique_ptr<App> app;
    std::unique_ptr<HeadlessWindow> window;
    std::unique_ptr<Main> main;

    World() {
        root = (fs::temp_directory_path() / "torvane_bridge_bench").string();
        fs::remove_all(root);
        App::set_make_audio(false);
        app = std::make_unique<App>();
        app->start({"--data-dir=" + root});
        // 500 finished games over every category and outcome.
        const char* categories[] = {"easy", "medium", "hard", "local"};
        for (int i = 0; i < 500; ++i) {
            const std::string category = categories[i % 4];
            const bool local = category == "local";
            const char* outcomes_ai[] = {"win", "loss", "draw"};
            const char* outcomes_local[] = {"white", "black", "draw"};
            std::string id = "g";  // (GCC 12 warns wrongly about "g" + std::to_string(i))
            id += std::to_string(i);
            Dict g = {{"id", id},
                      {"category", category},
                      {"mode", local ? "local" : "ai"},
                      {"outcome", local ? outcomes_local[i % 3] : outcomes_ai[i % 3]},
                      {"result", "1-0"},
                      {"reason", "checkmate"},
                      {"color", i % 2 ? "white" : "black"},
                      {"moves", 20 + i % 40},
                      {"plies", 40 + i % 80},
                      {"seconds", 120 + i},
                      {"assisted", i % 7 == 0},
                      {"started_at", 1700000000 + i * 1000},
                      {"ended_at", 1700000500 + i * 1000}};
            app->stats.record(g);
        }
        app->stats.save();
        window = std::make_unique<HeadlessWindow>(1280, 720);
        main = std::make_unique<Main>(*window);
        // A saved two-player game of 120 plies of seeded random moves (another seed
        // when one ends the game early).
        GameSession& s = main->session;
        for (uint32_t seed = 1; s.game.moves.size() < 120 || s.game.is_over(); ++seed) {
            s.start_local_game();
            std::mt19937 rng(seed);
            while (s.game.moves.size() < 120 && !s.game.is_over()) {
                std::vector<int32_t> legal = s.game.legal_moves();
                s.submit_human_move(legal[rng() % legal.size()]);
            }
        }
        SavedGame::save(s);
        s.stop();
        main->show_screen(ScreenKey::MENU);
        main->frame(1.0 / 60.0);
    }
    ~World() {
        main.reset();
        window.reset();
        app.reset();
        Storage::set_base_dir("");
        fs::remove_all(root);
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, const std::string& text, const Dict& s) {
    state.counters["state_bytes"] = double(text.size());
    state.counters["buttons"] = double(s["buttons"].size());
    state.counters["stored_games"] = double(s["stats"]["games"].get<int64_t>());
    state.counters["saved_game"] = s["savedGame"].get<bool>() ? 1 : 0;
}

void Publication(benchmark::State& state) {
    World& w = world();
    WebBridge bridge(*w.main);
    std::string text;
    for (auto _ : state) {
        text = bridge.state_script();
        benchmark::DoNotOptimize(text);
    }
    report(state, text, bridge.state());
}
BENCHMARK(Publication)->Unit(benchmark::kMicrosecond);

void PublicationCold(benchmark::State& state) {
    World& w = world();
    std::string text;
    for (auto _ : state) {
        WebBridge bridge(*w.main);
        text = bridge.state_script();
        benchmark::DoNotOptimize(text);
    }
    WebBridge bridge(*w.main);
    report(state, text, bridge.state());
}
BENCHMARK(PublicationCold)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The statistics' part of starting: StatsStore::load of a stats.json holding N
// finished games (each summary as the game session writes it), then the figures
// the statistics screen and the page state ask for ("overall" and "local"), and
// recording one more game. Target: load + figures under 100 ms at 10,000 games.
//   build/native/bench/stats_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "persist/stats_store.h"
#include "persist/storage.h"

namespace {

// A folder with a stats.json of `n` games, made once per size.
std::string folder_with_games(int n) {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvane-stats-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return "";
    Storage::set_base_dir(pattern);
    StatsStore s;
    const char* categories[] = {"easy", "medium", "hard", "local"};
    const char* outcomes[] = {"win", "loss", "draw"};
    for (int i = 0; i < n; ++i) {
        const std::string cat = categories[i % 4];
        s.games.push_back(Dict{{"id", std::to_string(1767000000 + i) + "-" + std::to_string(i * 7919)},
                               {"mode", cat == "local" ? "local" : "ai"},
                               {"category", cat},
                               {"outcome", cat == "local" ? "white" : outcomes[i % 3]},
                               {"reason", "checkmate"},
                               {"color", i % 2 ? "white" : "black"},
                               {"moves", 20 + i % 60},
                               {"seconds", 300 + i % 900},
                               {"assisted", i % 5 == 0},
                               {"ended_at", 1767000000 + i * 600}});
    }
    s.save();
    return pattern;
}

void BM_StatsStart(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string dir = folder_with_games(n);
    for (auto _ : state) {
        StatsStore s;
        s.load();
        benchmark::DoNotOptimize(s.compute("overall"));
        benchmark::DoNotOptimize(s.compute("local"));
    }
    state.counters["games"] = n;
    state.counters["bytes"] = double(std::filesystem::file_size(dir + "/stats.json"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatsStart)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_StatsRecord(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string dir = folder_with_games(n);
    StatsStore s;
    s.load();
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.record(Dict{{"id", "new-" + std::to_string(i++)}, {"category", "easy"}}));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatsRecord)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

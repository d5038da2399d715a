// Benchmarks of ChessSearch. Figures to watch: nodes/s on middlegame positions,
// the longest and the 99th-percentile step(8000) slice (both must stay under
// 10 ms, since the game runs one slice per frame), and the time to depth 7.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ai/search.h"
#include "common/clock.h"
#include "core/position.h"

namespace {

const char* const MIDDLEGAMES[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2P1PN2/PP1NBPPP/R2QK2R w KQ - 0 9",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/3p4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 12",
};

ChessPosition position_of(const char* fen) {
    std::optional<ChessPosition> p = ChessPosition::from_fen(fen);
    return std::move(*p);
}

void BM_FixedDepthNodesPerSecond(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    int64_t total_nodes = 0;
    for (auto _ : state) {
        for (const char* fen : MIDDLEGAMES) {
            auto search = std::make_unique<ChessSearch>();
            search->max_depth = depth;
            search->time_ms = 1000000;
            search->start(position_of(fen));
            search->run_blocking();
            total_nodes += search->nodes;
        }
    }
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
}
// The deeper rows take long enough that the setting up of each search (its tables)
// does not weigh on the rate.
BENCHMARK(BM_FixedDepthNodesPerSecond)->Arg(5)->Arg(6)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// Steps a long search in 8000 us slices and reports the slice lengths.
void BM_StepSliceLength(benchmark::State& state) {
    std::vector<double> slices;
    for (auto _ : state) {
        for (const char* fen : MIDDLEGAMES) {
            auto search = std::make_unique<ChessSearch>();
            search->max_depth = 64;
            search->time_ms = 1500;
            search->start(position_of(fen));
            for (;;) {
                const int64_t t0 = Clock::monotonic_usec();
                const bool finished = search->step(8000);
                slices.push_back(static_cast<double>(Clock::monotonic_usec() - t0) / 1000.0);
                if (finished) break;
            }
        }
    }
    std::sort(slices.begin(), slices.end());
    state.counters["slices"] = static_cast<double>(slices.size());
    state.counters["max_ms"] = slices.back();
    state.counters["p99_ms"] = slices[slices.size() * 99 / 100];
}
BENCHMARK(BM_StepSliceLength)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartPositionToDepth7(benchmark::State& state) {
    int64_t nodes = 0;
    for (auto _ : state) {
        auto search = std::make_unique<ChessSearch>();
        search->max_depth = 7;
        search->time_ms = 1000000;
        search->start(position_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        search->run_blocking();
        nodes = search->nodes;
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_StartPositionToDepth7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

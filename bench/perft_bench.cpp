// Perft node rates: every leaf is made and tested for legality, so the figure
// measures generation, make, attack test and unmake together.
#include <benchmark/benchmark.h>

#include "core/perft.h"

namespace {

// Both sides can still castle here; from the start position castling first becomes possible at ply
// 7, beyond the depths run below.
constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void run_perft(benchmark::State& state, const char* fen, int depth, int64_t expected) {
    // Built once and shared by the iterations, so perft must leave it as it found it; `fen` must
    // be valid.
    ChessPosition pos = *ChessPosition::from_fen(fen);
    int64_t nodes = 0;
    for (auto _ : state) {
        nodes = ChessPerft::perft(pos, depth);
        benchmark::DoNotOptimize(nodes);
    }
    // A wrong count marks the run as an error, so a rate from faulty move generation does not pass
    // for a result.
    if (nodes != expected) state.SkipWithError("wrong node count");
    state.counters["nodes"] = static_cast<double>(nodes);
    // Passes repeat the same tree: two at 4865609 leaves give 9731218 items.
    state.SetItemsProcessed(state.iterations() * nodes);
}

void BM_PerftStart5(benchmark::State& state) {
    run_perft(state, Chess::START_FEN, 5, 4865609);
}
void BM_PerftStart6(benchmark::State& state) {
    run_perft(state, Chess::START_FEN, 6, 119060324);
}
void BM_PerftKiwipete4(benchmark::State& state) {
    run_perft(state, KIWIPETE, 4, 4085603);
}

}  // namespace

BENCHMARK(BM_PerftStart5)->Unit(benchmark::kMillisecond);
// One pass is enough: about 24 times the leaves of depth 5.
BENCHMARK(BM_PerftStart6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PerftKiwipete4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

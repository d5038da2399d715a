#include "review/hint.h"

#include <vector>

#include "ai/search.h"

int32_t Hint::best_move(const ChessGame& game, int64_t nodes) {
    if (game.is_over()) return 0;
    ChessSearch search;
    search.configure(Dict{{"max_depth", 64},
                          {"time_ms", 5000},
                          {"eval_noise", 0},
                          {"positional", 1.0},
                          {"quiescence", true},
                          {"null_move", true},
                          {"pawn_structure", true}});
    search.node_limit = nodes;
    std::vector<int64_t> keys(game.rep_keys.begin(), game.rep_keys.end() - 1);
    search.start(game.pos, keys);
    return search.run_blocking();
}

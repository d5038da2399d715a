/*
 * Returns 0 for a finished game, otherwise the move of a fresh blocking search given all
 * repetition keys but the last.
 */
#include "review/hint.h"

#include <vector>

#include "ai/search.h"
#include "review/game_analyser.h"

int32_t Hint::best_move(const ChessGame& game, int64_t nodes) {
    if (game.is_over()) return 0;
    ChessSearch search;
    GameAnalyser::configure_search(search, nodes);
    std::vector<int64_t> keys(game.rep_keys.begin(), game.rep_keys.end() - 1);
    search.start(game.pos, keys);
    return search.run_blocking();
}

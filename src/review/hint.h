// The move a hint suggests while playing: the best move of a short search at full
// strength, so that it is never a move the review would mark (the search's best is
// within any tolerance of itself, WinModel::HINT_TOLERANCE included).
#pragma once

#include <cstdint>

#include "core/game.h"

class Hint {
public:
    // A few tens of milliseconds on a phone: quick enough to answer a press at once.
    static constexpr int64_t NODES = 60000;

    // The suggested move for the side to move in `game`; 0 when the game is over.
    static int32_t best_move(const ChessGame& game, int64_t nodes = NODES);
};

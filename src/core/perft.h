// Node counting for the move generator: the number of legal move sequences of a
// given length, the standard correctness check for generation, make and unmake.
#pragma once

#include <cstdint>

#include "common/dict.h"
#include "core/position.h"

class ChessPerft {
public:
    // Legal move sequences of exactly `depth` plies (1 for depth 0). Every leaf is
    // made and tested, not counted from the move list. Leaves `pos` as it was.
    static int64_t perft(ChessPosition& pos, int depth);
    // Per legal move, in generation order: UCI text -> perft at depth - 1
    // (depth >= 1).
    static Dict divide(ChessPosition& pos, int depth);
};

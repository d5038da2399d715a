/*
 * Counts the move sequences of a given length by walking the tree of legal moves on one position,
 * which each make_move / unmake_move pair restores.
 */
#include "core/perft.h"

namespace {

int64_t count(ChessPosition& pos, int depth) {
    int32_t moves[ChessPosition::MAX_MOVES];
    const int n = pos.gen_moves(moves);
    int64_t nodes = 0;
    // Stops the recursion, so depth must be at least 1 on entry; perft answers smaller depths
    // itself.
    if (depth == 1) {
        for (int i = 0; i < n; ++i) {
            pos.make_move(moves[i]);
            nodes += !pos.left_in_check();
            pos.unmake_move();
        }
        return nodes;
    }
    for (int i = 0; i < n; ++i) {
        pos.make_move(moves[i]);
        if (!pos.left_in_check()) nodes += count(pos, depth - 1);
        pos.unmake_move();
    }
    return nodes;
}

}  // namespace

int64_t ChessPerft::perft(ChessPosition& pos, int depth) {
    if (depth <= 0) return 1;
    return count(pos, depth);
}

Dict ChessPerft::divide(ChessPosition& pos, int depth) {
    Dict out = Dict::object();
    for (int32_t m : pos.legal_moves()) {
        pos.make_move(m);
        // The root move uses up one ply, so the entries add up to perft(pos, depth) for depth 1 or
        // more.
        out[Chess::move_to_uci(m)] = perft(pos, depth - 1);
        pos.unmake_move();
    }
    return out;
}

// Arbitrary text into set_fen, from_san and move_from_uci. The input is
// "<fen>\n<move text>"; without a readable FEN the move text is tried on the start
// position. Invariants are checked after every step, not just the absence of crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/notation.h"
#include "core/position.h"

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string_view fen_text = input.substr(0, cut);
    const std::string_view move_text = cut == std::string_view::npos ? input : input.substr(cut + 1);

    ChessPosition pos;
    if (pos.set_fen(fen_text)) {
        CHECK(pos.is_consistent());
        // What is written reads back as the same position.
        const auto again = ChessPosition::from_fen(pos.to_fen());
        CHECK(again && again->to_fen() == pos.to_fen() && again->hash == pos.hash);
        // Every legal move (the first 64: boards crowded with queens have hundreds)
        // is made and taken back exactly, and names itself.
        const std::string before = pos.to_fen();
        const int64_t hash = pos.hash;
        std::vector<int32_t> legal = pos.legal_moves();
        if (legal.size() > 64) legal.resize(64);
        for (int32_t m : legal) {
            const std::string san = ChessNotation::to_san(pos, m);
            CHECK(ChessNotation::from_san(pos, san) == m);
            CHECK(pos.move_from_uci(Chess::move_to_uci(m)) == m);
            pos.make_move(m);
            CHECK(pos.is_consistent() && !pos.left_in_check());
            pos.repetition_key();
            pos.unmake_move();
        }
        CHECK(pos.to_fen() == before && pos.hash == hash && pos.ply_count() == 0);
        pos.insufficient_material();
    } else {
        CHECK(pos.king_sq[0] == -1 && pos.hash == 0);
        pos = ChessPosition::start();
    }

    for (int32_t m : {ChessNotation::from_san(pos, move_text), pos.move_from_uci(move_text)}) {
        if (m == 0) continue;
        CHECK(pos.is_legal(m));
        CHECK(ChessNotation::from_san(pos, ChessNotation::to_san(pos, m)) == m);
    }
    return 0;
}

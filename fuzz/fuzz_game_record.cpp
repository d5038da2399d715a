// Arbitrary JSON into ChessGame::from_dict. A record that is accepted must write
// back to a map that reads again as the same game, and export as PGN.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Dict doc = parse_dict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (doc.is_discarded()) return 0;
    std::optional<ChessGame> game = ChessGame::from_dict(doc);
    if (!game) return 0;
    const Dict written = game->to_dict();
    const std::optional<ChessGame> again = ChessGame::from_dict(written);
    if (!again || again->to_dict() != written || again->fen() != game->fen() || again->san != game->san)
        __builtin_trap();
    const std::string pgn = game->to_pgn(doc.value("headers", Dict::object()));
    if (pgn.empty()) __builtin_trap();
    if (!game->is_over()) {
        game->legal_moves();
        game->claim_draw();
        if (game->undo() && game->moves.size() + 1 != again->moves.size()) __builtin_trap();
    }
    return 0;
}

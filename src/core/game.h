// One game of chess as played: the start position, the moves with their SAN and
// captured pieces, the repetition key of every position reached, and the result with
// its reason once the game has ended (automatically, by claim, resignation or
// agreement). Also its stored record map and its PGN export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dict.h"
#include "core/chess.h"
#include "core/position.h"

// Invariants: moves, san and captured have the same length n; rep_keys has n + 1
// entries, the last the key of pos; pos is the start position with all of moves
// made in order. While the game goes on, result and reason are "" and winner is -1.
class ChessGame {
public:
    // ---- Result texts ----
    static constexpr const char* RESULT_NONE = "";
    static constexpr const char* WHITE_WINS = "1-0";
    static constexpr const char* BLACK_WINS = "0-1";
    static constexpr const char* DRAW = "1/2-1/2";

    // ---- Reason keys ----
    static constexpr const char* REASON_CHECKMATE = "checkmate";
    static constexpr const char* REASON_STALEMATE = "stalemate";
    static constexpr const char* REASON_INSUFFICIENT = "insufficient_material";
    static constexpr const char* REASON_FIVEFOLD = "fivefold_repetition";
    static constexpr const char* REASON_SEVENTY_FIVE = "seventy_five_move_rule";
    static constexpr const char* REASON_THREEFOLD = "threefold_repetition";
    static constexpr const char* REASON_FIFTY = "fifty_move_rule";
    static constexpr const char* REASON_RESIGNATION = "resignation";
    static constexpr const char* REASON_AGREEMENT = "agreement";

    // ---- State ----
    std::string start_fen;
    ChessPosition pos;
    std::vector<int32_t> moves;
    std::vector<std::string> san;
    std::vector<int32_t> captured;
    std::vector<int64_t> rep_keys;
    std::string result;
    std::string reason;
    int winner = -1;

    // ---- Set-up ----
    // Callers construct with a valid FEN; an unreadable one falls back to the start
    // position.
    explicit ChessGame(std::string_view fen = Chess::START_FEN);
    // Sets the game up anew; false, with the game untouched, when the FEN does not
    // parse.
    bool reset(std::string_view fen = Chess::START_FEN);

    // ---- Queries ----
    bool is_over() const { return !result.empty(); }
    int side_to_move() const { return pos.side; }
    // The legal moves of pos, empty when the game is over.
    std::vector<int32_t> legal_moves();
    std::string fen() const { return pos.to_fen(); }
    int32_t last_move() const { return moves.empty() ? 0 : moves.back(); }
    std::vector<std::string> uci_moves() const;
    // (moves + 1) / 2: 0 for no move, 1 for one or two, 2 for three.
    int full_move_count() const { return static_cast<int>((moves.size() + 1) / 2); }
    // How often the current position has occurred since the last irreversible move.
    int repetition_count() const;

    // ---- Playing ----
    // Each returns false with nothing changed when refused (game over, 0, illegal,
    // no match).
    bool play(int32_t m);
    bool play_uci(std::string_view text);
    bool play_san(std::string_view text);
    // Takes back the last move and reopens the game if that move ended it.
    bool undo();

    // ---- Ending on request ----
    bool can_claim_threefold() const;
    bool can_claim_fifty() const;
    bool can_claim_draw() const { return can_claim_threefold() || can_claim_fifty(); }
    // Threefold before fifty-move when both apply.
    bool claim_draw();
    bool resign(int color);
    bool agree_draw();

    // ---- Record map and PGN ----
    // {"start_fen", "moves" (UCI texts), "result", "reason", "winner"}.
    Dict to_dict() const;
    // A rebuilt game, or none when the map is not a valid record (nothing partial).
    static std::optional<ChessGame> from_dict(const Dict& map);
    // PGN export: tag pairs (headers override or extend the standard seven), a blank
    // line, the move text wrapped at 80 characters. `notes`, where given, holds per
    // move the text written after it (glyphs, comments); a Black move after a note
    // repeats its number ("12... Nf6").
    std::string to_pgn(const Dict& headers = Dict::object(),
                       const std::vector<std::string>& notes = {}) const;

private:
    void _end(const char* result_text, const char* reason_key, int winner_color);
    void _check_automatic_end();
};

// The game record: playing, taking back, automatic ends, claims, resignation and
// agreement, and the stored record map.
#include "core/game.h"

#include <algorithm>
#include <cmath>

#include "core/notation.h"

ChessGame::ChessGame(std::string_view fen) {
    if (!reset(fen)) reset(Chess::START_FEN);
}

bool ChessGame::reset(std::string_view fen) {
    // Parsed into a local first, so that an unreadable FEN returns before any member has changed.
    std::optional<ChessPosition> p = ChessPosition::from_fen(fen);
    if (!p) return false;
    start_fen = std::string(fen);
    pos = std::move(*p);
    moves.clear();
    san.clear();
    captured.clear();
    // The start position's key opens the list, which keeps it one entry longer than moves and lets
    // a return to the start count as a repetition.
    rep_keys.assign(1, pos.repetition_key());
    result.clear();
    reason.clear();
    winner = -1;
    // A start position can already be final, such as a stalemate FEN. The check sets the end
    // fields but never clears them, so they are cleared before it runs.
    _check_automatic_end();
    return true;
}

std::vector<int32_t> ChessGame::legal_moves() {
    if (is_over()) return {};
    return pos.legal_moves();
}

std::vector<std::string> ChessGame::uci_moves() const {
    std::vector<std::string> out;
    out.reserve(moves.size());
    for (int32_t m : moves) out.push_back(Chess::move_to_uci(m));
    return out;
}

int ChessGame::repetition_count() const {
    if (rep_keys.empty()) return 0;  // only a moved-from record
    const int64_t key = rep_keys.back();
    // No position from before the last capture or pawn move can recur, so the newest halfmove + 1
    // keys suffice. After Nf3 Nf6 Ng1 Ng8 from the usual start, halfmove is 4, the window is 5
    // keys and the count is 2. A FEN may bring a halfmove larger than the record, hence the min.
    const size_t window = std::min(rep_keys.size(), static_cast<size_t>(pos.halfmove) + 1);
    return static_cast<int>(
        std::count(rep_keys.end() - static_cast<std::ptrdiff_t>(window), rep_keys.end(), key));
}

// ---- Playing ----

bool ChessGame::play(int32_t m) {
    if (is_over() || m == 0 || !pos.is_legal(m)) return false;
    // SAN is written from the position before the move, so this must precede make_move; the
    // captured piece and the new key are read after it.
    san.push_back(ChessNotation::to_san(pos, m));
    pos.make_move(m);
    moves.push_back(m);
    captured.push_back(pos.last_captured());
    rep_keys.push_back(pos.repetition_key());
    // Runs after the key is pushed, because repetition_count takes the last key as the current
    // position.
    _check_automatic_end();
    return true;
}

bool ChessGame::play_uci(std::string_view text) {
    if (is_over()) return false;
    const int32_t m = pos.move_from_uci(text);
    return m != 0 && play(m);
}

bool ChessGame::play_san(std::string_view text) {
    if (is_over()) return false;
    const int32_t m = ChessNotation::from_san(pos, text);
    return m != 0 && play(m);
}

bool ChessGame::undo() {
    if (moves.empty()) return false;
    pos.unmake_move();
    moves.pop_back();
    san.pop_back();
    captured.pop_back();
    rep_keys.pop_back();
    // Clears an end on request as well: after a resignation, undo drops both the result and the
    // last move.
    result.clear();
    reason.clear();
    winner = -1;
    _check_automatic_end();
    return true;
}

// ---- Ends ----

void ChessGame::_end(const char* result_text, const char* reason_key, int winner_color) {
    result = result_text;
    reason = reason_key;
    winner = winner_color;
}

// First match wins: mate and stalemate take precedence over the automatic draws.
void ChessGame::_check_automatic_end() {
    if (!pos.has_legal_move()) {
        if (pos.in_check()) {
            // The side to move is the one mated, so the win goes to the other colour.
            _end(pos.side == Chess::WHITE ? BLACK_WINS : WHITE_WINS, REASON_CHECKMATE,
                 Chess::other(pos.side));
        } else {
            _end(DRAW, REASON_STALEMATE, -1);
        }
    } else if (pos.insufficient_material()) {
        _end(DRAW, REASON_INSUFFICIENT, -1);
    } else if (repetition_count() >= 5) {
        _end(DRAW, REASON_FIVEFOLD, -1);
    } else if (pos.halfmove >= 150) {
        // Counted in half-moves: 150 are 75 by each side. A mating 150th still wins, as mate was
        // tested above.
        _end(DRAW, REASON_SEVENTY_FIVE, -1);
    }
}

bool ChessGame::can_claim_threefold() const {
    return !is_over() && repetition_count() >= 3;
}

bool ChessGame::can_claim_fifty() const {
    return !is_over() && pos.halfmove >= 100;
}

bool ChessGame::claim_draw() {
    if (can_claim_threefold()) {
        _end(DRAW, REASON_THREEFOLD, -1);
    } else if (can_claim_fifty()) {
        _end(DRAW, REASON_FIFTY, -1);
    } else {
        return false;
    }
    return true;
}

bool ChessGame::resign(int color) {
    if (is_over() || (color != Chess::WHITE && color != Chess::BLACK)) return false;
    _end(color == Chess::WHITE ? BLACK_WINS : WHITE_WINS, REASON_RESIGNATION, Chess::other(color));
    return true;
}

bool ChessGame::agree_draw() {
    if (is_over()) return false;
    _end(DRAW, REASON_AGREEMENT, -1);
    return true;
}

// ---- Record map ----

Dict ChessGame::to_dict() const {
    // SAN, captured pieces and keys are left out, since from_dict regains them by replaying the
    // moves.
    Dict d = Dict::object();
    d["start_fen"] = start_fen;
    d["moves"] = uci_moves();
    d["result"] = result;
    d["reason"] = reason;
    d["winner"] = winner;
    return d;
}

namespace {

// A text field: `fallback` when missing, none when present but not text.
std::optional<std::string> text_field(const Dict& map, const char* key, const char* fallback) {
    auto it = map.find(key);
    if (it == map.end()) return std::string(fallback);
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<ChessGame> ChessGame::from_dict(const Dict& map) {
    if (!map.is_object()) return std::nullopt;
    const std::optional<std::string> fen = text_field(map, "start_fen", Chess::START_FEN);
    if (!fen) return std::nullopt;
    ChessGame game;
    // reset is called directly because the constructor would replace an unreadable FEN by the
    // start position instead of reporting it.
    if (!game.reset(*fen)) return std::nullopt;

    if (auto it = map.find("moves"); it != map.end()) {
        if (!it->is_array()) return std::nullopt;
        // play_uci refuses once the game is over, so a move listed after checkmate rejects the
        // whole record.
        for (const Dict& m : *it)
            if (!m.is_string() || !game.play_uci(m.get_ref<const std::string&>())) return std::nullopt;
    }

    // A replayed end stands, and a stored result of "" takes nothing from the end
    // fields: only otherwise are they read at all.
    if (game.is_over()) return game;
    const std::optional<std::string> stored_result = text_field(map, "result", "");
    if (!stored_result) return std::nullopt;
    if (stored_result->empty()) return game;
    const std::optional<std::string> stored_reason = text_field(map, "reason", "");
    if (!stored_reason) return std::nullopt;

    // The replay goes on but the record says it ended: only an end on request can
    // explain that.
    const std::string& r = *stored_result;
    const std::string& why = *stored_reason;
    // A stored "checkmate" is refused here, since the replay would have found it.
    const bool on_request = why == REASON_RESIGNATION || why == REASON_AGREEMENT || why == REASON_THREEFOLD ||
                            why == REASON_FIFTY;
    const bool known_result = r == WHITE_WINS || r == BLACK_WINS || r == DRAW;
    if (!on_request || !known_result) return std::nullopt;
    int win = -1;
    if (auto it = map.find("winner"); it != map.end()) {
        if (!it->is_number()) return std::nullopt;
        const double v = it->get<double>();
        // Compared as a double before the cast, so 0.5 is refused rather than cut to 0, while 1
        // and 1.0 both pass.
        if (v != -1.0 && v != 0.0 && v != 1.0) return std::nullopt;
        win = static_cast<int>(v);
    }
    game.result = r;
    game.reason = why;
    game.winner = win;
    return game;
}

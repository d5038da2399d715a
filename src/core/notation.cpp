/*
 * Turns legal moves into SAN and finds the legal move that a typed text means. Both directions
 * share one writer for the text without check marks: writing adds the mark by trying the move on
 * the board, while reading writes out every legal move and compares normalized forms. Nothing is
 * parsed square by square until the last resort, UCI text.
 */
#include "core/notation.h"

namespace {

bool is_san_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_san_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_san_space(s.back())) s.remove_suffix(1);
    return s;
}

// The search resumes behind the inserted text, so a replacement is not scanned again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

std::string ChessNotation::normalize(std::string_view text) {
    std::string s(trim(text));
    // The long form goes first: replacing "0-0" first would turn "0-0-0" into "O-O-0".
    replace_all(s, "0-0-0", "O-O-O");
    replace_all(s, "0-0", "O-O");
    // Marks go before the last letter is examined, so "e8Q+" is seen to end in Q.
    std::erase_if(s, [](char c) { return c == '+' || c == '#' || c == '!' || c == '?'; });
    if (s.size() >= 3 && s.find('=') == std::string::npos) {
        const char last = s.back();
        const bool promo_letter = last == 'Q' || last == 'R' || last == 'B' || last == 'N';
        // "e8Q" becomes "e8=Q". The lower-case file letter in front keeps piece moves out.
        if (promo_letter && s[0] >= 'a' && s[0] <= 'h') s.insert(s.end() - 1, '=');
    }
    return s;
}

std::string ChessNotation::_san_body(const ChessPosition& pos, int32_t m, const int32_t* legal, int n) {
    if (m & Chess::FLAG_CASTLE) return Chess::file_of(Chess::move_to(m)) == 6 ? "O-O" : "O-O-O";
    const int from = Chess::move_from(m);
    const int to = Chess::move_to(m);
    const int piece = pos.board[from];
    std::string s;
    if (Chess::piece_type(piece) == Chess::PAWN) {
        if (Chess::is_capture(m)) {
            s += Chess::FILES[Chess::file_of(from)];
            s += 'x';
        }
        s += Chess::square_name(to);
        const int promo = Chess::move_promo(m);
        if (promo) {
            s += '=';
            s += LETTERS[promo];
        }
        return s;
    }
    s += LETTERS[Chess::piece_type(piece)];
    // Disambiguation among the other legal moves of the same piece kind to `to`.
    bool rivals = false;
    bool same_file = false;
    bool same_rank = false;
    // Because `legal` holds fully legal moves, a pinned piece that cannot move to `to` forces no
    // disambiguation.
    for (int i = 0; i < n; ++i) {
        const int other_from = Chess::move_from(legal[i]);
        if (other_from == from || Chess::move_to(legal[i]) != to || pos.board[other_from] != piece) continue;
        rivals = true;
        same_file |= Chess::file_of(other_from) == Chess::file_of(from);
        same_rank |= Chess::rank_of(other_from) == Chess::rank_of(from);
    }
    if (rivals) {
        // Knights on b1 and f3 give "Nbd2"; rooks on a1 and a5 give "R1a3". With queens on h4, e4
        // and h1, one rival shares the rank and another the file, so "Qh4e1" needs the full
        // square.
        if (!same_file) {
            s += Chess::FILES[Chess::file_of(from)];
        } else if (!same_rank) {
            s += static_cast<char>('1' + Chess::rank_of(from));
        } else {
            s += Chess::square_name(from);
        }
    }
    if (Chess::is_capture(m)) s += 'x';
    s += Chess::square_name(to);
    return s;
}

std::string ChessNotation::to_san(ChessPosition& pos, int32_t m) {
    const std::vector<int32_t> legal = pos.legal_moves();
    std::string s = _san_body(pos, m, legal.data(), static_cast<int>(legal.size()));
    pos.make_move(m);
    // After make_move the side to move is the opponent, so a check without a legal reply is mate.
    if (pos.in_check()) s += pos.has_legal_move() ? "+" : "#";
    pos.unmake_move();
    return s;
}

int32_t ChessNotation::from_san(ChessPosition& pos, std::string_view text) {
    const std::string want = normalize(text);
    if (want.empty()) return 0;
    const std::vector<int32_t> legal = pos.legal_moves();
    const int n = static_cast<int>(legal.size());
    for (int32_t m : legal)
        if (normalize(_san_body(pos, m, legal.data(), n)) == want) return m;

    // More disambiguation than needed: file, rank or full origin square.
    for (int32_t m : legal) {
        const int from = Chess::move_from(m);
        const int type = Chess::piece_type(pos.board[from]);
        // Without the castling test, "Keg1" would match the castling move.
        if (type == Chess::PAWN || (m & Chess::FLAG_CASTLE)) continue;
        std::string tail = Chess::square_name(Chess::move_to(m));
        if (Chess::is_capture(m)) tail.insert(tail.begin(), 'x');
        const std::string parts[3] = {std::string(1, Chess::FILES[Chess::file_of(from)]),
                                      std::string(1, static_cast<char>('1' + Chess::rank_of(from))),
                                      Chess::square_name(from)};
        // With one knight able to reach f3, "Ngf3" fails above but matches here as N + g + f3.
        for (const std::string& part : parts)
            if (want == LETTERS[type] + part + tail) return m;
    }
    // Takes the raw text because normalize would turn "e7e8Q" into "e7e8=Q", too long for UCI.
    return pos.move_from_uci(trim(text));
}

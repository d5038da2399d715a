/*
 * Converts piece codes, squares and moves to text, and square names back to indices, by letter
 * arithmetic and small lookup strings.
 */
#include "core/chess.h"

std::string Chess::piece_char(int piece) {
    // Code 0 also reads as White, so without this exit the upper-casing below would turn the dot
    // into a control character.
    if (piece == 0) return ".";
    char c = PIECE_CHARS[piece_type(piece)];
    if (piece_color(piece) == WHITE) c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
}

std::string Chess::square_name(int sq) {
    std::string s(2, ' ');
    s[0] = FILES[file_of(sq)];
    s[1] = static_cast<char>('1' + rank_of(sq));
    return s;
}

int Chess::parse_square(std::string_view text) {
    if (text.size() != 2) return -1;
    const char f = text[0];
    const char r = text[1];
    if (f < 'a' || f > 'h' || r < '1' || r > '8') return -1;
    // "e4" gives 3 * 8 + 4 = 28.
    return (r - '1') * 8 + (f - 'a');
}

std::string Chess::move_to_uci(int32_t m) {
    std::string s = square_name(move_from(m)) + square_name(move_to(m));
    const int promo = move_promo(m);
    // The promotion letter stays lower case for both colours, as UCI expects.
    if (promo != 0) s += PIECE_CHARS[promo];
    return s;
}

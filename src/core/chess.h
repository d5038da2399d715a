// The shared vocabulary of the chess rules: integer codes for colours, piece types
// and pieces, the square index, the move integer with its bit fields, castling-right
// bits, the start position's FEN, and conversions between these and their text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A class of static members only; it keeps no state.
//
// Representation. A square is rank * 8 + file (a1 = 0, h1 = 7, a8 = 56, h8 = 63).
// A piece code is colour * 8 + type, so white pieces are 1..6 and black ones 9..14;
// 0 is an empty square and 7, 8, 15 never occur (tables indexed by code have 16
// entries). A move is one int32_t using bits 0..18 only:
//   bits 0-5   from square
//   bits 6-11  to square (for castling the king's destination)
//   bits 12-14 promotion piece type (0 none, 2..5 knight..queen)
//   bit 15     FLAG_CAPTURE  ordinary capture of the piece on `to`
//   bit 16     FLAG_DOUBLE   pawn double advance
//   bit 17     FLAG_EP       en-passant capture (FLAG_CAPTURE is then clear)
//   bit 18     FLAG_CASTLE   castling, written as the king's move
// Generated moves always carry the same flags for the same move, so moves compare
// with plain integer equality. 0 means "no move".
class Chess {
public:
    // ---- Colours ----
    static constexpr int WHITE = 0;
    static constexpr int BLACK = 1;

    // ---- Piece types ----
    static constexpr int EMPTY = 0;
    static constexpr int PAWN = 1;
    static constexpr int KNIGHT = 2;
    static constexpr int BISHOP = 3;
    static constexpr int ROOK = 4;
    static constexpr int QUEEN = 5;
    static constexpr int KING = 6;

    // ---- Piece codes ----
    static constexpr int W_PAWN = 1;
    static constexpr int W_KNIGHT = 2;
    static constexpr int W_BISHOP = 3;
    static constexpr int W_ROOK = 4;
    static constexpr int W_QUEEN = 5;
    static constexpr int W_KING = 6;
    static constexpr int B_PAWN = 9;
    static constexpr int B_KNIGHT = 10;
    static constexpr int B_BISHOP = 11;
    static constexpr int B_ROOK = 12;
    static constexpr int B_QUEEN = 13;
    static constexpr int B_KING = 14;

    // ---- Move flags ----
    static constexpr int32_t FLAG_CAPTURE = 1 << 15;
    static constexpr int32_t FLAG_DOUBLE = 1 << 16;
    static constexpr int32_t FLAG_EP = 1 << 17;
    static constexpr int32_t FLAG_CASTLE = 1 << 18;

    // ---- Castling rights ----
    static constexpr int CASTLE_WK = 1;
    static constexpr int CASTLE_WQ = 2;
    static constexpr int CASTLE_BK = 4;
    static constexpr int CASTLE_BQ = 8;

    // ---- Text constants ----
    static constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    static constexpr const char* PIECE_CHARS = ".pnbrqk";
    static constexpr const char* FILES = "abcdefgh";

    // ---- Pieces ----
    static constexpr int make_piece(int color, int type) { return (color << 3) | type; }
    // 0 for an empty square too: test for 0 first.
    static constexpr int piece_color(int piece) { return piece >> 3; }
    static constexpr int piece_type(int piece) { return piece & 7; }
    static constexpr int other(int color) { return color ^ 1; }
    // The FEN letter: upper case for White, lower case for Black, "." for empty.
    static std::string piece_char(int piece);

    // ---- Moves ----
    // Nothing is masked: callers pass squares 0-63, a type 0-7 and flag bits only.
    static constexpr int32_t encode_move(int from, int to, int promo = 0, int32_t flags = 0) {
        return from | (to << 6) | (promo << 12) | flags;
    }
    static constexpr int move_from(int32_t m) { return m & 63; }
    static constexpr int move_to(int32_t m) { return (m >> 6) & 63; }
    static constexpr int move_promo(int32_t m) { return (m >> 12) & 7; }
    // True for ordinary and en-passant captures.
    static constexpr bool is_capture(int32_t m) { return (m & (FLAG_CAPTURE | FLAG_EP)) != 0; }
    // The rook's move in a castling whose king lands on `king_to` (g1, c1, g8 or c8);
    // {-1, -1} for any other square.
    struct RookMove {
        int from, to;
    };
    static constexpr RookMove castling_rook(int king_to) {
        switch (king_to) {
            case 6:
                return {7, 5};
            case 2:
                return {0, 3};
            case 62:
                return {63, 61};
            case 58:
                return {56, 59};
            default:
                return {-1, -1};
        }
    }
    // The square of the pawn taken en passant by a pawn of `color` landing on `to`.
    static constexpr int en_passant_victim(int to, int color) { return color == WHITE ? to - 8 : to + 8; }

    // ---- Squares and text ----
    static constexpr int file_of(int sq) { return sq & 7; }
    static constexpr int rank_of(int sq) { return sq >> 3; }
    // "a1".."h8".
    static std::string square_name(int sq);
    // The square of an exact two-character name ("e4"), else -1. No case folding,
    // no blanks.
    static int parse_square(std::string_view text);
    // Long algebraic UCI text ("e2e4", "e7e8q"); flags are not written; 0 is "a1a1".
    static std::string move_to_uci(int32_t m);
};

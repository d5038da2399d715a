// Codes, squares, move text and the laid-out evaluation tables.
#include "core/chess.h"

#include <gtest/gtest.h>

#include "core/eval_tables.h"
#include "core/position.h"
#include "support/chess.h"

namespace {

// Squares count from a1 along each rank, so the index is rank * 8 + file with both from zero: e4
// is 3 * 8 + 4 = 28.
TEST(Chess, SquareNamesAndParsing) {
    EXPECT_EQ(Chess::square_name(0), "a1");
    EXPECT_EQ(Chess::square_name(7), "h1");
    EXPECT_EQ(Chess::square_name(28), "e4");
    EXPECT_EQ(Chess::square_name(56), "a8");
    EXPECT_EQ(Chess::square_name(63), "h8");
    for (int s = 0; s < 64; ++s) EXPECT_EQ(Chess::parse_square(Chess::square_name(s)), s);

    EXPECT_EQ(Chess::parse_square("e4"), 28);
    // Parsing is strict: lower case, exactly two characters, no surrounding spaces. Everything
    // else gives -1.
    for (const char* bad : {"E4", "e9", "e0", "e", "e4 ", " e4", "", "i1", "a10", "4e"})
        EXPECT_EQ(Chess::parse_square(bad), -1) << bad;
}

TEST(Chess, PieceCodes) {
    // A code is colour * 8 + type, here 8 + 6 = 14.
    EXPECT_EQ(Chess::make_piece(Chess::BLACK, Chess::KING), 14);
    EXPECT_EQ(Chess::piece_color(14), 1);
    EXPECT_EQ(Chess::piece_type(14), 6);
    EXPECT_EQ(Chess::make_piece(Chess::WHITE, Chess::PAWN), Chess::W_PAWN);
    EXPECT_EQ(Chess::other(Chess::WHITE), Chess::BLACK);
    EXPECT_EQ(Chess::piece_char(0), ".");
    EXPECT_EQ(Chess::piece_char(Chess::W_KNIGHT), "N");
    EXPECT_EQ(Chess::piece_char(Chess::B_KNIGHT), "n");
    EXPECT_EQ(Chess::piece_char(Chess::B_QUEEN), "q");
}

TEST(Chess, MoveFieldsAndUciText) {
    const int32_t promo = Chess::encode_move(52, 60, Chess::QUEEN);
    EXPECT_EQ(Chess::move_to_uci(promo), "e7e8q");
    // The promotion letter is lower case for White too, and a capture leaves no mark in the text.
    EXPECT_EQ(Chess::move_to_uci(Chess::encode_move(52, 59, Chess::KNIGHT, Chess::FLAG_CAPTURE)), "e7d8n");
    EXPECT_EQ(Chess::move_to_uci(Chess::encode_move(4, 6, 0, Chess::FLAG_CASTLE)), "e1g1");
    // Zero has no special text; it reads as a move from square 0 to square 0.
    EXPECT_EQ(Chess::move_to_uci(0), "a1a1");
    EXPECT_EQ(Chess::move_from(promo), 52);
    EXPECT_EQ(Chess::move_to(promo), 60);
    EXPECT_EQ(Chess::move_promo(promo), Chess::QUEEN);

    // En passant carries its own flag without FLAG_CAPTURE, so testing that bit alone would miss
    // it. Code that needs to know about captures should ask is_capture().
    const int32_t ep = Chess::encode_move(36, 43, 0, Chess::FLAG_EP);
    EXPECT_TRUE(Chess::is_capture(ep));
    EXPECT_EQ(ep & Chess::FLAG_CAPTURE, 0);
    EXPECT_FALSE(Chess::is_capture(Chess::encode_move(12, 28, 0, Chess::FLAG_DOUBLE)));
    // Every move fits in 19 bits.
    EXPECT_LT(Chess::encode_move(63, 63, 7, Chess::FLAG_CAPTURE | Chess::FLAG_CASTLE), 1 << 19);
}

TEST(Chess, CastlingRookAndEnPassantVictimSquares) {
    struct Case {
        const char* king_to;
        const char* rook_from;
        const char* rook_to;
    } cases[] = {{"g1", "h1", "f1"}, {"c1", "a1", "d1"}, {"g8", "h8", "f8"}, {"c8", "a8", "d8"}};
    // The king's target square alone selects the rook's move. Any other square gives -1 for both
    // fields, even a rook's corner such as h8.
    for (const auto& c : cases) {
        const auto rook = Chess::castling_rook(sq(c.king_to));
        EXPECT_EQ(rook.from, sq(c.rook_from)) << c.king_to;
        EXPECT_EQ(rook.to, sq(c.rook_to)) << c.king_to;
    }
    for (const char* other : {"e1", "b1", "f1", "d8", "h8"}) {
        EXPECT_EQ(Chess::castling_rook(sq(other)).from, -1) << other;
        EXPECT_EQ(Chess::castling_rook(sq(other)).to, -1) << other;
    }
    // The second argument is the capturing side. The victim stands one rank behind the target as
    // that side sees it: d5 (35) for White taking on d6 (43), e4 (28) for Black taking on e3 (20).
    EXPECT_EQ(Chess::en_passant_victim(sq("d6"), Chess::WHITE), sq("d5"));
    EXPECT_EQ(Chess::en_passant_victim(sq("e3"), Chess::BLACK), sq("e4"));
}

TEST(EvalTables, SignedAndMirroredLayout) {
    EvalTables::ensure();
    // Each piece code owns 64 consecutive entries, so the king of code 14 on g8 (62) is at 14 * 64
    // + 62 = 958.
    const auto at = [](int code, const char* name) { return code * 64 + sq(name); };
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::W_PAWN, "e2")], -23);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::B_PAWN, "e7")], 23);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::W_KING, "g1")], 44);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::B_KING, "g8")], -44);
    // The a and h files differ here, so a table laid out with its files reversed would fail.
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::W_QUEEN, "a4")], -16);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::W_QUEEN, "h4")], -21);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::B_QUEEN, "a5")], 16);
    EXPECT_EQ(EvalTables::pst_mg[at(Chess::B_QUEEN, "h5")], 21);
    EXPECT_EQ(EvalTables::pst_eg[at(Chess::W_PAWN, "c7")], 100);
    EXPECT_EQ(EvalTables::pst_eg[at(Chess::B_PAWN, "c2")], -100);
    EXPECT_EQ(EvalTables::mat_eg[Chess::B_ROOK], -512);
    EXPECT_EQ(EvalTables::mat_mg[Chess::W_QUEEN], 1025);
    EXPECT_EQ(EvalTables::phase[Chess::B_QUEEN], 4);
    EXPECT_EQ(EvalTables::phase[Chess::W_PAWN], 0);
    // These codes stand for no piece and must score zero.
    for (int code : {0, 7, 8, 15}) {
        EXPECT_EQ(EvalTables::mat_mg[code], 0);
        for (int s = 0; s < 64; ++s) EXPECT_EQ(EvalTables::pst_eg[code * 64 + s], 0);
    }
    // A black piece scores the negation of a white one on the rank-mirrored square.
    for (int type = 1; type <= 6; ++type)
        for (int s = 0; s < 64; ++s)
            EXPECT_EQ(EvalTables::pst_mg[(8 + type) * 64 + (s ^ 56)], -EvalTables::pst_mg[type * 64 + s]);

    const auto before = EvalTables::pst_mg;
    // A repeated call must leave the values as they were, not add to or negate them again.
    EvalTables::ensure();
    EXPECT_EQ(EvalTables::pst_mg, before);
}

TEST(EvalTables, StartPositionSums) {
    // Material and square scores are signed by colour and cancel in the symmetric start position.
    // Phase weights are positive for both sides, so they add up to the full total instead.
    const ChessPosition p = ChessPosition::start();
    EXPECT_EQ(p.psq_mg, 0);
    EXPECT_EQ(p.psq_eg, 0);
    EXPECT_EQ(p.mat_mg, 0);
    EXPECT_EQ(p.mat_eg, 0);
    EXPECT_EQ(p.phase, EvalTables::PHASE_TOTAL);
}

}  // namespace

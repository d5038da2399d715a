// SAN writing and reading.
#include "core/notation.h"

#include <gtest/gtest.h>

#include "support/chess.h"

namespace {

struct SanCase {
    const char* fen;
    const char* uci;
    const char* san;
};

// A rival piece that can reach the same square is told apart by file, else by rank, else by the
// full square. On e1 the queen from h4 shares her rank with e4 and her file with h1, so she needs
// "h4"; the one from e4 is alone on her file, so "e" is enough. A pinned rival does not count.
const SanCase WRITE_CASES[] = {
    {Chess::START_FEN, "g1f3", "Nf3"},
    {Chess::START_FEN, "e2e4", "e4"},
    {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},   // same rank: file
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},   // same file: rank
    {"K7/8/k7/8/4Q2Q/8/8/7Q w - - 0 1", "h4e1", "Qh4e1"},  // both shared: square
    {"K7/8/k7/8/4Q2Q/8/8/7Q w - - 0 1", "e4e1", "Qee1"},
    {"4k3/8/8/8/1b6/8/3N4/4K1N1 w - - 0 1", "g1f3", "Nf3"},  // the rival is pinned
    {"4k3/8/8/8/8/8/3N4/4K1N1 w - - 0 1", "g1f3", "Ngf3"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},  // en passant, no mark
    {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", "exd8=N"},
    {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e8=R+"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "Rxa8+"},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
    {"k7/8/8/2Q5/8/8/8/4K3 w - - 0 1", "c5b6", "Qb6"},  // stalemate: no mark
    {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
};

TEST(Notation, WritesSanAndRestoresThePosition) {
    for (const SanCase& c : WRITE_CASES) {
        ChessPosition p = at(c.fen);
        const int32_t m = p.move_from_uci(c.uci);
        // 0 means that no legal move matched, so a mistyped table row stops here instead of
        // reaching to_san.
        ASSERT_NE(m, 0) << c.fen << " " << c.uci;
        EXPECT_EQ(ChessNotation::to_san(p, m), c.san) << c.fen << " " << c.uci;
        // The + and # marks depend on the position after the move, yet p must come back unchanged.
        // The comparison is with the table's own text, so its FENs must be spelled as to_fen
        // writes them.
        EXPECT_EQ(p.to_fen(), c.fen);
        EXPECT_EQ(p.ply_count(), 0);
        // What is written is read back as the same move.
        EXPECT_EQ(ChessNotation::from_san(p, c.san), m) << c.san;
    }
}

TEST(Notation, ReadsTolerantFormsAndRejectsWrongOnes) {
    struct ReadCase {
        const char* fen;
        const char* text;
        const char* uci;  // "" when no move is named
    };
    const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* promo = "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* knights = "4k3/8/8/8/8/8/3N4/4K1N1 w - - 0 1";
    // More origin detail than needed is accepted, and closing marks such as "!?" or "+" are
    // dropped. Piece letters must be capitals, an "x" needs a real capture, a promotion must name
    // its piece, and a pawn capture must name its file.
    const ReadCase cases[] = {
        {Chess::START_FEN, "Nf3", "g1f3"},
        {Chess::START_FEN, "Ng1f3", "g1f3"},
        {Chess::START_FEN, "N1f3", "g1f3"},
        {Chess::START_FEN, "Ngf3", "g1f3"},
        {Chess::START_FEN, "Nf3!?", "g1f3"},
        {Chess::START_FEN, "  Nf3+ ", "g1f3"},
        {Chess::START_FEN, "g1f3", "g1f3"},
        {Chess::START_FEN, "e4", "e2e4"},
        {Chess::START_FEN, "nf3", ""},
        {Chess::START_FEN, "Nxf3", ""},
        {Chess::START_FEN, "Nf4", ""},
        {Chess::START_FEN, "", ""},
        {Chess::START_FEN, "+!", ""},
        {Chess::START_FEN, "e2e4 junk", ""},
        {knights, "Nf3", ""},  // too little disambiguation
        {knights, "Ndf3", "d2f3"},
        {knights, "N2f3", "d2f3"},
        {castles, "O-O", "e1g1"},
        {castles, "0-0", "e1g1"},
        {castles, "0-0-0", "e1c1"},
        {castles, "O-O-O+", "e1c1"},
        {castles, "o-o", ""},
        {castles, "e1g1", "e1g1"},
        {promo, "exd8=N", "e7d8n"},
        {promo, "exd8N", "e7d8n"},
        {promo, "e7d8n", "e7d8n"},
        {promo, "exd8=Q+", "e7d8q"},
        {promo, "exd8=q", ""},
        {promo, "exd8", ""},
        {promo, "xd8=Q", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", ""},
    };
    for (const ReadCase& c : cases) {
        ChessPosition p = at(c.fen);
        const int32_t want = *c.uci ? p.move_from_uci(c.uci) : 0;
        // Without this check, a row whose expected move is not legal would want 0 and pass
        // whenever the reader refused the text.
        if (*c.uci) {
            ASSERT_NE(want, 0) << c.uci;
        }
        EXPECT_EQ(ChessNotation::from_san(p, c.text), want) << c.fen << " [" << c.text << "]";
        EXPECT_EQ(p.to_fen(), c.fen);
    }
}

// normalize sees only the text, with no position to consult. "exd8N#" loses its mark and becomes
// "exd8=N", because a piece letter follows the target square; in "Qe8" the letter comes first, and
// in "b8" the b is a file, so both stay as they are.
TEST(Notation, Normalize) {
    EXPECT_EQ(ChessNotation::normalize(" 0-0-0+ "), "O-O-O");
    EXPECT_EQ(ChessNotation::normalize("e8Q"), "e8=Q");
    EXPECT_EQ(ChessNotation::normalize("exd8N#"), "exd8=N");
    EXPECT_EQ(ChessNotation::normalize("Qe8"), "Qe8");
    EXPECT_EQ(ChessNotation::normalize("b8"), "b8");
}

}  // namespace

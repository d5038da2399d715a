// Move generation: perft figures, the documented order, special moves, legality
// lookups, insufficient material and the repetition key.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/rng.h"
#include "core/perft.h"
#include "core/position.h"
#include "support/chess.h"

namespace {

// Keeps the order of the list, so comparing two results checks the order of generation as well as
// the moves.
std::vector<std::string> uci(const std::vector<int32_t>& moves) {
    std::vector<std::string> out;
    for (int32_t m : moves) out.push_back(Chess::move_to_uci(m));
    return out;
}

std::vector<int32_t> moves_from(const std::vector<int32_t>& moves, int from) {
    std::vector<int32_t> out;
    std::copy_if(moves.begin(), moves.end(), std::back_inserter(out),
                 [from](int32_t m) { return Chess::move_from(m) == from; });
    return out;
}

TEST(Perft, ReferenceTable) {
    std::ifstream in(std::string(TORVANE_TEST_DATA) + "/perft_cases.txt");
    ASSERT_TRUE(in) << "perft_cases.txt missing";
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line is a FEN followed by entries of depth and node count, split at semicolons: an
        // entry "1 20" means 20 leaf positions at depth 1.
        std::stringstream parts(line);
        std::string fen;
        std::getline(parts, fen, ';');
        ChessPosition p = at(fen.c_str());
        const std::string before = p.to_fen();
        std::string item;
        while (std::getline(parts, item, ';')) {
            int depth = 0;
            int64_t nodes = 0;
            // An entry that holds no numbers leaves both values at 0. It then fails the check
            // below, because perft at depth 0 returns 1, not 0.
            std::stringstream(item) >> depth >> nodes;
            EXPECT_EQ(ChessPerft::perft(p, depth), nodes) << fen << " depth " << depth;
        }
        // perft works on p itself from entry to entry, so it has to take back each move it makes.
        // A move left on the board would show in the FEN or in the ply count.
        EXPECT_EQ(p.to_fen(), before);
        EXPECT_EQ(p.ply_count(), 0);
        ++cases;
    }
    // Without a lower bound, an empty or cut-off table would pass with nothing checked.
    EXPECT_GE(cases, 7);
}

TEST(Perft, DivideFollowsTheLegalOrderAndSums) {
    ChessPosition p = at("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // divide gives each root move the number of leaves below it, so the values must add up to the
    // perft figure for the same depth. The keys are compared as a sequence: they must come out in
    // the order of legal_moves.
    const Dict d = ChessPerft::divide(p, 2);
    std::vector<std::string> keys;
    int64_t total = 0;
    for (const auto& [k, v] : d.items()) {
        keys.push_back(k);
        total += v.get<int64_t>();
    }
    EXPECT_EQ(keys, uci(p.legal_moves()));
    EXPECT_EQ(total, 2039);
    EXPECT_EQ(d["e1g1"], 43);
    // At depth 0 the position itself is the single leaf.
    EXPECT_EQ(ChessPerft::perft(p, 0), 1);
}

TEST(MoveGen, StartPositionOrder) {
    ChessPosition p = ChessPosition::start();
    // Moves come by rising origin square: b1 (1), g1 (6), then the pawns from a2 (8) to h2 (15),
    // the single step before the double one. A change in this order fails here even if the set of
    // moves is right.
    const std::vector<std::string> expected = {"b1c3", "b1a3", "g1h3", "g1f3", "a2a3", "a2a4", "b2b3",
                                               "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                               "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(uci(p.legal_moves()), expected);
    std::vector<int32_t> pseudo;
    p.gen_moves(pseudo, true);
    EXPECT_TRUE(pseudo.empty());
    // Appends, does not clear.
    std::vector<int32_t> twice = {123};
    p.gen_moves(twice);
    // The 20 opening moves go behind the entry already there, which makes 21.
    EXPECT_EQ(twice.size(), 21u);
    // The array form writes from index 0 and returns the count, so the caller provides MAX_MOVES
    // places. Index 13 is e2e4: four knight moves, then two moves for each of the four pawns
    // before e2, then e2e3.
    int32_t raw[ChessPosition::MAX_MOVES];
    EXPECT_EQ(p.gen_moves(raw), 20);
    EXPECT_EQ(raw[13], Chess::encode_move(12, 28, 0, Chess::FLAG_DOUBLE));
}

TEST(MoveGen, SliderAndKingOrder) {
    // Queen: directions up, down, right, left, then the diagonals; nearest first.
    ChessPosition p = at("4k3/8/8/8/8/2p5/8/Q3K3 w - - 0 1");
    // To the right the queen stops at d1, before her own king on e1. On the diagonal she may take
    // the pawn on c3, and the ray ends there. Down and left have no squares from a1.
    const std::vector<std::string> queen = {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7",
                                            "a1a8", "a1b1", "a1c1", "a1d1", "a1b2", "a1c3"};
    EXPECT_EQ(uci(moves_from(p.legal_moves(), 0)), queen);
    // King: file step -1, 0, +1 outer, rank step inner; d2 is covered by the pawn.
    const std::vector<std::string> king = {"e1d1", "e1e2", "e1f1", "e1f2"};
    EXPECT_EQ(uci(moves_from(p.legal_moves(), 4)), king);
}

TEST(MoveGen, PawnOnTheSeventhWithTwoCaptures) {
    ChessPosition p = at("3r1r2/4P3/8/8/8/8/8/K6k w - - 0 1");
    // The push comes first, then the capture towards the a-file, then the one towards the h-file.
    // Each target gives queen, rook, bishop, knight in that order, so three targets make 12 moves.
    const std::vector<std::string> all = {"e7e8q", "e7e8r", "e7e8b", "e7e8n", "e7d8q", "e7d8r",
                                          "e7d8b", "e7d8n", "e7f8q", "e7f8r", "e7f8b", "e7f8n"};
    const std::vector<int32_t> legal = moves_from(p.legal_moves(), sq("e7"));
    EXPECT_EQ(uci(legal), all);
    EXPECT_EQ(legal[0], Chess::encode_move(52, 60, Chess::QUEEN));
    EXPECT_EQ(legal[4], Chess::encode_move(52, 59, Chess::QUEEN, Chess::FLAG_CAPTURE));
    std::vector<int32_t> caps;
    p.gen_moves(caps, true);
    // The captures-only list keeps the quiet queen promotion but drops the three quiet
    // underpromotions, so 12 - 3 = 9 moves remain.
    const std::vector<std::string> captures = {"e7e8q", "e7d8q", "e7d8r", "e7d8b", "e7d8n",
                                               "e7f8q", "e7f8r", "e7f8b", "e7f8n"};
    EXPECT_EQ(uci(moves_from(caps, sq("e7"))), captures);
}

TEST(MoveGen, EnPassantOnlyRightAfterTheDoubleAdvance) {
    ChessPosition p = at("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    p.make_move(p.move_from_uci("d7d5"));
    const int32_t ep = p.move_from_uci("e5d6");
    // e5 is 4 + 8 * 4 = 36 and d6 is 3 + 8 * 5 = 43. The target square is empty, so only the flag
    // tells this from a plain pawn move; the captures-only list must still include it.
    EXPECT_EQ(ep, Chess::encode_move(36, 43, 0, Chess::FLAG_EP));
    std::vector<int32_t> caps;
    p.gen_moves(caps, true);
    EXPECT_EQ(caps, std::vector<int32_t>{ep});
    // One king move by each side leaves the pawns on e5 and d5 as they were, yet the right to take
    // en passant has lapsed.
    p.make_move(p.move_from_uci("e1d1"));
    p.make_move(p.move_from_uci("e8d8"));
    EXPECT_EQ(p.move_from_uci("e5d6"), 0);

    // Taking en passant would open the fifth rank to the rook.
    ChessPosition pinned = at("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    std::vector<int32_t> pseudo;
    pinned.gen_moves(pseudo);
    const int32_t bxc6 = Chess::encode_move(33, 42, 0, Chess::FLAG_EP);
    // gen_moves does not test whether the own king is left in check, so the move is in its list.
    // Both pawns would leave the fifth rank at once, and the rook on h5 would then attack the king
    // on a5; is_legal has to see that.
    EXPECT_NE(std::find(pseudo.begin(), pseudo.end(), bxc6), pseudo.end());
    EXPECT_FALSE(pinned.is_legal(bxc6));
}

// The captures-only list is the full list's captures and queen promotions, in the
// same order, on random walks through positions with captures of every kind, en
// passant and promotions for both sides.
TEST(MoveGen, CapturesOnlyKeepsTheFullListsOrder) {
    // The fixed seed makes the walks the same on each run, so a failure can be repeated. One
    // generator serves all walks, so its state carries on from one to the next instead of starting
    // each walk alike.
    Rng rng(5);
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"}) {
        for (int walk = 0; walk < 6; ++walk) {
            ChessPosition p = at(fen);
            for (int ply = 0; ply < 60; ++ply) {
                std::vector<int32_t> all, captures;
                p.gen_moves(all);
                p.gen_moves(captures, true);
                std::vector<int32_t> expected;
                for (int32_t m : all)
                    if (Chess::is_capture(m) || Chess::move_promo(m) == Chess::QUEEN) expected.push_back(m);
                ASSERT_EQ(uci(captures), uci(expected)) << p.to_fen();
                const std::vector<int32_t> legal = p.legal_moves();
                // Mate or stalemate ends the walk early; without this the index below would have
                // an empty range to pick from.
                if (legal.empty()) break;
                p.make_move(legal[rng.range(0, static_cast<int64_t>(legal.size()) - 1)]);
            }
        }
    }
}

TEST(MoveGen, CastlingConditions) {
    struct Case {
        const char* fen;
        std::vector<std::string> castles;
    };
    // The king may not stand on, cross or reach an attacked square, and the squares between king
    // and rook must be empty. The king never touches b1, so an attack there does no harm, but a
    // piece there blocks the rook's way. Where both castlings are possible, the king's side comes
    // first.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", {}},        // in check
        {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQ - 0 1", {"e1c1"}},  // f1 attacked
        {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQ - 0 1", {"e1c1"}},  // g1 attacked
        {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQ - 0 1", {"e1g1"}},  // d1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {"e1c1"}},      // only b1 attacked
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}},     // b1 occupied
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", {"e1c1"}},     // f1 occupied
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}},             // no rights
    };
    for (const Case& c : cases) {
        ChessPosition p = at(c.fen);
        std::vector<std::string> found;
        for (int32_t m : p.legal_moves())
            if (m & Chess::FLAG_CASTLE) found.push_back(Chess::move_to_uci(m));
        EXPECT_EQ(found, c.castles) << c.fen;
    }
    // A right whose rook is gone generates nothing (the field set by hand).
    ChessPosition p = at("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // With a1 and h1 empty, the rights alone must not be enough: the generator has to look for the
    // rook as well.
    p.castling = Chess::CASTLE_WK | Chess::CASTLE_WQ;
    std::vector<int32_t> pseudo;
    p.gen_moves(pseudo);
    EXPECT_TRUE(std::none_of(pseudo.begin(), pseudo.end(), [](int32_t m) { return m & Chess::FLAG_CASTLE; }));
}

TEST(MoveGen, LegalityLookups) {
    ChessPosition p = at("k7/4P3/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(p.move_from_uci("e7e8"), 0);
    EXPECT_EQ(p.move_from_uci("e7e8q"), Chess::encode_move(52, 60, Chess::QUEEN));
    EXPECT_EQ(p.move_from_uci("e7e8Q"), Chess::encode_move(52, 60, Chess::QUEEN));
    EXPECT_EQ(p.move_from_uci("e7e8N"), Chess::encode_move(52, 60, Chess::KNIGHT));
    // The promotion letter may be a capital, but the squares may not. King and pawn are no
    // promotion pieces, a letter on a move that does not promote is refused, and spaces are not
    // trimmed. The result is 0 in each case.
    for (const char* bad : {"e7e8k", "e7e8p", "e7e8x", "e1g1q", "h1h2q", "e7e8qq", "e7e", "", "E1G1", " e1g1",
                            "e1g1 ", "e1e1", "a3a4"})
        EXPECT_EQ(p.move_from_uci(bad), 0) << bad;
    EXPECT_EQ(p.move_from_uci("e1g1"), Chess::encode_move(4, 6, 0, Chess::FLAG_CASTLE));
    // is_legal wants the exact integer; find_move matches on squares and promotion.
    EXPECT_FALSE(p.is_legal(Chess::encode_move(4, 6)));
    EXPECT_TRUE(p.is_legal(Chess::encode_move(4, 6, 0, Chess::FLAG_CASTLE)));
    EXPECT_FALSE(p.is_legal(0));
    EXPECT_EQ(p.find_move(4, 6), Chess::encode_move(4, 6, 0, Chess::FLAG_CASTLE));
    // With no promotion piece given, the four promotions on e8 do not match, so the answer is 0
    // and not a queen by default.
    EXPECT_EQ(p.find_move(52, 60), 0);
    EXPECT_TRUE(p.has_legal_move());

    ChessPosition mate = at("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_TRUE(mate.in_check());
    EXPECT_FALSE(mate.has_legal_move());
    EXPECT_TRUE(mate.legal_moves().empty());
}

TEST(MoveGen, InsufficientMaterial) {
    struct Case {
        const char* fen;
        bool dead;
    };
    // A square is light when file plus rank, both from 0, is odd: c8 gives 2 + 7 = 9 and f1 gives
    // 5 + 0 = 5, while d8 gives 3 + 7 = 10. Bishops on one shade cannot mate. Two knights are not
    // counted as dead, since a mate with them is possible even if it cannot be forced.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", true},
        {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},    // c8 and f1: both light
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},   // c1 dark, f1 light
        {"3bk3/8/8/8/8/8/8/4KB2 w - - 0 1", false},    // d8 dark, f1 light
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false},  // two knights
        {"2b1k3/8/8/8/8/8/8/1N2K3 w - - 0 1", false},  // knight against bishop
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.fen).insufficient_material(), c.dead) << c.fen;
}

TEST(MoveGen, RepetitionKeyCountsOnlyALegalEnPassant) {
    ChessPosition plain = at("8/8/8/KPp4r/8/8/8/7k w - - 0 1");
    ChessPosition pinned = at("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    EXPECT_NE(pinned.hash, plain.hash);
    // The hash takes in the en passant square as the FEN gives it. Here the capture would expose
    // the king, so the moves are the same as without the square, and the repetition key must be
    // too.
    EXPECT_EQ(pinned.repetition_key(), plain.hash);

    ChessPosition free_plain = at("8/8/8/1Pp5/8/8/8/K6k w - - 0 1");
    ChessPosition free_ep = at("8/8/8/1Pp5/8/8/8/K6k w - c6 0 1");
    EXPECT_NE(free_ep.hash, free_plain.hash);
    // Here b5xc6 is legal, so the right changes what can be played and the position counts as a
    // different one.
    EXPECT_EQ(free_ep.repetition_key(), free_ep.hash);
    EXPECT_EQ(free_plain.repetition_key(), free_plain.hash);
}

}  // namespace

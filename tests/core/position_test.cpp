// Position state: FEN reading and writing, keys, make / unmake, null move, copies.
#include "core/position.h"

#include <gtest/gtest.h>

#include <tuple>

#include "common/rng.h"
#include "core/position_tables.h"
#include "support/chess.h"

namespace {

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Every public field, for exact before/after comparisons.
auto fields(const ChessPosition& p) {
    return std::make_tuple(p.board, p.side, p.castling, p.ep, p.halfmove, p.fullmove, p.king_sq, p.hash,
                           p.pawn_hash, p.counts, p.psq_mg, p.psq_eg, p.mat_mg, p.mat_eg, p.phase);
}

// The incrementally kept state equals that of the same position read afresh.
void expect_matches_fresh(const ChessPosition& p) {
    const auto fresh = ChessPosition::from_fen(p.to_fen());
    ASSERT_TRUE(fresh.has_value()) << p.to_fen();
    EXPECT_EQ(fields(*fresh), fields(p)) << p.to_fen();
}

TEST(PositionFen, StartRoundTrip) {
    const ChessPosition p = ChessPosition::start();
    EXPECT_EQ(p.to_fen(), Chess::START_FEN);
    EXPECT_EQ(p.king_sq[0], 4);
    EXPECT_EQ(p.king_sq[1], 60);
    EXPECT_EQ(p.counts[Chess::W_PAWN], 8);
    EXPECT_EQ(p.counts[Chess::B_KNIGHT], 2);
    EXPECT_TRUE(p.is_consistent());
}

TEST(PositionFen, WrittenTextReadsBackToTheSamePosition) {
    for (const char* fen : {KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"}) {
        const ChessPosition p = at(fen);
        EXPECT_EQ(p.to_fen(), fen);
        expect_matches_fresh(p);
    }
}

TEST(PositionFen, DoubleAdvanceWritesTheSquareButHashesOnlyACapturableOne) {
    ChessPosition p = ChessPosition::start();
    p.make_move(p.move_from_uci("e2e4"));
    EXPECT_EQ(p.to_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(p.hash, at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").hash);

    // A black pawn beside the advanced one makes the en-passant key part of the hash.
    const ChessPosition capturable = at("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    const ChessPosition plain = at("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    EXPECT_EQ(capturable.ep, 20);
    EXPECT_EQ(capturable.hash, plain.hash ^ ChessPosition::Z_EP[4]);
}

TEST(PositionFen, TolerancesAndNarrowings) {
    struct Case {
        const char* fen;
        int castling, ep, halfmove, fullmove;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, -1, 0, 1},                        // four fields
        {"  4k3/8/8/8/8/8/8/4K3   w  -  -  7  9 extra  \n", 0, -1, 7, 9},  // blanks, extra field
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, -1, 0, 1},                 // rights without rooks
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 1 | 8, -1, 0, 1},           // only the backed rights
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKQQkq - 0 1", 15, -1, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", 0, -1, 0, 1},    // no pawn passed over e6
        {"4k3/8/8/4p3/8/8/8/4K3 b - e6 0 1", 0, -1, 0, 1},  // wrong side to move for e6
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", 0, 44, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - -3 0", 0, -1, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12abc x", 0, -1, 12, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 5", 0, -1, 1000000000, 5},
    };
    for (const Case& c : cases) {
        ChessPosition p;
        ASSERT_TRUE(p.set_fen(c.fen)) << c.fen;
        EXPECT_EQ(p.castling, c.castling) << c.fen;
        EXPECT_EQ(p.ep, c.ep) << c.fen;
        EXPECT_EQ(p.halfmove, c.halfmove) << c.fen;
        EXPECT_EQ(p.fullmove, c.fullmove) << c.fen;
        EXPECT_TRUE(p.is_consistent()) << c.fen;
    }
    // The side to move may be in check.
    EXPECT_TRUE(ChessPosition::from_fen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1").has_value());
}

TEST(PositionFen, EveryMalformedOrImpossibleTextFailsAndClears) {
    const char* bad[] = {
        "",
        "   ",
        "4k3/8/8/8/8/8/8/4K3 w -",              // three fields
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",       // two white kings
        "8/8/8/8/8/8/8/4K3 w - - 0 1",          // no black king
        "3Pk3/8/8/8/8/8/8/4K3 w - - 0 1",       // pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",       // pawn on rank 1
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",        // rank of 9 squares
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",        // rank of 7 squares
        "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",      // nine ranks
        "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",       // trailing slash
        "4k3/8/8/8/8/8/4K3 w - - 0 1",          // seven ranks
        "4k3/8/8/8//8/8/4K3 w - - 0 1",         // empty rank
        "4k3/8/8/8/8/8/8/4K2p1 w - - 0 1",      // letter past file h
        "4k3/8/8/8/8/8/8/4K2. w - - 0 1",       // "." is no square
        "4k3/8/8/8/8/8/8/04K3 w - - 0 1",       // "0" is no count
        "4k3/8/8/8/8/8/8/9 w - - 0 1",          // "9" is no count
        "4k3/8/8/8/8/8/8/4X3 w - - 0 1",        // unknown letter
        "4k3/8/8/8/8/8/8/4K3 W - - 0 1",        // side "W"
        "4k3/8/8/8/8/8/8/4K3 white - - 0 1",    // side "white"
        "r3k2r/8/8/8/8/8/8/R3K2R w KQx - 0 1",  // castling "KQx"
        "r3k2r/8/8/8/8/8/8/R3K2R w KQ- - 0 1",  // castling "KQ-"
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",       // en passant "e9"
        "4k3/8/8/8/8/8/8/4K3 w - E6 0 1",       // en passant "E6"
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",      // side not to move in check
        "4k3/8/8/8/8/8/8/4K3\tw - - 0 1",       // a tab does not separate fields
    };
    for (const char* fen : bad) {
        ChessPosition p = ChessPosition::start();
        p.make_move(p.move_from_uci("e2e4"));
        EXPECT_FALSE(p.set_fen(fen)) << fen;
        EXPECT_EQ(fields(p), fields(ChessPosition())) << fen;
        EXPECT_EQ(p.ply_count(), 0);
        EXPECT_EQ(p.king_sq[0], -1);
        EXPECT_FALSE(ChessPosition::from_fen(fen).has_value()) << fen;
    }
}

TEST(PositionKeys, DrawnFromTheFixedSeedInOrder) {
    ChessPosition::init_tables();
    Rng rng(25482251861ULL);
    auto key = [&rng] {
        const uint64_t hi = rng.next_u32();
        return static_cast<int64_t>((hi << 32) ^ rng.next_u32());
    };
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(ChessPosition::Z_PIECE[i], key()) << i;
    EXPECT_EQ(ChessPosition::Z_CASTLE[0], 0);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(ChessPosition::Z_CASTLE[i], key());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ChessPosition::Z_EP[i], key());
    EXPECT_EQ(ChessPosition::Z_SIDE, key());
    // The same keys on every platform (the browser build included).
    EXPECT_EQ(static_cast<uint64_t>(ChessPosition::start().hash), 0x7631097DAE704B89ULL);
}

TEST(PositionMoves, RandomWalksRestoreEveryField) {
    Rng rng(7);
    for (const char* fen : {Chess::START_FEN, KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        for (int walk = 0; walk < 6; ++walk) {
            ChessPosition p = at(fen);
            std::vector<decltype(fields(p))> history;
            for (int ply = 0; ply < 60; ++ply) {
                // Every pseudo-legal move, legal or not, is taken back exactly.
                std::vector<int32_t> pseudo;
                p.gen_moves(pseudo);
                const auto before = fields(p);
                for (int32_t m : pseudo) {
                    p.make_move(m);
                    if (!p.left_in_check()) expect_matches_fresh(p);
                    p.unmake_move();
                    ASSERT_EQ(fields(p), before) << p.to_fen() << " " << Chess::move_to_uci(m);
                }
                const std::vector<int32_t> legal = p.legal_moves();
                if (legal.empty()) break;
                history.push_back(before);
                p.make_move(legal[rng.range(0, static_cast<int64_t>(legal.size()) - 1)]);
            }
            while (!history.empty()) {
                p.unmake_move();
                ASSERT_EQ(fields(p), history.back());
                history.pop_back();
            }
            EXPECT_EQ(p.to_fen(), fen);
            EXPECT_EQ(p.ply_count(), 0);
        }
    }
}

TEST(PositionMoves, CastlingRightsFollowKingAndRookSquares) {
    struct Case {
        const char* fen;
        const char* move;
        int castling;
    };
    const char* both = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const Case cases[] = {
        {both, "e1e2", Chess::CASTLE_BK | Chess::CASTLE_BQ},
        {both, "e1g1", Chess::CASTLE_BK | Chess::CASTLE_BQ},
        {both, "a1a2", Chess::CASTLE_WK | Chess::CASTLE_BK | Chess::CASTLE_BQ},
        {both, "h1h2", Chess::CASTLE_WQ | Chess::CASTLE_BK | Chess::CASTLE_BQ},
        {both, "a1a8", Chess::CASTLE_WK | Chess::CASTLE_BK},  // rook takes rook: both lose
        {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1",
         Chess::CASTLE_WQ | Chess::CASTLE_BK | Chess::CASTLE_BQ},
    };
    for (const Case& c : cases) {
        ChessPosition p = at(c.fen);
        const int32_t m = p.move_from_uci(c.move);
        ASSERT_NE(m, 0) << c.move;
        p.make_move(m);
        EXPECT_EQ(p.castling, c.castling) << c.move;
        expect_matches_fresh(p);
    }
    // Castling moves the rook as well.
    ChessPosition p = at(both);
    p.make_move(p.move_from_uci("e1c1"));
    EXPECT_EQ(p.to_fen(), "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1");
}

TEST(PositionMoves, PromotionEnPassantAndClocks) {
    ChessPosition p = at("1r2k3/P7/8/3pP3/8/8/8/4K3 w - d6 5 40");
    p.make_move(p.move_from_uci("e5d6"));
    EXPECT_EQ(p.to_fen(), "1r2k3/P7/3P4/8/8/8/8/4K3 b - - 0 40");
    EXPECT_EQ(p.last_captured(), Chess::B_PAWN);
    p.make_move(p.move_from_uci("e8d7"));
    EXPECT_EQ(p.fullmove, 41);
    EXPECT_EQ(p.halfmove, 1);
    p.make_move(p.move_from_uci("a7b8n"));
    EXPECT_EQ(p.board[57], Chess::W_KNIGHT);
    EXPECT_EQ(p.last_captured(), Chess::B_ROOK);
    EXPECT_EQ(p.counts[Chess::W_PAWN], 1);
    expect_matches_fresh(p);
    EXPECT_EQ(p.ply_count(), 3);
    p.unmake_move();
    p.unmake_move();
    p.unmake_move();
    EXPECT_EQ(p.to_fen(), "1r2k3/P7/8/3pP3/8/8/8/4K3 w - d6 5 40");
    EXPECT_EQ(p.last_move(), 0);
}

TEST(PositionMoves, NullMoveAndStackGrowth) {
    ChessPosition p = at("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 4 3");
    const auto before = fields(p);
    p.make_null();
    EXPECT_EQ(p.side, Chess::WHITE);
    EXPECT_EQ(p.ep, -1);
    EXPECT_EQ(p.halfmove, 5);
    EXPECT_EQ(p.fullmove, 3);
    EXPECT_EQ(p.last_move(), 0);
    expect_matches_fresh(p);
    p.unmake_null();
    EXPECT_EQ(fields(p), before);

    // Far more plies than the initial 256 entries.
    ChessPosition q = ChessPosition::start();
    const char* dance[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 600; ++i) {
        if (i % 3 == 0) {
            q.make_null();
            q.unmake_null();
        }
        q.make_move(q.move_from_uci(dance[i % 4]));
    }
    EXPECT_EQ(q.ply_count(), 600);
    for (int i = 0; i < 600; ++i) q.unmake_move();
    EXPECT_EQ(fields(q), fields(ChessPosition::start()));
}

TEST(PositionMoves, CopyHasAnEmptyStack) {
    ChessPosition p = at(KIWIPETE);
    p.make_move(p.move_from_uci("e2a6"));
    p.make_move(p.move_from_uci("b4c3"));
    const ChessPosition c = p.copy();
    EXPECT_EQ(c.ply_count(), 0);
    EXPECT_EQ(c.last_move(), 0);
    EXPECT_EQ(fields(c), fields(p));
}

TEST(PositionAttacks, AttackTestAndCheckers) {
    const ChessPosition p = at("4k3/8/8/8/1b6/8/3P4/R3K2n w - - 0 1");
    EXPECT_TRUE(p.is_attacked(Chess::parse_square("c3"), Chess::BLACK));   // bishop
    EXPECT_FALSE(p.is_attacked(Chess::parse_square("e1"), Chess::BLACK));  // d2 blocks
    EXPECT_TRUE(p.is_attacked(Chess::parse_square("g3"), Chess::BLACK));   // knight h1
    EXPECT_TRUE(p.is_attacked(Chess::parse_square("e3"), Chess::WHITE));   // pawn d2
    EXPECT_FALSE(p.is_attacked(Chess::parse_square("d3"), Chess::WHITE));  // pawns don't push-attack
    EXPECT_TRUE(p.is_attacked(Chess::parse_square("d1"), Chess::WHITE));   // rook and king
    EXPECT_TRUE(p.is_attacked(Chess::parse_square("a8"), Chess::WHITE));   // rook along the file
    EXPECT_FALSE(p.in_check());
    const ChessPosition check = at("4k3/8/8/8/1b6/8/8/R3K2n w - - 0 1");
    EXPECT_TRUE(check.in_check());
    EXPECT_EQ(check.attackers(4, Chess::BLACK), std::vector<int>{25});
}

// Every entry of the slider lookup against the ray walk: each blocker pattern of a
// square's mask alone, and with every square outside the mask occupied as well (the
// mask may leave out only squares that cannot change the attack set). A multiplier
// that sends two patterns with different attack sets to one slot, or a mask missing
// a square, fails here.
TEST(PositionAttacks, SliderLookupAgreesWithTheRayWalk) {
    using namespace position_detail;
    ChessPosition::init_tables();
    for (int sq = 0; sq < 64; ++sq) {
        for (const uint64_t mask : {ROOK_MASK[sq], BISHOP_MASK[sq]}) {
            const bool rook = mask == ROOK_MASK[sq];
            uint64_t blockers = 0;
            do {
                for (const uint64_t occ : {blockers, blockers | ~mask}) {
                    const uint64_t walk = rook ? rook_ray_walk(sq, occ) : bishop_ray_walk(sq, occ);
                    const uint64_t lookup = rook ? rook_attacks(sq, occ) : bishop_attacks(sq, occ);
                    ASSERT_EQ(lookup, walk) << (rook ? "rook on " : "bishop on ") << Chess::square_name(sq)
                                            << " blockers " << std::hex << occ;
                }
                blockers = (blockers - mask) & mask;
            } while (blockers);
        }
    }
}

// Told before the move as making it shows, for every legal ordinary move (quiet or
// capture) met on random walks through positions full of pins, lines and discoveries;
// and told alike with the king's check squares taken once for the position, for
// every pseudo-legal move but castling.
TEST(PositionAttacks, MoveGivesCheckAgreesWithMakingTheMove) {
    Rng rng(11);
    for (const char* fen : {KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "4k3/8/8/2B5/1Q6/8/3R4/3NK3 w - - 0 1"}) {
        for (int walk = 0; walk < 4; ++walk) {
            ChessPosition p = at(fen);
            for (int ply = 0; ply < 40; ++ply) {
                std::vector<int32_t> pseudo;
                p.gen_moves(pseudo);
                const ChessPosition::CheckSquares squares = p.check_squares();
                for (int32_t m : pseudo) {
                    if (m & Chess::FLAG_CASTLE) continue;
                    ASSERT_EQ(p.move_gives_check(m, squares), p.move_gives_check(m))
                        << p.to_fen() << " " << Chess::move_to_uci(m);
                    if (m & Chess::FLAG_EP || Chess::move_promo(m) != 0) continue;
                    p.make_move(m);
                    const bool ok = !p.left_in_check();
                    const bool checks = p.in_check();
                    p.unmake_move();
                    if (!ok) continue;
                    ASSERT_EQ(p.move_gives_check(m), checks) << p.to_fen() << " " << Chess::move_to_uci(m);
                }
                const std::vector<int32_t> legal = p.legal_moves();
                if (legal.empty()) break;
                p.make_move(legal[rng.range(0, static_cast<int64_t>(legal.size()) - 1)]);
            }
        }
    }
}

// A promoting pawn checks as a pawn, and the pawn taken en passant still blocks.
TEST(PositionAttacks, MoveGivesCheckPromotionsAndEnPassant) {
    const struct {
        const char* fen;
        const char* move;
        bool checks;
    } cases[] = {
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", false},    // a queen on e8 would check
        {"3rk3/4P3/8/8/8/8/8/K3R3 w - - 0 1", "e7d8q", true},   // uncovers the rook
        {"6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", "e5d6", false},  // d5's pawn still blocks
        {"4k3/8/8/3pP3/8/8/8/K3R3 w - d6 0 1", "e5d6", true},   // uncovers the rook
    };
    for (const auto& c : cases) {
        ChessPosition p = at(c.fen);
        const int32_t m = p.move_from_uci(c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(p.move_gives_check(m), c.checks) << c.fen << " " << c.move;
        EXPECT_EQ(p.move_gives_check(m, p.check_squares()), c.checks) << c.fen << " " << c.move;
    }
}

}  // namespace

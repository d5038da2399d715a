// The resumable search: decisions without searching, mate scores and distances,
// draws below the root, the table's replacement rule, time rules, determinism,
// cancelling and slicing.
#include "ai/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai_test_util.h"
#include "core/game.h"

namespace {

constexpr int MATE = ChessSearch::MATE;

int unpacked_move(int64_t v) {
    return TtEntry::unpack(v).move;
}
int unpacked_depth(int64_t v) {
    return TtEntry::unpack(v).depth;
}
int unpacked_kind(int64_t v) {
    return TtEntry::unpack(v).kind;
}
int unpacked_score(int64_t v) {
    return TtEntry::unpack(v).score;
}

// A search limited by depth only.
struct DepthSearch : ChessSearch {
    explicit DepthSearch(int depth) {
        max_depth = depth;
        time_ms = 1000000;
    }
};

TEST(Search, DecidesWithoutSearchingWhenThereIsNoChoice) {
    // Only Kh2 is legal.
    DepthSearch one(6);
    one.start(position_of("6rk/8/8/8/8/8/8/7K w - - 0 1"));
    EXPECT_TRUE(one.done);
    EXPECT_EQ(Chess::move_to_uci(one.best_move), "h1h2");
    EXPECT_EQ(one.depth_reached, 0);
    EXPECT_EQ(one.nodes, 0);
    EXPECT_TRUE(one.step(8000));
    // Stalemated: nothing to play.
    DepthSearch none(6);
    none.start(position_of("7k/8/8/8/8/8/5q2/7K w - - 0 1"));
    EXPECT_TRUE(none.done);
    EXPECT_EQ(none.best_move, 0);
    EXPECT_EQ(none.run_blocking(), 0);
}

TEST(Search, DepthZeroStillRunsTheFirstIteration) {
    DepthSearch s(0);
    s.start(ChessPosition::start());
    s.run_blocking();
    EXPECT_EQ(s.depth_reached, 1);
    EXPECT_NE(s.best_move, 0);
    EXPECT_GT(s.nodes, 20);
}

// Positions whose outcome is known: the move ("" when several are equally good),
// the score for the side to move, at the given depth.
struct Outcome {
    const char* name;
    const char* fen;
    int depth;
    const char* move;
    int score;
};

TEST(Search, KnownOutcomes) {
    const Outcome cases[] = {
        {"back rank mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 8, "a1a8", MATE - 1},
        // Ra7 and Rb7 both mate next move.
        {"rook ladder mate in two", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 8, "", MATE - 3},
        // A queen and rook down with mate threatened, White holds by Qe8+ Kh7 Qh5+ Kg8:
        // the searched line comes back to a position it has already passed through.
        {"perpetual check", "6k1/6p1/8/8/8/8/rq3PPP/4Q1K1 w - - 0 1", 6, "e1e8", 0},
        // Black is four pawns up but frozen; only Kf8 keeps it stalemated.
        {"stalemate below the root", "7k/p4K1p/p6P/p7/p7/p7/P7/8 w - - 0 1", 2, "f7f8", 0},
    };
    for (const Outcome& c : cases) {
        DepthSearch s(c.depth);
        s.start(position_of(c.fen));
        s.run_blocking();
        if (*c.move) {
            EXPECT_EQ(Chess::move_to_uci(s.best_move), c.move) << c.name;
        }
        EXPECT_EQ(s.best_score, c.score) << c.name;
        // A mate ends the search at the iteration that found it.
        if (std::abs(c.score) >= ChessSearch::MATE_BOUND) {
            EXPECT_LT(s.depth_reached, c.depth) << c.name;
        }
    }
}

// Tactics the pruning must not hide: each is found within a node budget, and a
// forced mate is found, at its exact distance, by a search no deeper than the mate
// itself, so no reduction or pruned move may stand between the root and the mate.
TEST(Search, TacticsWithinANodeBudget) {
    struct Tactic {
        const char* name;
        const char* fen;
        const char* move;
        int mate_in;    // moves, 0 when the win is material
        int min_score;  // for a material win
    };
    const Tactic cases[] = {
        {"back-rank mate through a decoy", "r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - - 0 1", "d2d8", 2, 0},
        {"smothered mate in two", "r4r1k/6pp/7N/8/2Q5/8/6PP/6K1 w - - 0 1", "c4g8", 2, 0},
        {"double check, then smothered mate", "r4rk1/5Npp/8/8/2Q5/8/6PP/6K1 w - - 0 1", "f7h6", 3, 0},
        // Nc6+ forks king and queen; without it Black is a queen up.
        {"knight forks king and queen", "3k4/p7/8/4q3/3N4/8/6P1/7K w - - 0 1", "d4c6", 0, 100},
        // The black king is outside the pawn's square; its own pawn is too slow.
        {"promotion race", "8/8/7p/8/1P6/5k2/8/K7 w - - 0 1", "b4b5", 0, 500},
    };
    for (const Tactic& c : cases) {
        DepthSearch s(64);
        s.node_limit = 300000;
        s.start(position_of(c.fen));
        s.run_blocking();
        EXPECT_EQ(Chess::move_to_uci(s.best_move), c.move) << c.name;
        if (c.mate_in > 0) {
            const int plies = 2 * c.mate_in - 1;
            EXPECT_EQ(s.best_score, MATE - plies) << c.name;
            DepthSearch exact(plies);
            exact.start(position_of(c.fen));
            exact.run_blocking();
            EXPECT_EQ(exact.best_score, MATE - plies) << c.name;
            EXPECT_EQ(Chess::move_to_uci(exact.best_move), c.move) << c.name;
        } else {
            EXPECT_GE(s.best_score, c.min_score) << c.name;
        }
    }
}

// Exchanges on one square: x-rays behind the first attacker, en passant, a
// defended target, a king that may not recapture into a defence.
TEST(Search, StaticExchange) {
    const struct {
        const char* fen;
        const char* move;
        int value;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},
        {"4k3/2p5/3p4/8/8/8/8/3RK3 w - - 0 1", "d1d6", 100 - 500},
        {"3r2k1/8/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", 100 - 500 + 500},
        {"3r2k1/8/8/3p4/8/8/3R4/6K1 w - - 0 1", "d2d5", 100 - 500},
        // The queen behind the bishop joins once the bishop has gone: two pawns for it.
        {"6k1/8/8/4p3/3p4/2B5/1Q6/6K1 w - - 0 1", "c3d4", 100 - 330 + 100},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"4k3/8/2p5/3n4/8/8/8/3QK3 w - - 0 1", "d1d5", 320 - 950},

        // Promotion by capture: the pawn becomes a queen that is taken back.
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 500 + 850},
        {"1rr1k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 500 + 850 - 950},
    };
    for (const auto& c : cases) {
        ChessPosition p = position_of(c.fen);
        const int32_t m = p.move_from_uci(c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(ChessSearch::see(p, m), c.value) << c.fen << " " << c.move;
    }
    // The search also asks about pseudo-legal moves: a king taking a defended pawn.
    const ChessPosition p = position_of("8/8/8/8/8/3p4/2p5/3K2k1 w - - 0 1");
    EXPECT_EQ(ChessSearch::see(p, Chess::encode_move(3, 10, 0, Chess::FLAG_CAPTURE)), 100 - 20000);
}

// The pruning spares quiet moves that check; it tells them before making them.
// Every quiet move of positions with direct, discovered and blocked checks must be
// told as making it shows (castling always counts as a check).
TEST(Search, QuietChecksToldBeforeTheMove) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/3R4/4K3 w - - 0 1",           // the rook's own lines
        "4k3/8/8/8/4N3/8/4R3/4K3 w - - 0 1",         // the knight uncovers the rook
        "4k3/8/8/2B5/8/8/8/R3K2R w KQ - 0 1",        // bishop moves, castling
        "r3k2r/8/8/3p4/8/8/1b6/R3K2R b KQkq - 0 1",  // Black's side
        "4k3/8/3P4/8/1Q6/8/6B1/4K2N w - - 0 1",      // pawn, queen, knight checks
        "3qk3/8/8/8/3P4/8/8/3RK3 w - - 0 1",         // a pawn stands in the file
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    };
    for (const char* fen : fens) {
        DepthSearch s(1);
        s.start(position_of(fen));
        s.cancel();
        std::vector<int32_t> moves;
        s.pos.gen_moves(moves);
        for (int32_t m : moves) {
            if (Chess::is_capture(m) || Chess::move_promo(m) != 0) continue;
            s.pos.make_move(m);
            const bool checks = s.pos.in_check() || (m & Chess::FLAG_CASTLE) != 0;
            s.pos.unmake_move();
            EXPECT_EQ(s.gives_check(m), checks) << fen << " " << Chess::move_to_uci(m);
        }
    }
}

// In check the move loop skips, without making them, the moves of pieces other than
// the king that land outside the evasion squares: every legal one must land inside.
// En passant is left to the loop (it takes a checker off another square).
TEST(Search, EvasionSquaresHoldEveryLegalEvasion) {
    constexpr uint64_t ANY = ~uint64_t{0};
    const struct {
        const char* fen;
        uint64_t squares;  // ANY: not compared, only the legal moves checked
    } cases[] = {
        {"3rk3/8/3N4/8/8/8/8/4K3 b - - 0 1", uint64_t{1} << 43},                  // knight d6
        {"4k3/3P4/8/8/q7/8/8/4K3 b - - 0 1", uint64_t{1} << 51},                  // pawn d7
        {"4k3/8/8/8/1b6/8/2P5/1N2K3 w - - 0 1", 0x2000000ULL | 0x40000 | 0x800},  // b4, c3, d2
        {"4k3/8/8/b7/8/8/1R6/r3K3 w - - 0 1", 0},                                 // double check
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", uint64_t{1} << 27},                 // taken en passant
        {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", ANY},  // many blocks
        {"rnb1kbnr/pppp1ppp/8/4p3/5P1q/8/PPPPP1PP/RNBQKBNR w KQkq - 1 3",
         0x80400000ULL | 0x2000},  // h4, g3, f2
    };
    for (const auto& c : cases) {
        ChessPosition p = position_of(c.fen);
        ASSERT_TRUE(p.in_check()) << c.fen;
        const uint64_t squares = ChessSearch::evasion_squares(p);
        if (c.squares != ANY) {
            EXPECT_EQ(squares, c.squares) << c.fen;
        }
        for (int32_t m : p.legal_moves()) {
            if (Chess::piece_type(p.board[Chess::move_from(m)]) == Chess::KING || (m & Chess::FLAG_EP))
                continue;
            EXPECT_TRUE((squares >> Chess::move_to(m)) & 1) << c.fen << " " << Chess::move_to_uci(m);
        }
    }
}

// The table's move is tried before any list is made when the generator would list
// it; a table entry of another position can hold any move integer. Every integer of
// the move's bits must be recognised exactly when the generator lists it (castling
// is never recognised: it is left to the list).
TEST(Search, TableMoveRecognisedExactlyWhenGenerated) {
    const char* const fens[] = {
        Chess::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",  // en passant
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",                                // promotions
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",  // in check
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",                               // en passant, white
        "4k3/4p3/4P3/8/8/p7/P7/4K3 b - - 0 1",                             // blocked pawns
    };
    std::vector<char> listed(size_t{1} << TtEntry::MOVE_BITS);
    for (const char* fen : fens) {
        const ChessPosition p = position_of(fen);
        for (bool captures_only : {false, true}) {
            std::vector<int32_t> moves;
            p.gen_moves(moves, captures_only);
            std::fill(listed.begin(), listed.end(), 0);
            for (int32_t m : moves)
                if (!(m & Chess::FLAG_CASTLE)) listed[static_cast<size_t>(m)] = 1;
            int mismatches = 0;
            for (int32_t m = 0; m < static_cast<int32_t>(listed.size()); ++m) {
                if (ChessSearch::generates(p, m, captures_only) == (listed[static_cast<size_t>(m)] != 0))
                    continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << fen << (captures_only ? " captures " : " all ") << Chess::move_to_uci(m)
                                  << " flags " << (m >> 15);
            }
        }
    }
}

TEST(Search, FiftyMoveClockDrawsBelowTheRootEvenWhenMating) {
    // Every white move is quiet, so with 99 half-moves each child stands at 100.
    const char* base = "6k1/5ppp/8/8/8/8/8/R5K1 w - - ";
    DepthSearch fresh(2), late(2);
    fresh.start(position_of(std::string(base) + "0 1"));
    late.start(position_of(std::string(base) + "99 80"));
    fresh.run_blocking();
    late.run_blocking();
    EXPECT_EQ(fresh.best_score, MATE - 1);
    EXPECT_EQ(late.best_score, 0);
}

TEST(Search, InsufficientMaterialBelowTheRootIsADraw) {
    // Nxe5 wins the last pawn but leaves a lone knight, which cannot mate: a draw,
    // worse than keeping the extra piece with the pawn still on the board.
    DepthSearch s(3);
    s.start(position_of("7k/8/8/4p3/8/5N2/8/4K3 w - - 0 1"));
    s.run_blocking();
    EXPECT_NE(Chess::move_to_uci(s.best_move), "f3e5");
    EXPECT_GT(s.best_score, 100);
}

TEST(Search, OneEarlierOccurrenceIsADraw) {
    // A queen up, but every move leads to a position the game has seen once.
    ChessPosition root = position_of("k7/8/8/8/8/8/8/KQ6 w - - 60 80");
    std::vector<int64_t> after_each;
    for (int32_t m : root.legal_moves()) {
        root.make_move(m);
        after_each.push_back(root.repetition_key());
        root.unmake_move();
    }
    // The game's keys, oldest first: the repetition test compares positions with the
    // same side to move, every second entry counting back from the newest.
    std::vector<int64_t> history;
    for (auto it = after_each.rbegin(); it != after_each.rend(); ++it) {
        history.push_back(*it);
        history.push_back(1);
    }
    history.pop_back();
    std::reverse(history.begin(), history.end());
    ASSERT_LE(history.size(), 60u);

    DepthSearch with_history(3), without(3);
    with_history.start(root, history);
    without.start(root);
    with_history.run_blocking();
    without.run_blocking();
    EXPECT_EQ(with_history.best_score, 0);
    EXPECT_GT(without.best_score, 800);
    // The root itself repeats the game's start but is never scored as a draw.
    EXPECT_NE(with_history.best_move, 0);
}

TEST(Search, TheRootIsNeverScoredAsARepetition) {
    // After Nf3 Nf6 Ng1 Ng8 the start position stands for the second time; the
    // search still plays from it, and only a knight's return to f3 is a repetition.
    ChessGame game;
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) ASSERT_TRUE(game.play_uci(m));
    std::vector<int64_t> keys(game.rep_keys.begin(), game.rep_keys.end() - 1);
    DepthSearch s(1);
    s.start(game.pos, keys);
    s.run_blocking();
    EXPECT_NE(Chess::move_to_uci(s.best_move), "g1f3");
    EXPECT_GT(s.best_score, 0);
}

TEST(Search, QuiescenceInCheckTriesQuietEvasions) {
    // Black's Rxe1+ is a capture that checks. Only after a pawn move that gives the
    // king air is there an escape, and a quiet one (Kg2 or Kh2): quiescence must
    // find it, or every move would look mated.
    DepthSearch s(1);
    s.start(position_of("4r1k1/5ppp/8/8/8/8/3P1PPP/4B2K w - - 0 1"));
    s.run_blocking();
    const std::string move = Chess::move_to_uci(s.best_move);
    EXPECT_TRUE(move == "g2g3" || move == "g2g4" || move == "h2h3" || move == "h2h4") << move;
    EXPECT_GT(s.best_score, -ChessSearch::MATE_BOUND);
    EXPECT_LT(s.best_score, -300);
}

TEST(Search, RootMoveOrderingScores) {
    // A fresh object at depth 1: no killers or history yet, and the root's first
    // move is the first legal one. Captures rank by victim, then attacker and any
    // promotion piece; en passant takes a pawn; quiet promotions come next.
    const ChessPosition root = position_of("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    DepthSearch s(1);
    s.start(root);
    const int32_t first = s.best_move;
    s.run_blocking();
    const struct {
        const char* move;
        int score;
    } cases[] = {
        {"b7a8q", 1000000 + 400 - 1 + 50},
        {"b7a8n", 1000000 + 400 - 1 + 20},
        {"h1h8", 1000000 + 400 - 4},
        {"e5d6", 1000000 + 100 - 1},
        {"b7b8q", 900000 + 5},
        {"b7b8n", 900000 + 2},
        {"e1g1", 0},
        {"e5e6", 0},
    };
    auto score_of = [&](const std::string& uci) {
        for (int i = 0; i < s.s_count[0]; ++i) {
            if (Chess::move_to_uci(s.s_moves[0][static_cast<size_t>(i)]) == uci)
                return s.s_scores[0][static_cast<size_t>(i)];
        }
        return -1;
    };
    const std::string first_uci = Chess::move_to_uci(first);
    for (const auto& c : cases) {
        if (c.move != first_uci) {
            EXPECT_EQ(score_of(c.move), c.score) << c.move;
        }
    }
    EXPECT_EQ(score_of(first_uci), 2000000);
}

TEST(Search, TableEntryPacksEveryFieldAtItsLimits) {
    // The widest move (all flags and a promotion), depth 0 and 255, all three kinds
    // and scores out to the search's bounds must come back unchanged, and no field
    // may leak into another.
    const int32_t widest = Chess::FLAG_CASTLE | Chess::FLAG_EP | Chess::FLAG_DOUBLE | Chess::FLAG_CAPTURE |
                           (7 << 12) | (63 << 6) | 63;
    const TtEntry cases[] = {
        {widest, 255, ChessSearch::TT_UPPER, ChessSearch::INF},
        {widest, 0, ChessSearch::TT_EXACT, -ChessSearch::INF},
        {0, 255, ChessSearch::TT_LOWER, -1},
        {1, 1, ChessSearch::TT_UPPER, 0},
        {0, 0, ChessSearch::TT_EXACT, MATE - 1},
    };
    for (const TtEntry& c : cases) {
        const int64_t v = c.pack();
        const TtEntry back = TtEntry::unpack(v);
        EXPECT_EQ(back.move, c.move) << v;
        EXPECT_EQ(back.depth, c.depth) << v;
        EXPECT_EQ(back.kind, c.kind) << v;
        EXPECT_EQ(back.score, c.score) << v;
        EXPECT_GE(v, 0);
    }
}

TEST(Search, TableReplacement) {
    ChessSearch s;
    s.start(position_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
    s.cancel();
    s.clear_tables();
    const int64_t h = s.pos.hash;
    s.s_bestmove[0] = 100;
    auto store = [&](int depth, int score, int kind) {
        s.s_depth[0] = depth;
        s.tt_store(0, score, kind);
        return s.tt_val_at(h);
    };
    int64_t v = store(5, 42, ChessSearch::TT_EXACT);
    EXPECT_EQ(s.tt_key_at(h), h);
    EXPECT_EQ(unpacked_depth(v), 5);
    EXPECT_EQ(unpacked_score(v), 42);
    EXPECT_EQ(unpacked_move(v), 100);
    // Shallower: kept. Equal depth: replaced. Deeper: replaced.
    EXPECT_EQ(unpacked_score(store(4, 7, ChessSearch::TT_LOWER)), 42);
    v = store(5, -13, ChessSearch::TT_UPPER);
    EXPECT_EQ(unpacked_score(v), -13);
    EXPECT_EQ(unpacked_kind(v), ChessSearch::TT_UPPER);
    EXPECT_EQ(unpacked_depth(store(9, 1, ChessSearch::TT_EXACT)), 9);
    // Another position in the same slot always replaces, even when shallower.
    s.pos.hash = h ^ (int64_t{1} << 40);
    store(0, 3, ChessSearch::TT_EXACT);
    EXPECT_EQ(s.tt_key_at(h), h ^ (int64_t{1} << 40));
    // Mate scores are stored relative to the node and depth is clamped.
    s.s_depth[3] = 300;
    s.s_bestmove[3] = Chess::FLAG_CASTLE | 4 | (6 << 6);
    s.tt_store(3, MATE - 5, ChessSearch::TT_EXACT);
    v = s.tt_val_at(s.pos.hash);
    EXPECT_EQ(unpacked_score(v), MATE - 2);
    EXPECT_EQ(unpacked_depth(v), 255);
    EXPECT_EQ(unpacked_move(v), Chess::FLAG_CASTLE | 4 | (6 << 6));
    s.tt_store(3, -MATE + 5, ChessSearch::TT_EXACT);
    EXPECT_EQ(unpacked_score(s.tt_val_at(s.pos.hash)), -MATE + 2);
}

const char* const MIDDLEGAME = "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2P1PN2/PP1NBPPP/R2QK2R w KQ - 0 9";

TEST(Search, TableSizeIsHeldInRangeAndANewSizeStartsEmpty) {
    DepthSearch s(6);
    s.start(position_of(MIDDLEGAME));
    s.run_blocking();
    const int64_t root = s.pos.hash;
    ASSERT_EQ(s.tt_key_at(root), root);
    // The same size keeps what the table holds; another size starts empty.
    s.set_table_bits(ChessSearch::TT_BITS);
    EXPECT_EQ(s.tt_key_at(root), root);
    s.set_table_bits(3);
    EXPECT_EQ(s.table_bits(), ChessSearch::MIN_TT_BITS);
    EXPECT_EQ(s.tt_key_at(root), 0);
    // A search in the smallest table still finds the mate.
    s.start(position_of("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
    EXPECT_EQ(Chess::move_to_uci(s.run_blocking()), "a1a8");
    EXPECT_EQ(s.best_score, MATE - 1);
}

TEST(Search, SameSettingsAndSeedGiveTheSameMove) {
    for (int noise : {0, 40}) {
        DepthSearch a(4), b(4);
        a.eval_noise = b.eval_noise = noise;
        a.noise_seed = b.noise_seed = 12345;
        a.start(position_of(MIDDLEGAME));
        b.start(position_of(MIDDLEGAME));
        EXPECT_EQ(a.run_blocking(), b.run_blocking());
        EXPECT_EQ(a.best_score, b.best_score);
        EXPECT_EQ(a.nodes, b.nodes);
    }
}

TEST(Search, TinySlicesReachTheSameResultAsOneBlockingRun) {
    DepthSearch blocking(5), sliced(5);
    blocking.start(position_of(MIDDLEGAME));
    blocking.run_blocking();
    sliced.start(position_of(MIDDLEGAME));
    int slices = 1;
    while (!sliced.step(1)) ++slices;
    EXPECT_GT(slices, 10);
    EXPECT_EQ(sliced.best_move, blocking.best_move);
    EXPECT_EQ(sliced.best_score, blocking.best_score);
    EXPECT_EQ(sliced.nodes, blocking.nodes);
    EXPECT_EQ(sliced.pos.to_fen(), blocking.pos.to_fen());
}

TEST(Search, CancelRestoresTheRootWhereverTheSearchStands) {
    const ChessPosition root = position_of(MIDDLEGAME);
    // Stop after every number of slices: each slice ends at an arbitrary point of
    // the frame machine, including just after a child returned.
    DepthSearch s(6);
    for (int cut = 1; cut <= 60; ++cut) {
        s.start(root);
        const int32_t fallback = s.best_move;
        bool finished = false;
        for (int i = 0; i < cut && !finished; ++i) finished = s.step(1);
        s.cancel();
        EXPECT_TRUE(s.done);
        EXPECT_TRUE(s.step(8000));
        ASSERT_EQ(s.pos.to_fen(), root.to_fen()) << cut;
        ASSERT_EQ(s.pos.hash, root.hash) << cut;
        ASSERT_EQ(s.pos.ply_count(), 0) << cut;
        if (s.depth_reached == 0) {
            EXPECT_EQ(s.best_move, fallback);
        }
    }
}

TEST(Search, TimeBudget) {
    // Depth 1 completes however small the budget; no further iteration is begun
    // once half of it is gone.
    ChessSearch s;
    s.max_depth = 64;
    s.time_ms = 0;
    s.start(position_of(MIDDLEGAME));
    s.run_blocking();
    EXPECT_EQ(s.depth_reached, 1);
    EXPECT_NE(s.best_move, 0);

    ChessSearch timed;
    timed.max_depth = 64;
    timed.time_ms = 100;
    timed.start(position_of(MIDDLEGAME));
    timed.run_blocking();
    EXPECT_GE(timed.depth_reached, 1);
    EXPECT_LT(timed.depth_reached, 64);
    EXPECT_LT(timed.elapsed_ms, 1000);
    EXPECT_TRUE(timed.pos.ply_count() == 0);
}

TEST(Search, ConfigureKeepsAbsentKeys) {
    ChessSearch s;
    s.configure(Dict{{"max_depth", 2.9},
                     {"time_ms", 300},
                     {"eval_noise", 15.7},
                     {"positional", 0.25},
                     {"quiescence", false},
                     {"null_move", false},
                     {"pawn_structure", false}});
    EXPECT_EQ(s.max_depth, 2);
    EXPECT_EQ(s.time_ms, 300);
    EXPECT_EQ(s.eval_noise, 15);
    EXPECT_DOUBLE_EQ(s.positional, 0.25);
    EXPECT_FALSE(s.use_quiescence);
    EXPECT_FALSE(s.use_null_move);
    EXPECT_FALSE(s.use_pawn_structure);
    s.configure(Dict{{"max_depth", 7}, {"time_ms", "fast"}, {"quiescence", 1}});
    EXPECT_EQ(s.max_depth, 7);
    EXPECT_EQ(s.time_ms, 300);
    EXPECT_FALSE(s.use_quiescence);
    // Hostile sizes are held within range rather than overflowing.
    s.configure(Dict{{"max_depth", 1e300}, {"time_ms", -1e300}, {"eval_noise", 1e12}});
    EXPECT_EQ(s.max_depth, 2147483647);
    EXPECT_EQ(s.time_ms, -2147483647 - 1);
    EXPECT_EQ(s.eval_noise, 20000);
}

TEST(Search, PrincipalVariationStartsWithTheBestMove) {
    DepthSearch s(4);
    s.start(position_of(MIDDLEGAME));
    s.run_blocking();
    const std::vector<int32_t> pv = s.principal_variation();
    ASSERT_FALSE(pv.empty());
    EXPECT_EQ(pv[0], s.best_move);
    EXPECT_EQ(s.pos.ply_count(), 0);
}

}  // namespace

TEST(Search, EngineLimits) {
    // Root moves: only the legal ones listed are searched; none legal means all.
    struct RootCase {
        const char* name;
        std::vector<std::string> listed;
        std::vector<std::string> allowed;
    };
    const RootCase cases[] = {
        {"the mate left out", {"g1f1", "g1h1", "a1a2"}, {"g1f1", "g1h1", "a1a2"}},
        {"illegal entries ignored", {"e2e4", "a1a8", "g1g3"}, {"a1a8"}},
        {"nothing legal listed", {"e7e5"}, {"a1a8"}},
    };
    for (const RootCase& c : cases) {
        DepthSearch s(4);
        ChessPosition root = position_of("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        for (const std::string& uci : c.listed) {
            const int32_t m = root.move_from_uci(uci);
            s.root_moves.push_back(m != 0 ? m : 1);
        }
        s.start(root);
        s.run_blocking();
        const std::string best = Chess::move_to_uci(s.best_move);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), best), c.allowed.end())
            << c.name << ": " << best;
    }
    // Node limit: checked once per batch of dispatches, so it is passed by less
    // than a batch, and it ends even the first iteration.
    for (int64_t limit : {1, 600, 5000}) {
        DepthSearch s(64);
        s.node_limit = limit;
        s.start(position_of(MIDDLEGAME));
        s.run_blocking();
        EXPECT_LT(s.nodes, limit + 512) << limit;
        EXPECT_NE(s.best_move, 0) << limit;
        EXPECT_EQ(s.pos.ply_count(), 0) << limit;
    }
}

TEST(Search, FirstIterationEndsFarPastTheBudget) {
    // Hundreds of moves per node: depth 1 alone takes far longer than the budget,
    // so the search gives the best root move found by the hard limit instead.
    ChessSearch s;
    s.max_depth = 64;
    s.time_ms = 10;
    ChessPosition root = position_of("rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1");
    s.start(root);
    s.run_blocking();
    EXPECT_EQ(s.depth_reached, 0);
    EXPECT_TRUE(root.is_legal(s.best_move));
    EXPECT_EQ(s.pos.ply_count(), 0);
    // Generous against a loaded machine; without the limit this takes minutes.
    EXPECT_LT(s.elapsed_ms, 5000);
}

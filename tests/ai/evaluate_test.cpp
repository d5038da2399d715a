// Static evaluation: the documented reference scores, pawn-structure terms, noise
// bounds and the pawn cache's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "ai/search.h"
#include "ai_test_util.h"

namespace {

struct EvalCase {
    const char* name;
    const char* fen;
    double positional;
    int expected;
};

TEST(Evaluate, ReferenceScores) {
    const EvalCase cases[] = {
        {"start, white to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1.0, 10},
        {"start, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 1.0, 10},
        // The e-pawn's squares (39) and the freed bishop and queen (16 together).
        {"after e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1.0, -45},
        {"after e4, half weight", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0.5, -17},
        {"after e4, weight above one", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 2.0,
         -45},
        // Phase 2, so the mop-up term (58) applies after tapering; the rook's open
        // file, its squares and the kings' squares add the rest.
        {"KR v K, white to move", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 1.0, 595},
        {"KR v K, black to move", "4k3/8/8/8/8/8/8/4K2R b - - 0 1", 1.0, -575},
    };
    for (const EvalCase& c : cases) {
        ChessSearch s;
        s.positional = c.positional;
        EXPECT_EQ(s.evaluate(position_of(c.fen)), c.expected) << c.name;
    }
}

TEST(Evaluate, EvaluatesItsOwnCopy) {
    ChessSearch s;
    s.start(position_of("4k3/8/8/8/8/8/8/4K2R b - - 0 1"));
    EXPECT_EQ(s.evaluate(), -575);
}

// The same position with the colours exchanged (ranks mirrored, side to move,
// castling rights and en-passant square swapped).
std::string mirrored(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castling, ep, rest;
    in >> board >> side >> castling >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::stringstream rows(board);
    for (std::string r; std::getline(rows, r, '/');) ranks.push_back(r);
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        for (char ch : *it) out += std::isalpha(static_cast<unsigned char>(ch)) ? (ch ^ 0x20) : ch;
    }
    std::string rights;
    for (char ch : castling) rights += ch == '-' ? ch : static_cast<char>(ch ^ 0x20);
    std::sort(rights.begin(), rights.end());
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return out + (side == "w" ? " b " : " w ") + rights + " " + ep + rest;
}

TEST(Evaluate, ColoursExchangedScoreAlike) {
    // Every term must treat the colours alike: a sign or a mirroring slip in any of
    // them shows as a difference here. The positions have attacks on the king,
    // open files, passed and blockaded pawns and a bishop pair.
    const char* const fens[] = {
        "r1bq1rk1/pp3ppp/2n1pn2/2bp4/2B5/2N1PN2/PP1Q1PPP/R3KB1R w KQ - 0 9",
        "2r3k1/1pq2ppp/p3p3/3nP3/1b1N1Q2/1B6/PP4PP/3R2K1 b - - 0 24",
        "8/2k5/1pP5/1P1K4/8/6p1/6P1/8 w - - 0 50",
        "r3k2r/ppq2ppp/2n1b3/3pP3/1b1P4/2NB1N2/PP1Q1PPP/R3K2R w KQkq d6 0 12",
        "6k1/5p1p/4p1p1/3pP3/2rP1P2/p1R3P1/P5KP/8 b - - 0 35",
    };
    for (const char* fen : fens) {
        ChessSearch s;
        EXPECT_EQ(s.evaluate(position_of(fen)), s.evaluate(position_of(mirrored(fen)))) << fen;
    }
}

// Each pair differs in one feature; the first must score better for White, to move.
TEST(Evaluate, ActivityTermsPreferTheBetterPosition) {
    const struct {
        const char* name;
        const char* better;
        const char* worse;
    } cases[] = {
        {"rook on the open file", "3rk3/p4ppp/8/8/8/8/P4PPP/3R2K1 w - - 0 1",
         "3rk3/p4ppp/8/8/8/8/P4PPP/5RK1 w - - 0 1"},
        {"a free passed pawn rather than a blockaded one", "4k3/8/8/3P4/8/8/8/2n1K3 w - - 0 1",
         "4k3/8/3n4/3P4/8/8/8/4K3 w - - 0 1"},
        {"the passer's own king near it, the other king far", "6k1/8/8/8/8/1P6/1K6/8 w - - 0 1",
         "1k6/8/8/8/8/1P6/8/6K1 w - - 0 1"},
        {"the king behind its pawns rather than on open files", "r5k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
         "r5k1/5ppp/8/8/8/8/5PPP/1K1R4 w - - 0 1"},
        {"queen and knight at the king", "6k1/5ppp/8/6N1/7Q/8/5PPP/6K1 w - - 0 1",
         "6k1/5ppp/8/8/8/8/1Q3PPP/1N4K1 w - - 0 1"},
    };
    for (const auto& c : cases) {
        ChessSearch s;
        EXPECT_GT(s.evaluate(position_of(c.better)), s.evaluate(position_of(c.worse))) << c.name;
    }
}

// The shelter and the passed pawns are found with shifts of whole bit sets, where a
// square on the a or h file can wrap to the other edge, a fill can stop short and a
// rank can be taken on the wrong side of the king. Queens keep the middle-game
// weight (the shelter's) in the taper. Scores from the per-file and per-pawn walk
// these terms were first written as.
TEST(Evaluate, ShelterAndPassersAtTheBoardsEdges) {
    const EvalCase cases[] = {
        {"side by side on one rank, both passed", "3q3k/8/8/3pP3/8/8/8/3Q2K1 w - - 0 1", 1.0, 52},
        {"h-pawn passed beside an a-pawn a rank up", "3qk3/p7/8/7P/8/8/8/3QK3 w - - 0 1", 1.0, 65},
        {"a-pawn passed beside an h-pawn a rank up", "3qk3/8/7p/P7/8/8/8/3QK3 b - - 0 1", 1.0, -45},
        // Five ranks apart, the farthest a fill has to reach; the knight in front
        // would halve a passer's bonus.
        {"a2 stopped by b7", "3qk3/1p6/8/8/8/N7/P7/3QK3 w - - 0 1", 1.0, 281},
        {"a7 stopped by b2", "3qk3/p7/n7/8/8/8/1P6/3QK3 b - - 0 1", 1.0, 281},
        {"king in the h corner: g near, h far", "r2qk3/8/8/8/8/7P/6P1/R2Q3K w - - 0 1", 1.0, 253},
        {"king in the a corner: a and b near", "1q4k1/5ppp/8/8/8/8/PP6/K2Q4 w - - 0 1", 1.0, -77},
        {"black king on its second rank", "3q4/k7/1p6/p7/8/8/6PP/3Q3K b - - 0 1", 1.0, 99},
        {"a file with a near and a far pawn counts once", "3q2k1/8/8/8/8/6P1/6PP/3Q2K1 w - - 0 1", 1.0, 340},
        {"near, far and open files on both wings", "3q2k1/6p1/5p1p/8/8/P7/1P6/K2Q4 b - - 0 1", 1.0, 143},
    };
    for (const EvalCase& c : cases) {
        ChessSearch s;
        EXPECT_EQ(s.evaluate(position_of(c.fen)), c.expected) << c.name;
    }
}

struct PawnCase {
    const char* name;
    const char* fen;
    int mg, eg;
};

TEST(Evaluate, PawnStructureTerms) {
    const PawnCase cases[] = {
        // a-pawns doubled (-10/-20) and isolated (-24/-30), both passed (+5+10 / +10+20);
        // the h-pawn isolated (+12/+15) and passed (-5/-10 for White).
        {"doubled isolated passed", "4k3/7p/8/8/8/P7/P7/4K3 w - - 0 1", -12, -15},
        // e5 and d5 stand beside each other: neither stops the other.
        {"side by side both passed", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 25 - 15, 60 - 35},
        // With the black pawn on d6, each is ahead of the other on a neighbouring file.
        {"facing, neither passed", "4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", 0, 0},
    };
    for (const PawnCase& c : cases) {
        ChessSearch s;
        s.start(position_of(c.fen));
        const auto [mg, eg] = s.pawn_eval();
        EXPECT_EQ(mg, c.mg) << c.name;
        EXPECT_EQ(eg, c.eg) << c.name;
    }
}

TEST(Evaluate, HostilePositionalWeightKeepsScoresInRange) {
    // Material is level after 1.e4, so any weighting of the piece-square sums stays
    // far from the search's bounds; a huge negative weight from a level file must not
    // overflow the sums or push the score past them.
    const ChessPosition p = position_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    for (double weight : {-1e300, -1e6, -1000.0}) {
        ChessSearch s;
        s.configure(Dict{{"positional", weight}});
        EXPECT_LT(std::abs(s.evaluate(p)), 1000) << weight;
    }
}

TEST(Evaluate, NoiseIsRepeatableAndBounded) {
    const ChessPosition p =
        position_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    ChessSearch plain;
    const int base = plain.evaluate(p);
    bool varied = false;
    ChessSearch a, b;
    a.eval_noise = b.eval_noise = 25;
    for (int64_t seed = 0; seed < 200; ++seed) {
        a.noise_seed = b.noise_seed = seed * 2654435761LL;
        const int sa = a.evaluate(p);
        EXPECT_EQ(sa, b.evaluate(p));
        EXPECT_LE(std::abs(sa - base), 25);
        varied = varied || sa != base;
    }
    EXPECT_TRUE(varied);
}

TEST(Evaluate, NoiseUsesTheSignedShiftAndANonNegativeRemainder) {
    // The noise is ((hash >> 17, sign kept) ^ seed) mod 2n + 1 taken in 0 .. 2n,
    // minus n. Negative keys show both the shift's sign and the remainder's.
    struct NoiseCase {
        int64_t hash;
        int64_t seed;
        int expected;  // with n = 25
    };
    const NoiseCase cases[] = {
        {-1, 0, 25},                              // -1 >> 17 = -1; -1 mod 51 = 50
        {-(int64_t{1} << 17) - 1, 0, 24},         // floor shift: -2; -2 mod 51 = 49
        {int64_t{51} << 17, 0, -25},              // 51 mod 51 = 0
        {int64_t{60} << 17, 3, -25 + (63 % 51)},  // seed mixed in by XOR: 60 ^ 3 = 63
    };
    const ChessPosition start = ChessPosition::start();
    ChessSearch plain, noisy;
    noisy.eval_noise = 25;
    const int base = plain.evaluate(start);
    for (const NoiseCase& c : cases) {
        ChessPosition p = start.copy();
        p.hash = c.hash;
        noisy.noise_seed = c.seed;
        EXPECT_EQ(noisy.evaluate(p) - base, c.expected) << c.hash;
    }
}

TEST(Evaluate, ActivityKeptByPositionKeyIsThePositionsOwn) {
    // Pieces on different squares with the same pawns, so only the activity terms
    // tell them apart.
    const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 6 5",
        "r2qk2r/pppp1ppp/2n2n2/2b1p3/2B1P1b1/3P1N2/PPP2PPP/RNBQ1RK1 w kq - 1 7",
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    };
    std::vector<ChessPosition> positions;
    std::vector<int> fresh;
    for (const char* fen : fens) {
        positions.push_back(position_of(fen));
        fresh.push_back(ChessSearch().evaluate(positions.back()));
    }
    // The same key slots: the first position's key with higher bits changed, and
    // the key 0, which marks an empty slot.
    const int64_t keys[] = {positions[0].hash + (int64_t{1} << 40), positions[0].hash ^ (int64_t{1} << 60),
                            0};
    ChessSearch s;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(s.evaluate(positions[i]), fresh[i]) << fens[i] << " round " << round;
        for (size_t i = 1; i < positions.size(); ++i) {
            for (int64_t key : keys) {
                ChessPosition p = positions[i].copy();
                p.hash = key;
                EXPECT_EQ(s.evaluate(p), fresh[i]) << fens[i] << " under key " << key;
            }
        }
    }
}

TEST(Evaluate, PawnCacheEmptiedWhenFull) {
    ChessSearch s;
    // The cache keys on the pawn hash alone, so distinct hashes stand for distinct
    // pawn structures.
    ChessPosition p = position_of("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
    const int limit = PawnCache::LIMIT;
    for (int i = 1; i <= limit + 3; ++i) {
        p.pawn_hash = int64_t{i} * 0x9e3779b97f4a7c15LL;
        s.evaluate(p);
        const size_t expected = i <= limit + 1 ? static_cast<size_t>(i) : static_cast<size_t>(i - limit - 1);
        ASSERT_EQ(s.pawn_cache_size(), expected) << i;
    }
    // A hit adds nothing.
    s.evaluate(p);
    EXPECT_EQ(s.pawn_cache_size(), 2u);
    s.clear_tables();
    EXPECT_EQ(s.pawn_cache_size(), 0u);
}

}  // namespace

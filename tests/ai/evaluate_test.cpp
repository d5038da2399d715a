// Static evaluation: the documented reference scores, pawn-structure terms, noise
// bounds and the pawn cache's bound.
#include <gtest/gtest.h>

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
        {"after e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1.0, -30},
        {"after e4, half weight", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0.5, -10},
        {"after e4, weight above one", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 2.0,
         -30},
        // Phase 2, so the mop-up term (58) applies after tapering.
        {"KR v K, white to move", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 1.0, 577},
        {"KR v K, black to move", "4k3/8/8/8/8/8/8/4K2R b - - 0 1", 1.0, -557},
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
    EXPECT_EQ(s.evaluate(), -557);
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

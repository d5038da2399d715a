// The computer player: the order of its random draws, the blunder path, turns with
// no or one legal move, cancelling, and repeatability with a seed.
#include "ai/ai_player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ai/difficulty.h"
#include "common/rng.h"
#include "core/game.h"

namespace {

// Levels with known settings, written to a scratch file for the whole suite.
class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = ::testing::TempDir() + "ai_player_levels.json";
        std::ofstream(path) << R"({"levels": {
            "always_blunders": {"blunder_chance": 1.0, "max_depth": 3},
            "noisy": {"blunder_chance": 0.0, "max_depth": 3, "time_ms": 100000, "eval_noise": 60},
            "medium": {"blunder_chance": 0.0, "max_depth": 3, "time_ms": 100000}}})";
        Difficulty::set_path(path);
    }
    static void TearDownTestSuite() { Difficulty::set_path(""); }
};

const char* const MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST_F(Player, FinishedGameGivesNoMoveAndDrawsOnlyTheSeed) {
    ChessGame game;
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) ASSERT_TRUE(game.play_uci(m));
    ASSERT_TRUE(game.is_over());
    ChessAI ai("always_blunders", 7);
    ai.begin(game);
    EXPECT_FALSE(ai.thinking);
    EXPECT_TRUE(ai.search.done);
    EXPECT_TRUE(ai.step());
    EXPECT_EQ(ai.chosen_move, 0);
    Rng expected(7);
    EXPECT_EQ(ai.search.noise_seed, static_cast<int64_t>(expected.next_u32()));
    EXPECT_EQ(ai.rng.next_u64(), expected.next_u64());
}

TEST_F(Player, BlunderDrawsSeedThenTestThenIndex) {
    ChessGame game(MIDDLEGAME);
    const std::vector<int32_t> legal = game.legal_moves();
    for (int64_t seed : {1, 2, 3, 99}) {
        ChessAI ai("always_blunders", seed);
        ai.begin(game);
        Rng expected(static_cast<uint64_t>(seed));
        EXPECT_EQ(ai.search.noise_seed, static_cast<int64_t>(expected.next_u32()));
        expected.next_real();
        const int32_t move =
            legal[static_cast<size_t>(expected.range(0, static_cast<int64_t>(legal.size()) - 1))];
        EXPECT_TRUE(ai.thinking);
        EXPECT_TRUE(ai.search.done);
        EXPECT_EQ(ai.search.depth_reached, 0);
        EXPECT_TRUE(ai.step());
        EXPECT_FALSE(ai.thinking);
        EXPECT_EQ(ai.chosen_move, move);
        EXPECT_EQ(ai.search.nodes, 0);
    }
}

TEST_F(Player, SingleLegalMoveIsPlayedAtTheFirstStep) {
    ChessGame game("6rk/8/8/8/8/8/8/7K w - - 0 1");
    ChessAI ai("medium", 5);
    ai.begin(game);
    EXPECT_TRUE(ai.step());
    EXPECT_EQ(Chess::move_to_uci(ai.chosen_move), "h1h2");
}

TEST_F(Player, SearchesWhenNoBlunderAndHandsOutTheSearchMove) {
    ChessGame game(MIDDLEGAME);
    ChessAI ai("medium", 5);
    ai.begin(game);
    EXPECT_TRUE(ai.thinking);
    int steps = 1;
    while (!ai.step(200)) ++steps;
    EXPECT_FALSE(ai.thinking);
    EXPECT_EQ(ai.chosen_move, ai.search.best_move);
    EXPECT_EQ(ai.search.depth_reached, 3);
    EXPECT_TRUE(game.pos.is_legal(ai.chosen_move));
    // The game's own position is untouched.
    EXPECT_EQ(game.fen(), MIDDLEGAME);
}

TEST_F(Player, CancelAbandonsTheTurn) {
    ChessGame game(MIDDLEGAME);
    ChessAI ai("noisy", 5);
    ai.set_config(Dict{{"max_depth", 30}, {"time_ms", 100000}});
    ai.begin(game);
    EXPECT_FALSE(ai.step(1));
    ai.cancel();
    EXPECT_FALSE(ai.thinking);
    EXPECT_EQ(ai.chosen_move, 0);
    EXPECT_TRUE(ai.step());
    EXPECT_EQ(ai.chosen_move, 0);
    EXPECT_EQ(ai.search.pos.to_fen(), MIDDLEGAME);
}

TEST_F(Player, SameSeedSameGameSameMove) {
    ChessGame game(MIDDLEGAME);
    for (int64_t seed : {11, 12, 13}) {
        ChessAI a("noisy", seed), b("noisy", seed);
        EXPECT_EQ(a.choose(game), b.choose(game));
        EXPECT_EQ(a.search.best_score, b.search.best_score);
    }
}

TEST_F(Player, UnknownLevelPlaysMedium) {
    ChessAI ai("impossible", 1);
    EXPECT_EQ(ai.level, "impossible");
    EXPECT_EQ(ai.config, Difficulty::get_level("medium"));
    EXPECT_EQ(ai.search.max_depth, 3);
}

}  // namespace

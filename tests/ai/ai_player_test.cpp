// The computer player: the order of its random draws, the blunder path, turns with
// no or one legal move, cancelling, and repeatability with a seed.
#include "ai/ai_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ai/difficulty.h"
#include "ai_test_util.h"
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

namespace {

// The packaged ladder.
class Ladder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Difficulty::set_path(std::string(TORVANE_SOURCE_DIR) + "/data/difficulty.json");
    }
    static void TearDownTestSuite() { Difficulty::set_path(""); }

    static ChessGame game_after(const std::string& fen, const std::string& moves) {
        ChessGame game(fen);
        std::istringstream in(moves);
        for (std::string m; in >> m;) EXPECT_TRUE(game.play_uci(m)) << m;
        return game;
    }
};

// What every level from Easy up always sees, whatever the draws: a mate in one, and
// taking back a piece just taken when that is about as good as the best move (in
// the second half not recapturing costs a piece, inside a real mistake's range).
TEST_F(Ladder, MiddleLevelsAlwaysMateInOneAndRecapture) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves;
        std::vector<std::string> accepted;
    };
    const Case cases[] = {
        {"back rank", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", {"a1a8"}},
        {"queen and king", "k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", "", {"g1g8", "g1a7"}},
        {"scholar's mate", Chess::START_FEN, "e2e4 e7e5 f1c4 b8c6 d1f3 d7d6", {"f3f7"}},
        {"mate, not the rook", "6k1/5ppp/8/8/8/8/5PPP/1b1R2K1 w - - 0 1", "", {"d1d8"}},
        {"bishop for knight", Chess::START_FEN, "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 b5c6", {"d7c6", "b7c6"}},
        {"queens off", Chess::START_FEN, "e2e4 e7e5 d2d4 e5d4 d1d4 d8f6 d4f6", {"g8f6", "g7f6"}},
        {"pawn takes back", Chess::START_FEN, "e2e4 d7d5 e4d5 g8f6 c2c4 c7c6 d5c6", {"b8c6", "b7c6"}},
    };
    for (const char* level : {"easy", "medium"}) {
        for (const Case& c : cases) {
            ChessGame game = game_after(c.fen, c.moves);
            for (int64_t seed = 0; seed < 12; ++seed) {
                ChessAI ai(level, seed);
                const std::string move = Chess::move_to_uci(ai.choose(game));
                EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), move), c.accepted.end())
                    << level << ", " << c.name << ", seed " << seed << ": " << move;
                EXPECT_FALSE(ai.candidates.empty()) << level << " plays by the human-like model";
            }
        }
    }
}

// The Beginner misses things, but takes a queen left hanging most of the time, and
// its mistakes stay within its range: it is not the random mover it beats.
TEST_F(Ladder, BeginnerTakesAHangingQueenMostOfTheTime) {
    const ChessGame game("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    int took = 0;
    const int tries = 40;
    for (int64_t seed = 0; seed < tries; ++seed) {
        ChessAI ai("beginner", seed);
        if (Chess::move_to_uci(ai.choose(game)) == "f3h4") ++took;
        EXPECT_GE(ai.target_loss, 0);
        EXPECT_LE(ai.target_loss, ai.model.mistake_max);
    }
    EXPECT_GE(took, tries * 3 / 4);
    EXPECT_LT(took, tries + 1);
}

// With a big material lead the weakest level still ends the game against moves
// picked at random.
TEST_F(Ladder, BeginnerMatesWithABigLead) {
    int mates = 0;
    for (int64_t seed = 0; seed < 3; ++seed) {
        ChessGame game("4k3/8/8/8/8/8/8/R2QK3 w - - 0 1");
        ChessAI ai("beginner", seed);
        Rng opponent(static_cast<uint64_t>(seed) + 100);
        for (int ply = 0; ply < 160 && !game.is_over(); ++ply) {
            if (game.side_to_move() == Chess::WHITE) {
                ASSERT_TRUE(game.play(ai.choose(game)));
            } else {
                const std::vector<int32_t> legal = game.legal_moves();
                ASSERT_TRUE(game.play(
                    legal[static_cast<size_t>(opponent.range(0, static_cast<int64_t>(legal.size()) - 1))]));
            }
        }
        if (game.is_over() && game.winner == Chess::WHITE) ++mates;
    }
    EXPECT_EQ(mates, 3);
}

// The style is drawn once per game: the same seed and history give the same moves,
// and a new game draws a new style.
TEST_F(Ladder, StyleIsKeptThroughAGame) {
    const ChessGame game = game_after(Chess::START_FEN, "e2e4 e7e5 g1f3 b8c6");
    ChessAI a("easy", 3), b("easy", 3);
    std::vector<double> biases;
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(a.choose(game), b.choose(game));
        std::vector<double> now;
        for (const ChessAI::Candidate& c : a.candidates)
            if (c.move == game.pos.copy().move_from_uci("d2d3")) now.push_back(c.bias);
        ASSERT_EQ(now.size(), 1u);
        if (!biases.empty()) {
            EXPECT_EQ(now[0], biases[0]);
        }
        biases.push_back(now[0]);
    }
    bool changed = false;
    for (int g = 0; g < 5 && !changed; ++g) {
        a.new_game();
        a.choose(game);
        for (const ChessAI::Candidate& c : a.candidates)
            if (c.move == game.pos.copy().move_from_uci("d2d3") && c.bias != biases[0]) changed = true;
    }
    EXPECT_TRUE(changed);
}

// The reply time: within the level's range, quick for an only move or a recapture,
// longer in harder positions, shorter in the first moves.
TEST(ThinkTimeModel, StaysInItsBounds) {
    const ThinkTime t = ThinkTime::from(Dict{{"think_ms", {1000, 3000}}});
    ASSERT_EQ(t.min_ms, 1000);
    ASSERT_EQ(t.max_ms, 3000);
    for (double c : {0.0, 0.5, 1.0, 2.0, 3.0, 99.0}) {
        for (double u : {0.0, 0.5, 0.999, 5.0}) {
            for (bool opening : {false, true}) {
                const int ms = t.reply_ms(c, false, false, opening, u);
                EXPECT_GE(ms, 1000) << c << " " << u;
                EXPECT_LE(ms, 3000) << c << " " << u;
            }
            const int only = t.reply_ms(c, false, true, false, u);
            EXPECT_GE(only, ThinkTime::ONLY_MOVE_MIN_MS);
            EXPECT_LE(only, ThinkTime::ONLY_MOVE_MAX_MS);
            const int recapture = t.reply_ms(c, true, false, false, u);
            EXPECT_GE(recapture, ThinkTime::RECAPTURE_MIN_MS);
            EXPECT_LE(recapture, ThinkTime::RECAPTURE_MAX_MS);
        }
    }
    EXPECT_LT(t.reply_ms(0.7, false, false, false, 0.5), t.reply_ms(2.5, false, false, false, 0.5));
    EXPECT_LT(t.reply_ms(1.5, false, false, true, 0.5), t.reply_ms(1.5, false, false, false, 0.5));
    // A level without a think time, or with a short one, never waits longer.
    EXPECT_EQ(ThinkTime::from(Dict::object()).reply_ms(2.0, true, true, false, 0.5), 0);
    const ThinkTime brief = ThinkTime::from(Dict{{"think_ms", {300, 200}}});
    EXPECT_EQ(brief.min_ms, 200);
    EXPECT_LE(brief.reply_ms(1.0, false, true, false, 0.9), 300);
    for (const char* bad : {R"({"think_ms": 5})", R"({"think_ms": [1]})", R"({"think_ms": ["a", 2]})"})
        EXPECT_EQ(ThinkTime::from(parse_dict(bad)).max_ms, 0) << bad;
}

// Complexity: quiet simple endings low, tactics and threats high.
TEST(Complexity, RisesWithThreatsAndMaterial) {
    ChessPosition quiet = position_of("8/5k2/8/8/8/8/2K5/8 w - - 0 1");
    ChessPosition opening = position_of(Chess::START_FEN);
    ChessPosition threats =
        position_of("r1bqk2r/pppp1ppp/2n2n2/2b1p1N1/2B1P3/8/PPPP1PPP/RNBQK2R b KQkq - 5 4");
    const double a = ChessAI::complexity_of(quiet), b = ChessAI::complexity_of(opening),
                 c = ChessAI::complexity_of(threats);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_GE(a, 0.5);
    EXPECT_LE(c, 3.0);
}

// The budget is search time: slices with long gaps between them (frames drawn, the
// game paused) still search the whole budget.
TEST(SearchBudget, GapsBetweenSlicesDoNotSpendIt) {
    const ChessGame game(MIDDLEGAME);
    ChessAI ai("none", 1);
    ai.set_config(Dict{{"max_depth", 64}, {"time_ms", 120}});
    ai.begin(game);
    EXPECT_EQ(ai.budget_ms(), 120);
    const auto t0 = std::chrono::steady_clock::now();
    int slices = 0;
    while (!ai.step(4000)) {
        if (++slices % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    const double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Ended by the budget's rules (half of it spent after an iteration, or all of it),
    // not by the wall clock.
    EXPECT_GE(ai.search_usec, 60000);
    EXPECT_LE(ai.search_usec, 200000);
    EXPECT_GT(wall_ms, ai.search_usec / 1000.0 + 60.0);
    EXPECT_TRUE(game.pos.copy().is_legal(ai.chosen_move));
    EXPECT_EQ(ai.search.time_ms, 120) << "the level's budget is kept for the next turn";
    // The owner's cap: the move found so far, at once.
    ai.begin(game);
    ai.step(2000);
    ai.finish_now();
    EXPECT_FALSE(ai.thinking);
    EXPECT_TRUE(game.pos.copy().is_legal(ai.chosen_move));
}

// A clock's soft share follows the search's course: more time while the best move
// changes or the score falls, the plain share once the move has stood a while.
TEST(ClockPace, StretchesWhileTheMoveChangesOrTheScoreFalls) {
    struct Iter {
        int depth;
        int32_t move;
        int score;
    };
    struct Case {
        const char* what;
        std::vector<Iter> iterations;
        double at_least, at_most;
    };
    const Case cases[] = {
        {"nothing deep enough to judge", {{1, 7, 40}, {2, 9, -200}, {3, 5, 300}}, 1.0, 1.0},
        {"one move from the first iteration, a level score",
         {{1, 7, 30}, {2, 7, 25}, {3, 7, 30}, {4, 7, 28}, {5, 7, 30}, {6, 7, 29}, {7, 7, 30}},
         1.0,
         1.0},
        {"the move changed at the last iteration",
         {{1, 7, 30}, {2, 7, 25}, {3, 7, 30}, {4, 7, 28}, {5, 7, 30}, {6, 7, 29}, {7, 9, 31}},
         1.5,
         1.7},
        {"a held move whose score falls",
         {{4, 7, 40}, {5, 7, 40}, {6, 7, 40}, {7, 7, 40}, {8, 7, -40}},
         1.3,
         1.5},
        {"a held move whose score rises",
         {{4, 7, 40}, {5, 7, 40}, {6, 7, 40}, {7, 7, 40}, {8, 7, 140}},
         1.0,
         1.0},
        {"odd and even depths swinging reads as a small fall at most",
         {{4, 7, 60}, {5, 7, 0}, {6, 7, 60}, {7, 7, 0}, {8, 7, 60}, {9, 7, 0}, {10, 7, 60}, {11, 7, 0}},
         1.0,
         1.2},
        {"a changed move and a mate found against it stay within the bound",
         {{4, 7, 50}, {5, 7, 50}, {6, 9, -ChessSearch::MATE + 12}},
         1.9,
         ClockPace::MAX_SCALE},
        {"a mate found for a held move takes no more time",
         {{4, 7, 50}, {5, 7, 50}, {6, 7, 50}, {7, 7, ChessSearch::MATE - 11}},
         1.0,
         1.0},
    };
    for (const Case& c : cases) {
        ClockPace pace;
        for (const Iter& it : c.iterations) pace.completed(it.depth, it.move, it.score);
        EXPECT_GE(pace.scale(), c.at_least) << c.what;
        EXPECT_LE(pace.scale(), c.at_most) << c.what;
        EXPECT_GE(pace.scale(), ClockPace::MIN_SCALE) << c.what;
    }
    // A falling score asks for more than the same course with a level one.
    ClockPace level, falling;
    for (int d = 4; d <= 9; ++d) {
        level.completed(d, 7, 20);
        falling.completed(d, 7, d < 9 ? 20 : -60);
    }
    EXPECT_GT(falling.scale(), level.scale() * 1.2);
    // Each turn starts afresh.
    falling.reset();
    EXPECT_EQ(falling.scale(), 1.0);
    falling.completed(4, 7, 0);
    EXPECT_EQ(falling.stable, 0) << "the last turn's move is forgotten";
}

// With a clock the player follows the search's course through every iteration it
// completes, and starts each turn without the last one's.
TEST(ClockPace, TheClockedSearchFeedsIt) {
    const ChessGame game(MIDDLEGAME);
    ChessAI ai("none", 1);
    ai.set_config(Dict{{"max_depth", 64}, {"time_ms", 60}});
    ai.time_limit_ms = 180;
    ai.begin(game);
    while (!ai.step(2000)) {
    }
    EXPECT_TRUE(ai.pace.judged);
    EXPECT_EQ(ai.pace.seen, 3);
    EXPECT_TRUE(game.pos.copy().is_legal(ai.pace.move));
    ai.begin(game);
    EXPECT_FALSE(ai.pace.judged);
    EXPECT_EQ(ai.pace.seen, 0);
}

}  // namespace

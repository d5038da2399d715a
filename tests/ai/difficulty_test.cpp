// Difficulty levels: the packaged file, and the built-in fallbacks when the file is
// missing or broken.
#include "ai/difficulty.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ai/ai_player.h"

namespace {

class DifficultyFile : public ::testing::Test {
protected:
    void TearDown() override { Difficulty::set_path(""); }

    // Writes `text` to a scratch file and points Difficulty at it.
    void use_text(const std::string& text) {
        const std::string path = ::testing::TempDir() + "difficulty_test.json";
        std::ofstream(path, std::ios::binary) << text;
        Difficulty::set_path(path);
    }
};

TEST_F(DifficultyFile, PackagedFileHasThreeLabelledLevels) {
    Difficulty::set_path(std::string(TORVANE_SOURCE_DIR) + "/data/difficulty.json");
    ASSERT_EQ(Difficulty::all().size(), 3u);
    for (const char* id : Difficulty::LEVELS) {
        const Dict level = Difficulty::get_level(id);
        EXPECT_TRUE(level.contains("max_depth")) << id;
        EXPECT_FALSE(Difficulty::label(id).empty()) << id;
        EXPECT_FALSE(Difficulty::description(id).empty()) << id;
    }
    // An unknown id plays the medium level under its label.
    EXPECT_EQ(Difficulty::get_level("grandmaster"), Difficulty::get_level("medium"));
    EXPECT_EQ(Difficulty::label("grandmaster"), Difficulty::label("medium"));
}

TEST_F(DifficultyFile, BrokenOrMissingFileGivesBuiltInDefaults) {
    const char* const broken[] = {
        "",
        "{",
        "[1, 2]",
        "{\"levels\": []}",
        "{\"levels\": \"easy\"}",
        "{\"other\": {}}",
        "\xff\xfe garbage",
    };
    for (const char* text : broken) {
        use_text(text);
        EXPECT_TRUE(Difficulty::all().empty()) << text;
        EXPECT_TRUE(Difficulty::get_level("hard").empty()) << text;
        EXPECT_EQ(Difficulty::label("easy"), "Easy") << text;
        EXPECT_EQ(Difficulty::label("hard"), "Hard") << text;
        EXPECT_EQ(Difficulty::description("medium"), "") << text;
        // A player then runs the search with its built-in settings.
        ChessAI ai("easy", 1);
        EXPECT_EQ(ai.search.max_depth, 4);
        EXPECT_EQ(ai.search.time_ms, 1000);
        EXPECT_EQ(ai.search.eval_noise, 0);
        EXPECT_TRUE(ai.search.use_quiescence);
    }
    Difficulty::set_path("/nonexistent/dir/difficulty.json");
    EXPECT_TRUE(Difficulty::all().empty());
    EXPECT_EQ(Difficulty::label("medium"), "Medium");
}

TEST_F(DifficultyFile, FailedLoadIsRetriedAndGoodLoadIsKept) {
    const std::string path = ::testing::TempDir() + "difficulty_retry.json";
    std::remove(path.c_str());
    Difficulty::set_path(path);
    EXPECT_TRUE(Difficulty::all().empty());
    std::ofstream(path) << R"({"levels": {"medium": {"label": "Middling", "max_depth": 3}}})";
    EXPECT_EQ(Difficulty::label("hard"), "Middling");
    // Loaded once: later changes to the file are not read.
    std::ofstream(path) << R"({"levels": {}})";
    EXPECT_EQ(Difficulty::label("medium"), "Middling");
    EXPECT_EQ(Difficulty::get_level("easy")["max_depth"], 3);
}

TEST_F(DifficultyFile, RootDirectoryLocatesTheFile) {
    Difficulty::set_root(TORVANE_SOURCE_DIR);
    EXPECT_EQ(Difficulty::resolve_path(), std::string(TORVANE_SOURCE_DIR) + "/data/difficulty.json");
    Difficulty::set_root("/nonexistent");
    EXPECT_EQ(Difficulty::resolve_path(), "");
    Difficulty::set_root("");
}

TEST_F(DifficultyFile, RatingsInterpolateBetweenLevels) {
    use_text(R"({"levels": {
        "easy":   {"rating": 800,  "max_depth": 2,  "time_ms": 400,  "eval_noise": 90, "positional": 0.5,
                   "quiescence": false, "blunder_chance": 0.2},
        "medium": {"rating": 1200, "max_depth": 2,  "time_ms": 500,  "eval_noise": 60, "positional": 0.5,
                   "quiescence": true},
        "hard":   {"rating": 2000, "max_depth": 64, "time_ms": 1500, "eval_noise": 0,  "positional": 1.0,
                   "quiescence": true}}})");
    EXPECT_EQ(Difficulty::rating_range(), (std::pair<int, int>{800, 2000}));
    struct Case {
        int rating;
        int depth, time_ms, noise;
        double positional, blunder;
        bool quiescence;
    };
    const Case cases[] = {
        {500, 2, 400, 90, 0.5, 0.2, false},    // below the range: the weakest level
        {800, 2, 400, 90, 0.5, 0.2, false},    // a level at its own rating
        {900, 2, 425, 83, 0.5, 0.15, false},   // a quarter of the way: the lower level's switches
        {1100, 2, 475, 68, 0.5, 0.05, true},   // three quarters: the upper level's
        {1200, 2, 500, 60, 0.5, 0.0, true},    // medium itself
        {1600, 5, 1000, 30, 0.75, 0.0, true},  // halfway to hard: depth towards 8, not 64
        {2000, 64, 1500, 0, 1.0, 0.0, true},   // hard itself, limited by time alone
        {3000, 64, 1500, 0, 1.0, 0.0, true},   // above the range: the strongest level
    };
    for (const Case& c : cases) {
        const Dict level = Difficulty::level_for_rating(c.rating);
        EXPECT_EQ(level.value("max_depth", -1), c.depth) << c.rating;
        EXPECT_EQ(level.value("time_ms", -1), c.time_ms) << c.rating;
        EXPECT_EQ(level.value("eval_noise", -1), c.noise) << c.rating;
        EXPECT_NEAR(level.value("positional", -1.0), c.positional, 1e-9) << c.rating;
        EXPECT_NEAR(level.value("blunder_chance", 0.0), c.blunder, 1e-9) << c.rating;
        EXPECT_EQ(level.value("quiescence", true), c.quiescence) << c.rating;
    }
    // Unrated levels take no part; with none rated there is no range and no map.
    use_text(
        R"({"levels": {"easy": {"rating": "low"}, "medium": {"max_depth": 3}, "hard": {"rating": 1e9}}})");
    EXPECT_EQ(Difficulty::rating_range(), (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(Difficulty::level_for_rating(1500).empty());
}

}  // namespace

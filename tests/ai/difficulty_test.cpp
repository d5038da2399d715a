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

}  // namespace

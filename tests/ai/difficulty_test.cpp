// Difficulty levels: the packaged file, and the built-in fallbacks when the file is
// missing or broken.
#include "ai/difficulty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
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

TEST_F(DifficultyFile, PackagedLevelsAndRatingTableRiseTogether) {
    Difficulty::set_path(std::string(TORVANE_SOURCE_DIR) + "/data/difficulty.json");
    ASSERT_EQ(Difficulty::all().size(), Difficulty::LEVELS.size());
    int last_rating = 0;
    for (const char* id : Difficulty::LEVELS) {
        const Dict level = Difficulty::get_level(id);
        EXPECT_TRUE(level.contains("max_depth")) << id;
        EXPECT_FALSE(Difficulty::label(id).empty()) << id;
        EXPECT_FALSE(Difficulty::description(id).empty()) << id;
        // The ladder is offered weakest first.
        const int rating = level.value("rating", 0);
        EXPECT_GT(rating, last_rating) << id;
        last_rating = rating;
    }
    // An unknown id plays the medium level under its label.
    EXPECT_EQ(Difficulty::get_level("grandmaster"), Difficulty::get_level("medium"));
    EXPECT_EQ(Difficulty::label("grandmaster"), Difficulty::label("medium"));

    // The rating table: every level is a point at its own rating, the range runs from
    // the weakest level to the strongest, and along it nothing gets stronger as the
    // rating falls (a weaker point never searches deeper or longer, never errs less).
    const std::vector<Difficulty::RatingPoint> table = Difficulty::rating_table();
    ASSERT_GE(table.size(), Difficulty::LEVELS.size());
    for (const char* id : Difficulty::LEVELS) {
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Difficulty::RatingPoint& p) { return p.level == id; });
        ASSERT_NE(it, table.end()) << id;
        EXPECT_EQ(it->elo, Difficulty::get_level(id).value("rating", 0)) << id;
    }
    EXPECT_EQ(Difficulty::rating_range(),
              (std::pair<int, int>{Difficulty::get_level("beginner")["rating"].get<int>(),
                                   Difficulty::get_level("master")["rating"].get<int>()}));
    auto human = [](const Dict& s) {
        return s.value("loss_mean", 0.0) > 0.0 || s.value("mistake_chance", 0.0) > 0.0;
    };
    for (size_t i = 1; i < table.size(); ++i) {
        const Dict& weak = table[i - 1].settings;
        const Dict& strong = table[i].settings;
        const std::string where = std::to_string(table[i - 1].elo) + " -> " + std::to_string(table[i].elo);
        EXPECT_LT(table[i - 1].elo, table[i].elo) << where;
        EXPECT_LE(weak.value("time_ms", 0), strong.value("time_ms", 0)) << where;
        EXPECT_LE(weak.value("max_depth", 0), strong.value("max_depth", 0)) << where;
        EXPECT_FALSE(!human(weak) && human(strong)) << where;
        if (human(weak) && human(strong)) {
            EXPECT_GE(weak.value("loss_mean", 0.0), strong.value("loss_mean", 0.0)) << where;
            EXPECT_GE(weak.value("mistake_chance", 0.0), strong.value("mistake_chance", 0.0)) << where;
            EXPECT_GE(weak["mistake_loss"][1].get<double>(), strong["mistake_loss"][1].get<double>())
                << where;
            EXPECT_LE(weak.value("scan_depth", 1), strong.value("scan_depth", 1)) << where;
            EXPECT_LE(weak.value("sees_tactics", true), strong.value("sees_tactics", true)) << where;
        }
        if (!human(weak) && !human(strong)) {
            // A full search's node budget (none when absent) never grows as the rating falls.
            auto budget = [](const Dict& s) {
                const int64_t n = s.value("nodes", int64_t{0});
                return n > 0 ? n : std::numeric_limits<int64_t>::max();
            };
            EXPECT_LE(budget(weak), budget(strong)) << where;
        }
    }
    // The offered choices: steps of 100 from end to end.
    const std::vector<int> choices = Difficulty::rating_choices();
    ASSERT_GE(choices.size(), 2u);
    EXPECT_EQ(choices.front(), table.front().elo);
    EXPECT_EQ(choices.back(), table.back().elo);
    for (size_t i = 1; i + 1 < choices.size(); ++i) EXPECT_EQ(choices[i] % 100, 0) << choices[i];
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

TEST_F(DifficultyFile, RatingTableInterpolatesOnlyBetweenNeighbours) {
    use_text(R"({"levels": {
        "easy":   {"rating": 800, "scan_depth": 1, "loss_mean": 40, "mistake_loss": [100, 400],
                   "quiescence": false, "time_ms": 400},
        "hard":   {"rating": 2000, "max_depth": 64, "time_ms": 1500}},
      "ratings": [
        {"elo": 2000, "level": "hard"},
        {"elo": 800, "level": "easy"},
        {"elo": 1200, "settings": {"scan_depth": 2, "loss_mean": 20, "mistake_loss": [100, 200],
                                   "quiescence": true, "time_ms": 600}},
        {"elo": 1200, "settings": {"loss_mean": 999}},
        {"elo": "high", "level": "hard"},
        {"elo": 1500, "level": "unknown"},
        {"elo": 9000, "settings": {}},
        {"elo": 1600}]})");
    // Sorted; a repeated elo, a bad elo, an unknown level and a point without
    // settings are left out.
    const std::vector<Difficulty::RatingPoint> table = Difficulty::rating_table();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].level, "easy");
    EXPECT_EQ(table[1].settings.value("loss_mean", 0), 20);
    EXPECT_EQ(table[2].level, "hard");
    EXPECT_EQ(Difficulty::rating_range(), (std::pair<int, int>{800, 2000}));
    struct Case {
        int rating;
        int scan_depth, time_ms;
        double loss_mean;
        int mistake_hi;
        bool quiescence;
    };
    const Case cases[] = {
        {500, 1, 400, 40.0, 400, false},  // below the range: the weakest point
        {800, 1, 400, 40.0, 400, false},  // a point at its own elo
        {900, 1, 450, 35.0, 350, false},  // a quarter of the way: the lower point's switches
        {1100, 2, 550, 25.0, 250, true},  // three quarters: the upper point's
        {1200, 2, 600, 20.0, 200, true},  // the middle point itself
        {1500, 2, 938, 20.0, 200, true},  // towards hard: only the numbers both points have mix
        {3000, 1, 1500, 0.0, 0, true},    // above the range: the strongest point
    };
    for (const Case& c : cases) {
        const Dict level = Difficulty::level_for_rating(c.rating);
        EXPECT_EQ(level.value("scan_depth", 1), c.scan_depth) << c.rating;
        EXPECT_EQ(level.value("time_ms", -1), c.time_ms) << c.rating;
        EXPECT_NEAR(level.value("loss_mean", 0.0), c.loss_mean, 1e-9) << c.rating;
        EXPECT_EQ(level.value("mistake_loss", Dict::array({0, 0}))[1].get<int>(), c.mistake_hi) << c.rating;
        EXPECT_EQ(level.value("quiescence", true), c.quiescence) << c.rating;
    }
    // Rated games: "rating:N" plays the table's map under "About N", within the range.
    EXPECT_EQ(Difficulty::get_level(Difficulty::rated_id(1100)), Difficulty::level_for_rating(1100));
    EXPECT_EQ(Difficulty::label("rating:1100"), "About 1100");
    struct Id {
        const char* id;
        bool playable;
    };
    const Id ids[] = {{"easy", true},         {"rating:800", true},   {"rating:2000", true},
                      {"rating:799", false},  {"rating:2001", false}, {"rating:", false},
                      {"rating:-900", false}, {"rating:1e3", false},  {"rating:99999", false},
                      {"Rating:1000", false}, {"medium", true}};
    for (const Id& i : ids) EXPECT_EQ(Difficulty::is_playable(i.id), i.playable) << i.id;
    EXPECT_EQ(Difficulty::rating_choices(),
              (std::vector<int>{800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000}));

    // Without a table the rated levels make it; unrated levels take no part, and
    // with none rated there is no range and no map.
    use_text(
        R"({"levels": {"easy": {"rating": 690, "time_ms": 1}, "hard": {"rating": 1930, "time_ms": 3}}})");
    EXPECT_EQ(Difficulty::rating_range(), (std::pair<int, int>{690, 1930}));
    EXPECT_EQ(Difficulty::level_for_rating(1310).value("time_ms", 0), 2);
    // Round steps between the ends, none within half a step of one.
    EXPECT_EQ(Difficulty::rating_choices(),
              (std::vector<int>{690, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1930}));
    use_text(
        R"({"levels": {"easy": {"rating": "low"}, "medium": {"max_depth": 3}, "hard": {"rating": 1e9}}})");
    EXPECT_EQ(Difficulty::rating_range(), (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(Difficulty::level_for_rating(1500).empty());
    EXPECT_FALSE(Difficulty::is_playable("rating:1500"));
    EXPECT_TRUE(Difficulty::rating_choices().empty());
}

TEST_F(DifficultyFile, NodeBudgetsMixGeometrically) {
    // Full searches on node budgets below the full strength, which has none.
    use_text(R"({"levels": {"master": {"rating": 2200, "time_ms": 3000}},
      "ratings": [
        {"elo": 1800, "settings": {"nodes": 10000, "time_ms": 1000}},
        {"elo": 2000, "settings": {"nodes": 40000, "time_ms": 2000}},
        {"elo": 2200, "level": "master"}]})");
    struct Case {
        int rating;
        int64_t nodes;  // 0: no budget
    };
    const Case cases[] = {
        {1800, 10000},  // a point's own budget
        {1850, 14142},  // a quarter of the way: the fourth root of the factor 4
        {1900, 20000},  // halfway: twice the lower budget, not the sum's half
        {2000, 40000},  // the upper point's
        {2080, 40000},  // towards full strength: the nearer point's budget
        {2120, 0},      // past the middle: none
    };
    for (const Case& c : cases) {
        const Dict level = Difficulty::level_for_rating(c.rating);
        EXPECT_EQ(level.value("nodes", int64_t{0}), c.nodes) << c.rating;
    }
    // Other numbers still mix in a straight line.
    EXPECT_EQ(Difficulty::level_for_rating(1850).value("time_ms", 0), 1250);
}

}  // namespace

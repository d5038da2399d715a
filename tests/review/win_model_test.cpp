// Winning chances, labels, move and game accuracy against values worked out by hand
// from the published formulas.
#include "review/win_model.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(WinModel, ChancesAndWinPercentWithTheCapAndMates) {
    struct Case {
        int cp, mate;
        double chances;
    };
    // 2 / (1 + exp(-0.00368208 cp)) - 1
    const Case cases[] = {
        {0, 0, 0.0},
        {100, 0, 0.1820517943832256},
        {300, 0, 0.5022510018766968},
        {-300, 0, -0.5022510018766968},
        {1000, 0, 0.9508948726828645},
        {5000, 0, 0.9508948726828645},     // capped
        {-25000, 0, -0.9508948726828645},  // capped
        {0, 3, 0.9508948726828645},        // a mate counts as the cap
        {40, -1, -0.9508948726828645},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WinModel::chances(c.cp, c.mate), c.chances, 1e-12) << c.cp << " mate " << c.mate;
        EXPECT_NEAR(WinModel::win_percent(c.cp, c.mate), 50 + 50 * c.chances, 1e-10);
    }
}

// 800 tanh(1.4 cp / 800), rounded: the search's centipawns in the model's.
TEST(WinModel, SearchScoresConvertedWithTheirSignAndLevellingOff) {
    const std::pair<int, int> cases[] = {
        {0, 0}, {100, 139}, {-100, -139}, {250, 329}, {500, 563}, {-2000, -799}, {100000, 800},
    };
    for (const auto& [search, model] : cases) EXPECT_EQ(WinModel::from_search_cp(search), model) << search;
}

TEST(WinModel, LabelsAtTheirDropsWithGlyphs) {
    struct Case {
        double drop;
        WinModel::Label label;
        const char* key;
        int nag;
    };
    const Case cases[] = {
        {0.0, WinModel::GOOD, "", 0},
        {0.0999, WinModel::GOOD, "", 0},
        {0.1, WinModel::INACCURACY, "inaccuracy", 6},
        {0.1999, WinModel::INACCURACY, "inaccuracy", 6},
        {0.2, WinModel::MISTAKE, "mistake", 2},
        {0.3, WinModel::BLUNDER, "blunder", 4},
        {1.9, WinModel::BLUNDER, "blunder", 4},
    };
    for (const Case& c : cases) {
        const WinModel::Label l = WinModel::label_for_drop(c.drop);
        EXPECT_EQ(l, c.label) << c.drop;
        EXPECT_STREQ(WinModel::label_key(l), c.key);
        EXPECT_EQ(WinModel::label_nag(l), c.nag);
    }
    // Drops that come out a hair under a boundary from exact inputs still count.
    EXPECT_EQ(WinModel::label_for_drop(0.7 - 0.4), WinModel::BLUNDER);
}

TEST(WinModel, MoveAccuracyOfTheLossInWinPercentage) {
    struct Case {
        double before, after, accuracy;
    };
    // 103.1668100711649 exp(-0.04354415386753951 d) - 3.166924740191411 + 1, within 0..100
    const Case cases[] = {
        {50, 50, 100.0},               // no loss: 101, clamped
        {50, 70, 100.0},               // a gain is no loss
        {50, 45, 80.81529992041436},   // d = 5
        {60, 50, 64.57982845372067},   // d = 10
        {70, 50, 41.016818741417126},  // d = 20
        {75, 25, 9.527819142930593},   // d = 50
        {100, 0, 0.0},                 // below zero, clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WinModel::move_accuracy(c.before, c.after), c.accuracy, 1e-9)
            << c.before << " " << c.after;
}

TEST(WinModel, WindowLengthGrowsWithTheGameWithinTwoToEight) {
    const std::pair<int, int> cases[] = {{1, 2}, {29, 2}, {30, 3}, {79, 7}, {80, 8}, {400, 8}};
    for (auto [plies, k] : cases) EXPECT_EQ(WinModel::window_size(plies), k) << plies;
}

TEST(WinModel, GameAccuracyIsTheMeanOfWeightedAndHarmonicMeans) {
    // White's win percentage over five plies; windows of two positions.
    // White's moves: 50->40 (sd 5), 60->30 (sd 15, clamped to 12), 70->65 (sd 2.5).
    // Black's moves, in Black's percentages: 60->40 (sd 10), 70->30 (sd 20 -> 12).
    const std::vector<double> wp = {50, 40, 60, 30, 70, 65};
    EXPECT_NEAR(WinModel::game_accuracy(wp, 0), (42.77958795036285 + 45.00427469582937) / 2, 1e-9);
    EXPECT_NEAR(WinModel::game_accuracy(wp, 1), (27.32164597453326 + 22.925858352325236) / 2, 1e-9);
    // The same values with Black moving first give the sides' roles to each other.
    std::vector<double> flipped;
    for (double v : wp) flipped.push_back(100 - v);
    EXPECT_NEAR(WinModel::game_accuracy(flipped, 1, 1), WinModel::game_accuracy(wp, 0), 1e-9);

    // A flawless side scores 100; a side without a move has none; a move at zero
    // accuracy takes the harmonic mean to zero.
    EXPECT_NEAR(WinModel::game_accuracy({50, 50, 50, 50}, 0), 100.0, 1e-9);
    EXPECT_EQ(WinModel::game_accuracy({50, 60}, 1), -1);
    EXPECT_EQ(WinModel::game_accuracy({50}, 0), -1);
    EXPECT_NEAR(WinModel::game_accuracy({100, 0}, 0), 0.0, 1e-9);
}

}  // namespace

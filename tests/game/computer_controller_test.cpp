// The computer's turn in frames: the search gets the same amount of search time at
// any frame rate, time while the game is paused is not spent, and the reply waits
// for the level's reply time in running time ("moves at once" skips it).
#include "game/computer_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ai/difficulty.h"
#include "core/game.h"
#include "game/game_session.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Under the address sanitizer a node costs several times as much and unevenly, and the
// browser build has no processor-time clock (its search time is wall time, which a busy
// machine fills with other work a slice at a time), so the node counts are compared
// only in the plain native builds; the search time is checked in all.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool COMPARE_NODES = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool COMPARE_NODES = false;
#else
constexpr bool COMPARE_NODES = true;
#endif
#else
constexpr bool COMPARE_NODES = true;
#endif

// Levels with known budgets: "scan" is the human-like model with candidates too deep
// to finish within its budget (so it thinks until the budget ends), "plain" the
// plain search. The whole scan (48 moves at the model's deepest, depth 8) takes
// about 240 ms natively here: twice the budget.
constexpr int64_t SCAN_BUDGET_USEC = 120000;
class ComputerTurn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = ::testing::TempDir() + "computer_controller_levels.json";
        std::ofstream(path) << R"({"levels": {
            "scan":  {"loss_mean": 10, "scan_depth": 12, "max_depth": 12, "time_ms": 120},
            "plain": {"max_depth": 64, "time_ms": 150},
            "slow":  {"loss_mean": 10, "scan_depth": 1, "max_depth": 1, "time_ms": 100,
                      "think_ms": [1500, 1600]}}})";
        Difficulty::set_path(path);
    }
    static void TearDownTestSuite() { Difficulty::set_path(""); }

    struct Turn {
        int64_t nodes = 0;
        int64_t search_usec = 0;
        int frames = 0;
    };

    // Plays one computer turn at `fps` frames a second, each frame drawn in the time
    // the frame has left after the computer's slice; `pause_after` frames in, the
    // game is paused for `pause_ms` (no frames reach the computer).
    static Turn play(const std::string& level, double fps, int pause_after = -1, int pause_ms = 0) {
        // 48 moves, each searched by "scan" at the model's deepest (see above).
        ChessGame game("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        ComputerController cc(Chess::WHITE, level, 7);
        cc.min_think_ms = 0;
        // Measured apart from the cap, which a starved machine can reach.
        cc.cap_budgets = 40.0;
        int moves = 0;
        Connection link = cc.move_ready.connect([&](int32_t) { ++moves; });
        cc.begin_turn(game);
        const auto frame = std::chrono::duration<double>(1.0 / fps);
        Turn t;
        while (moves == 0 && t.frames < 5000) {
            const auto start = SteadyClock::now();
            cc.process(1.0 / fps);
            ++t.frames;
            if (t.frames == pause_after) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            std::this_thread::sleep_until(start + std::chrono::duration_cast<SteadyClock::duration>(frame));
        }
        EXPECT_EQ(moves, 1) << level << " at " << fps;
        t.nodes = cc.ai.nodes;
        t.search_usec = cc.ai.search_usec;
        return t;
    }
};

TEST_F(ComputerTurn, SameSearchAtAnyFrameRate) {
    // Rounds in turn over the rates, compared by their medians: other work on the
    // machine changes how many nodes a millisecond holds, not the frame rate. A
    // crowded machine can still tip one set of rounds, so a set is tried again (at
    // most three); a search that depends on the frame rate fails every set. The
    // bound is 25%: longer slices at a low rate keep the caches warm and reach some
    // 15% more nodes in the same search time with every test of the suite running
    // beside them, while a budget counted in frames or wall time searches half as
    // long or less at 5 frames a second as at 60.
    const double rates[] = {5.0, 30.0, 60.0};
    std::vector<int64_t> medians;
    bool within = false;
    for (int attempt = 0; attempt < 3 && !within; ++attempt) {
        std::vector<int64_t> runs[3];
        for (int round = 0; round < 3; ++round) {
            for (size_t r = 0; r < 3; ++r) {
                const Turn t = play("scan", rates[r]);
                // The whole budget is searched, give or take a slice's check.
                EXPECT_GE(t.search_usec, SCAN_BUDGET_USEC - 10000) << rates[r];
                EXPECT_LE(t.search_usec, SCAN_BUDGET_USEC + 25000) << rates[r];
                runs[r].push_back(t.nodes);
            }
        }
        medians.clear();
        for (std::vector<int64_t>& n : runs) {
            std::sort(n.begin(), n.end());
            medians.push_back(n[n.size() / 2]);
        }
        const auto [lo, hi] = std::minmax_element(medians.begin(), medians.end());
        within = !COMPARE_NODES || static_cast<double>(*hi) <= 1.25 * static_cast<double>(*lo);
    }
    EXPECT_TRUE(within) << medians[0] << " " << medians[1] << " " << medians[2];
    // The plain search ends by its iterations, but never on the frames' wall time.
    for (double fps : {5.0, 60.0}) {
        const Turn t = play("plain", fps);
        EXPECT_GE(t.search_usec, 75000) << fps;
        EXPECT_LE(t.search_usec, 230000) << fps;
    }
}

TEST_F(ComputerTurn, PauseDoesNotSpendTheBudget) {
    // Paused 0.6 s two frames into the budget: the reply still comes from the whole
    // budget.
    const Turn steady = play("scan", 30.0);
    const Turn paused = play("scan", 30.0, 2, 600);
    EXPECT_GE(paused.search_usec, SCAN_BUDGET_USEC - 10000);
    EXPECT_NEAR(static_cast<double>(paused.search_usec), static_cast<double>(steady.search_usec), 15000.0);
}

TEST_F(ComputerTurn, ReplyWaitsItsThinkTimeInRunningTime) {
    // "slow" decides within a few frames but replies after 1.5 .. 1.6 s of running
    // time; with "moves at once" after the 350 ms minimum.
    for (bool at_once : {false, true}) {
        ChessGame game;
        ComputerController cc(Chess::WHITE, "slow", 3);
        cc.moves_at_once = at_once;
        int moves = 0;
        Connection link = cc.move_ready.connect([&](int32_t) { ++moves; });
        cc.begin_turn(game);
        double running = 0.0;
        while (moves == 0 && running < 10.0) {
            cc.process(0.01);
            running += 0.01;
        }
        EXPECT_EQ(moves, 1);
        EXPECT_GE(cc.ai.reply_ms, 1500);
        EXPECT_LE(cc.ai.reply_ms, 1600);
        const double expected = at_once ? 0.35 : cc.ai.reply_ms / 1000.0;
        EXPECT_NEAR(running, expected, 0.02) << at_once;
    }
}

TEST_F(ComputerTurn, CapEndsASearchTheDeviceCannotFinish) {
    // Frames of 1 ms give the search 8 ms slices; running time passes slowly, but a
    // device that long-stalls is cut at three budgets and a second of running time.
    ChessGame game("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    ComputerController cc(Chess::WHITE, "plain", 1);
    int moves = 0;
    Connection link = cc.move_ready.connect([&](int32_t) { ++moves; });
    cc.begin_turn(game);
    cc.process(0.25);
    for (int i = 0; i < 6 && moves == 0; ++i) cc.process(ComputerController::MAX_FRAME_SECONDS);
    EXPECT_EQ(moves, 1);
    EXPECT_LE(cc.elapsed(), ComputerController::cap_ms(150) / 1000.0 + 0.3);
    // Frames longer than the longest counted (a stall) count as that.
    EXPECT_EQ(ComputerController::slice_for(10.0), ComputerController::MAX_SLICE_USEC);
    EXPECT_EQ(ComputerController::slice_for(0.0), ComputerController::SLICE_USEC);
    EXPECT_EQ(ComputerController::slice_for(1.0 / 30), 16666);
}

}  // namespace

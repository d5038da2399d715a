// The app draws a frame only when something visible changed, and rests otherwise:
// a still minute draws nothing and wakes rarely, while every kind of change (input,
// a tween, the board's animation, the computer's turn, a timer, a setting, a new
// window size) still draws. Headless: a frame counts as drawn when the window is
// swapped, as the real loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/chess.h"
#include "support/main_harness.h"
#include "view/board_view.h"

namespace {

struct Counts {
    int64_t frames = 0, drawn = 0;
};

// Runs the app for `seconds` of simulated time as the native loop does: each frame
// lasts what the app asks to rest, at least a display frame, at most the longest rest.
Counts rest_for(MainHarness& h, double seconds) {
    AppLoop& loop = h.loop();
    const Counts before{loop.frames(), loop.frames_drawn()};
    for (double t = 0.0; t < seconds;) {
        const double d = std::clamp(h.main().next_due(), MainHarness::FRAME, AppLoop::MAX_WAIT);
        loop.step(d);
        t += d;
    }
    return {loop.frames() - before.frames, loop.frames_drawn() - before.drawn};
}

// The frames drawn by `act` and in the `seconds` after it.
int64_t drawn_by(MainHarness& h, const std::function<void()>& act, double seconds = 1.0) {
    const int64_t before = h.loop().frames_drawn();
    act();
    rest_for(h, seconds);
    return h.loop().frames_drawn() - before;
}

void play(Main& main, const char* uci) {
    const int32_t m = main.session.game.pos.move_from_uci(uci);
    ASSERT_NE(m, 0) << uci;
    ASSERT_TRUE(main.session.submit_human_move(m)) << uci;
}

}  // namespace

TEST(MainFrames, AStillMinuteDrawsNothingAndRests) {
    struct Case {
        const char* where;
        std::function<void(MainHarness&)> go;
    };
    const std::vector<Case> cases = {
        {"the main menu", [](MainHarness&) {}},
        {"the settings", [](MainHarness& h) { ASSERT_TRUE(h.tap("Settings")); }},
        {"the game, the person to move",
         [](MainHarness& h) { h.main().start_ai_game("medium", Chess::WHITE); }},
    };
    for (const Case& c : cases) {
        MainHarness h;
        c.go(h);
        rest_for(h, 3.0);  // the screen's fades end
        const int swaps = h.window().swaps();
        const Counts minute = rest_for(h, 60.0);
        EXPECT_EQ(minute.drawn, 0) << c.where;
        EXPECT_EQ(h.window().swaps(), swaps) << c.where;
        // Resting, not spinning: about one wake per longest rest.
        EXPECT_LE(minute.frames, int64_t(60.0 / AppLoop::MAX_WAIT) + 2) << c.where;
    }
}

TEST(MainFrames, EveryKindOfChangeStillDraws) {
    struct Case {
        const char* what;
        std::function<void(MainHarness&)> act;
        int64_t at_least;  // frames drawn in the second that follows
    };
    Lifetime timer_owner;
    const std::vector<Case> cases = {
        {"a tap that opens a screen", [](MainHarness& h) { ASSERT_TRUE(h.tap("Stats")); }, 1},
        // The dimmer fades out over the game: frame by frame.
        {"a fade", [](MainHarness& h) { h.main().start_local_game(); }, 10},
        {"a new window size", [](MainHarness& h) { h.resize(900, 1200); }, 1},
        {"the pointer over a button",
         [](MainHarness& h) {
             auto b = h.find("Settings");
             ASSERT_TRUE(b);
             const Vec2 px = h.main().layer.to_window({b->rect.x + 4.0f, b->rect.y + 4.0f});
             h.window().inject(InputEvent::motion(px.x, px.y, false));
         },
         1},
        {"a setting that changes the board",
         [](MainHarness& h) { h.app().set_setting("show_coordinates", false); }, 1},
        {"a timer, and only when it falls due",
         [&timer_owner](MainHarness& h) {
             h.main().layer.timers().after(5.0, timer_owner, [&h] { h.main().dim->color.a = 0.3f; });
             // Resting until the timer: nothing is drawn before it.
             EXPECT_GE(h.main().next_due(), 4.99);
             EXPECT_EQ(rest_for(h, 4.0).drawn, 0);
         },
         1},
    };
    for (const Case& c : cases) {
        MainHarness h;
        rest_for(h, 3.0);
        EXPECT_GE(drawn_by(h, [&] { c.act(h); }), c.at_least) << c.what;
        // And once the change has played out, the app rests again.
        rest_for(h, 2.0);
        EXPECT_EQ(rest_for(h, 10.0).drawn, 0) << c.what << ": still drawing afterwards";
    }
}

TEST(MainFrames, TheBoardsAnimationAndTheComputersTurnDrawFrameByFrame) {
    MainHarness h;
    h.main().start_ai_game("easy", Chess::WHITE);
    rest_for(h, 3.0);
    ASSERT_EQ(h.main().session.game.side_to_move(), Chess::WHITE);
    play(h.main(), "e2e4");
    // The person's move animates, then the computer thinks and answers: frames come
    // at once until its reply has been played out on the board.
    int64_t drawn = 0, frames = 0;
    for (int i = 0; i < 600 && (h.main().session.game.side_to_move() != Chess::WHITE ||
                                h.main().board->is_moving() || h.main().next_due() == 0.0);
         ++i) {
        EXPECT_EQ(h.main().next_due(), 0.0);
        const int64_t before = h.loop().frames_drawn();
        h.step();
        drawn += h.loop().frames_drawn() - before;
        ++frames;
    }
    ASSERT_EQ(h.main().session.game.side_to_move(), Chess::WHITE) << "the computer never answered";
    EXPECT_EQ(h.main().session.game.moves.size(), 2u);
    EXPECT_GE(drawn, 20) << "of " << frames << " frames";
    rest_for(h, 2.0);
    EXPECT_EQ(rest_for(h, 10.0).drawn, 0);
}

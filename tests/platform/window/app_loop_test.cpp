// The headless backend and the frame loop: injected events reach the app in order
// before the frame, frames get their durations, runs stop after N frames, and
// command-line options parse without taking the app's own arguments.
#include "platform/window/app_loop.h"

#include <gtest/gtest.h>

#include "platform/window/headless_window.h"

namespace {

// Drives AppLoop over a window without a display, feeding it input by hand and checking what the
// callbacks see. Injected events wait in the window until the next step, which hands them to
// on_event in order, then calls on_frame with the frame's duration, then shows the picture unless
// the app skipped it. The run method repeats such frames until a frame limit or a quit ends it.
// The remaining tests cover option parsing and which frames must be drawn again.
TEST(AppLoopTest, EventsArriveInOrderBeforeTheFrame) {
    HeadlessWindow win(800, 600);
    AppLoop loop(win);
    std::vector<std::string> log;
    loop.on_event = [&](const InputEvent& e) {
        switch (e.type) {
            case EventType::POINTER_PRESS:
                log.push_back("press " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y)));
                break;
            case EventType::POINTER_RELEASE:
                log.push_back("release");
                break;
            case EventType::POINTER_MOTION:
                log.push_back(e.pressed ? "drag" : "hover");
                break;
            case EventType::RESIZED:
                log.push_back("size " + std::to_string(e.width) + "x" + std::to_string(e.height));
                break;
            case EventType::KEY_ESCAPE:
                log.push_back("escape");
                break;
            case EventType::CLOSE_REQUEST:
                log.push_back("close");
                break;
            case EventType::PAUSE:
                log.push_back("pause");
                break;
            default:
                log.push_back("other");
                break;
        }
    };
    // Adding 0.5 before the cast rounds to the nearest millisecond; a product just under 16 would
    // otherwise be logged as 15.
    loop.on_frame = [&](double dt) { log.push_back("frame " + std::to_string(int(dt * 1000 + 0.5))); };

    win.inject(InputEvent::press(10, 20));
    win.inject(InputEvent::motion(30, 20, true));
    win.inject(InputEvent::release(30, 20));
    // Resizing queues its own event behind the release, so "size 400x300" comes last before the
    // frame.
    win.set_size(400, 300);
    loop.step(0.016);
    win.inject(InputEvent::of(EventType::KEY_ESCAPE));
    win.inject(InputEvent::of(EventType::PAUSE));
    win.inject(InputEvent::of(EventType::CLOSE_REQUEST));
    // Neither the pause nor the close request stops the loop by itself: this frame and the next
    // still run and are shown, because the handler only logs.
    loop.step(0.5);
    loop.step(0.02);

    std::vector<std::string> want = {"press 10,20", "drag",  "release", "size 400x300", "frame 16",
                                     "escape",      "pause", "close",   "frame 500",    "frame 20"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(win.width(), 400);
    EXPECT_EQ(win.height(), 300);
    EXPECT_EQ(loop.frames(), 3);
    EXPECT_EQ(win.swaps(), 3);
}

TEST(AppLoopTest, FrameDurationsAreCappedAndNeverNegative) {
    HeadlessWindow win;
    AppLoop loop(win);
    std::vector<double> seen;
    loop.on_frame = [&](double dt) { seen.push_back(dt); };
    loop.step(5.0);
    loop.step(-1.0);
    // 5.0 is cut to MAX_DELTA and -1.0 raised to 0. The cap can't lie below 0.5, since the test
    // above gets a step of that length through whole.
    EXPECT_EQ(seen, (std::vector<double>{AppLoop::MAX_DELTA, 0.0}));
}

TEST(AppLoopTest, RunStopsAfterMaxFramesAndQuitEndsIt) {
    HeadlessWindow win;
    LoopOptions opts;
    opts.max_frames = 5;
    // Each frame is told 0.1 however long it really took, so five frames add up to 0.5, give or
    // take rounding.
    opts.fixed_delta = 0.1;
    AppLoop loop(win, opts);
    double total = 0;
    loop.on_frame = [&](double dt) { total += dt; };
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.frames(), 5);
    EXPECT_NEAR(total, 0.5, 1e-9);

    // Default options set no frame limit, so only quit can end this run; if the close were never
    // delivered, the test would hang.
    AppLoop quitting(win);
    quitting.on_event = [&](const InputEvent& e) {
        if (e.type == EventType::CLOSE_REQUEST) quitting.quit(3);
    };
    int frames = 0;
    quitting.on_frame = [&](double) {
        // Frame 2 has already taken its events, so the close waits for frame 3. Quitting there
        // still lets that frame's on_frame run, hence three frames; the 3 returned by run is the
        // separate exit code passed to quit.
        if (++frames == 2) win.inject(InputEvent::of(EventType::CLOSE_REQUEST));
    };
    EXPECT_EQ(quitting.run(), 3);
    EXPECT_EQ(frames, 3);  // the close arrives with the next frame's events
}

TEST(AppLoopTest, ScreenshotWithoutGlIsReportedAsFailure) {
    HeadlessWindow win;
    LoopOptions opts;
    opts.max_frames = 2;
    opts.screenshot_path = "/tmp/never-written.png";
    AppLoop loop(win, opts);
    // Reaching the frame limit returned 0 in the test above; here the screenshot that couldn't be
    // taken turns the result into 1.
    EXPECT_EQ(loop.run(), 1);
    EXPECT_FALSE(loop.screenshot_written());
}

TEST(AppLoopTest, TapIsPressThenReleaseAtOnePoint) {
    HeadlessWindow win;
    win.tap(5, 6);
    std::vector<InputEvent> got;
    win.poll_events(got);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, EventType::POINTER_PRESS);
    EXPECT_EQ(got[1].type, EventType::POINTER_RELEASE);
    EXPECT_EQ(got[1].x, 5);
    EXPECT_EQ(got[1].y, 6);
    // Emptied first, so that anything found afterwards could only come from the second poll.
    got.clear();
    win.poll_events(got);
    EXPECT_TRUE(got.empty());
}

// One command line and what parsing must make of it. The values 0, "" and 0 are those LoopOptions
// starts with, so a rejected option leaves them unchanged. It is still removed from the arguments:
// "--frames=abc" goes and "keep" stays.
struct ArgsCase {
    std::vector<std::string> args;
    bool ok;
    int frames;
    std::string shot;
    double delta;
    std::vector<std::string> rest;
};

TEST(AppLoopTest, ParsesLoopOptionsAndLeavesTheRest) {
    const ArgsCase cases[] = {
        {{"--frames=3", "--screenshot", "a.png", "--data-dir=x"}, true, 3, "a.png", 0, {"--data-dir=x"}},
        {{"--frames", "10", "--fixed-delta=0.5"}, true, 10, "", 0.5, {}},
        {{"--frames=abc", "keep"}, false, 0, "", 0, {"keep"}},
        {{"--frames=-2"}, false, 0, "", 0, {}},
        {{"--frames=2.5"}, false, 0, "", 0, {}},
        {{"--frames"}, false, 0, "", 0, {}},
        {{"--screenshot="}, false, 0, "", 0, {}},
        {{"--fixed-delta=9"}, false, 0, "", 0, {}},
        {{"--framesx=1", "--ui-tour"}, true, 0, "", 0, {"--framesx=1", "--ui-tour"}},
    };
    for (const ArgsCase& c : cases) {
        // Parsing removes the options it recognises from this vector, so it works on a copy of the
        // constant row.
        std::vector<std::string> args = c.args;
        LoopOptions o;
        EXPECT_EQ(parse_loop_args(args, o), c.ok) << c.args[0];
        EXPECT_EQ(o.max_frames, c.frames) << c.args[0];
        EXPECT_EQ(o.screenshot_path, c.shot) << c.args[0];
        EXPECT_DOUBLE_EQ(o.fixed_delta, c.delta) << c.args[0];
        EXPECT_EQ(args, c.rest) << c.args[0];
    }
}

// A window whose picture the window system throws away on demand.
class ExposingWindow : public HeadlessWindow {
public:
    bool exposed = false;
    // Reading the flag clears it, so one exposure asks for one redraw and not for one on every
    // later frame.
    bool take_expose() override {
        const bool was = exposed;
        exposed = false;
        return was;
    }
};

TEST(AppLoopTest, AFrameThatDrawsNothingNewIsNotShownAndTheLoopAsksForTheOnesThatMustBe) {
    ExposingWindow win;
    LoopOptions opts;
    // Matches the eight steps below; the limit is what makes the eighth the last frame, when the
    // screenshot is due.
    opts.max_frames = 8;
    opts.screenshot_path = "never-written.png";
    AppLoop loop(win, opts);
    std::vector<bool> asked;
    loop.on_frame = [&](double) {
        asked.push_back(loop.draw_requested());
        // A skipped frame still counts in frames(), but is neither counted as drawn nor swapped.
        if (!loop.draw_requested()) loop.skip_present();  // an app with nothing new to show
    };
    loop.step(0.016);  // the first frame
    loop.step(0.016);
    win.exposed = true;
    loop.step(0.016);
    loop.step(0.016);
    win.set_size(640, 480);
    loop.step(0.016);
    win.inject(InputEvent::of(EventType::RESUME));
    loop.step(0.016);
    win.inject(InputEvent::press(1, 1));  // input alone asks for nothing: the app sees what changed
    loop.step(0.016);
    loop.step(0.016);  // the last frame: its screenshot is due
    // Frames 1, 3, 5, 6 and 8 are asked for: the first, the exposed, the resized, the resumed and
    // the last. That gives five drawn out of eight.
    EXPECT_EQ(asked, (std::vector<bool>{true, false, true, false, true, true, false, true}));
    EXPECT_EQ(loop.frames(), 8);
    EXPECT_EQ(loop.frames_drawn(), 5);
    EXPECT_EQ(win.swaps(), 5);
}

}  // namespace

// Tweens and timers: easing values, sequence and parallel timing with delays and
// callbacks, exact timing at any frame rate, and both dying with their owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/timer.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_root.h"

namespace {

// The expected values follow from the usual formulas. SINE_IN at 0.5 is 1 - cos(45°) = 0.2928932,
// SINE_IN_OUT at 0.25 is (1 - cos(45°)) / 2 = 0.1464466, and QUAD_OUT at 0.5 is 1 - 0.5 * 0.5 =
// 0.75.
TEST(UiAnim, EasingCurvesAtChosenTimes) {
    struct Case {
        Ease curve;
        float t, value;
    } cases[] = {
        {Ease::LINEAR, 0.25f, 0.25f},
        {Ease::SINE_IN_OUT, 0.5f, 0.5f},
        {Ease::SINE_IN_OUT, 0.25f, 0.1464466f},
        {Ease::SINE_IN, 0.5f, 0.2928932f},
        {Ease::SINE_OUT, 0.5f, 0.7071068f},
        {Ease::QUAD_OUT, 0.5f, 0.75f},
        {Ease::CUBIC_IN, 0.5f, 0.125f},
        {Ease::BACK_IN, 0.5f, -0.0876975f},  // pulls back below 0
        {Ease::BACK_OUT, 0.5f, 1.0876975f},  // overshoots past 1
        {Ease::LINEAR, -1.0f, 0.0f},         // clamped
        {Ease::BACK_OUT, 2.0f, 1.0f},
    };
    for (auto& c : cases) EXPECT_NEAR(ease(c.curve, c.t), c.value, 1e-5) << int(c.curve) << " @" << c.t;
    // Walks the enum by number, so it relies on the curves being numbered from 0 without gaps and
    // on BACK_IN_OUT being last. A curve placed after it would not be checked here.
    for (int e = 0; e <= int(Ease::BACK_IN_OUT); ++e) {
        EXPECT_NEAR(ease(Ease(e), 0), 0, 1e-6) << e;
        EXPECT_NEAR(ease(Ease(e), 1), 1, 1e-6) << e;
    }
}

TEST(UiAnim, SequenceParallelDelayAndCallbacksKeepExactTiming) {
    // The three frame lengths put the boundaries in different places: 1/60 lands between them many
    // times, 1/7 steps just past the 0.14 s group, and 0.5 covers the whole tween in one step.
    for (double frame : {1.0 / 60, 1.0 / 7, 0.5}) {
        Tween tw;
        float opacity = -1, scale = -1;
        std::vector<std::string> log;
        double clock = 0;
        // The two values share one step of the sequence because of parallel(), and what follows
        // waits for the longer of them.
        tw.value<float>([&](float v) { opacity = v; }, 0.0f, 1.0f, 0.12)
            .parallel()
            .value<float>([&](float v) { scale = v; }, 0.96f, 1.0f, 0.14)
            .callback([&] { log.push_back("grown@" + std::to_string(int(clock * 100 + 0.5))); })
            .interval(0.2)
            .callback([&] { log.push_back("late"); })
            .delay(0.1);
        // The shared step counts as 0.14, its longer member, not 0.12 + 0.14. The total is
        // therefore 0.44 s.
        EXPECT_NEAR(tw.duration(), 0.14 + 0.2 + 0.1, 1e-9);
        bool running = true;
        int frames = 0;
        // The frame limit turns a tween that never reports its end into a failed check instead of
        // a hang.
        while (running && frames < 1000) {
            // The clock moves before the step, so a callback logs the time at the end of its
            // frame: "grown@15" at 60 frames a second, "grown@50" with half-second frames. That is
            // why only the count and the second entry are checked below.
            clock += frame;
            running = tw.step(frame);
            ++frames;
        }
        EXPECT_FLOAT_EQ(opacity, 1.0f);
        EXPECT_FLOAT_EQ(scale, 1.0f);
        ASSERT_EQ(log.size(), 2u) << frame;
        EXPECT_EQ(log[1], "late");
        // The tween ends in the frame that reaches its duration, not later.
        EXPECT_EQ(frames, int(std::ceil(0.44 / frame - 1e-9))) << frame;
    }
}

TEST(UiAnim, ValuesAtChosenTimes) {
    Tween tw;
    float v = -1;
    tw.interval(0.5).value<float>([&](float x) { v = x; }, 10.0f, 20.0f, 1.0, Ease::SINE_IN_OUT);
    tw.step(0.4);
    EXPECT_FLOAT_EQ(v, -1);  // still waiting
    // Brings the total to exactly 0.5, the end of the interval. The value starts in that same
    // step, with no time of its own elapsed yet.
    tw.step(0.1);
    EXPECT_FLOAT_EQ(v, 10);  // started: the first value is the start value
    tw.step(0.25);
    EXPECT_NEAR(v, 10 + 10 * 0.1464466f, 1e-4);
    tw.step(0.25);
    EXPECT_NEAR(v, 15, 1e-4);
    Vec2 p;
    Tween move;
    // This form writes through a pointer instead of calling a setter, so p has to outlive the
    // steps of the tween.
    move.value<Vec2>(&p, {0, 0}, {100, 50}, 2.0);
    move.step(0.5);
    // A quarter of the 2 s has passed and exactly a quarter of the way is covered, so the curve is
    // linear when none is given.
    EXPECT_EQ(p, Vec2(25, 12.5f));
    int finished = 0;
    auto c = move.finished.connect([&] { ++finished; });
    move.step(5);
    EXPECT_EQ(p, Vec2(100, 50));
    EXPECT_FALSE(move.running());
    // Stepping a tween that has ended reports false again and must not emit finished a second
    // time.
    EXPECT_FALSE(move.step(1));
    EXPECT_EQ(finished, 1);
}

TEST(UiAnim, TweensDieWithTheirOwnerOrWhenKilled) {
    Tweens tweens;
    float v = 0;
    int finished = 0;
    auto owner = std::make_unique<Lifetime>();
    Tween& t = tweens.create(*owner);
    t.value<float>([&](float x) { v = x; }, 0.0f, 1.0f, 1.0);
    auto c = t.finished.connect([&] { ++finished; });
    tweens.process(0.5);
    EXPECT_FLOAT_EQ(v, 0.5f);
    owner.reset();
    // Would have completed the 1 s tween had the owner lived. Dying with the owner is not
    // finishing, so the finished count stays 0.
    tweens.process(0.5);
    EXPECT_FLOAT_EQ(v, 0.5f);  // nothing set after the owner went
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_EQ(finished, 0);

    Lifetime life;
    Tween& k = tweens.create(life);
    int calls = 0;
    // The first callback takes no time and runs in the first step; the second waits behind the 1 s
    // interval, so kill() comes between them.
    k.callback([&] { ++calls; }).interval(1).callback([&] { ++calls; });
    tweens.process(0.1);
    k.kill();
    tweens.process(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST(UiAnim, ACallbackMayEndItsOwnOwner) {
    Tweens tweens;
    auto owner = std::make_unique<Lifetime>();
    int after = 0;
    // Both callbacks are due in the same step. The first destroys the owner while the tween is
    // being stepped, so the owner has to be checked again before the second runs.
    tweens.create(*owner).callback([&] { owner.reset(); }).callback([&] { ++after; });
    tweens.process(0.1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST(UiAnim, TimersFireOnceInOrderAndDieWithTheirOwner) {
    Timers timers;
    Lifetime screen;
    auto dialog = std::make_unique<Lifetime>();
    std::vector<std::string> log;
    timers.after(0.3, screen, [&] { log.push_back("b"); });
    timers.after(0.1, screen, [&] { log.push_back("a"); });
    timers.after(0.2, *dialog, [&] { log.push_back("dialog"); });
    // Due at the same moment as "a", so it would show up in the log if cancel() did not remove it.
    TimerId cancelled = timers.after(0.1, screen, [&] { log.push_back("cancelled"); });
    EXPECT_TRUE(timers.cancel(cancelled));
    EXPECT_FALSE(timers.cancel(cancelled));
    EXPECT_EQ(timers.pending(), 3u);
    timers.process(0.05);
    EXPECT_TRUE(log.empty());
    dialog.reset();
    // The count drops as soon as the owner is gone, without a process() call in between.
    EXPECT_EQ(timers.pending(), 2u);
    timers.process(1.0);  // both fall due in one step: due order, not creation order
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    timers.process(1.0);
    EXPECT_EQ(log.size(), 2u);
}

TEST(UiAnim, ATimerMadeByATimerWaitsForTheNextStep) {
    Timers timers;
    Lifetime owner;
    int n = 0;
    // A std::function because the body has to name itself. It is captured by reference and must
    // stay alive as long as its timers can fire.
    std::function<void()> again = [&] {
        ++n;
        timers.after(0, owner, again);
    };
    timers.after(0, owner, again);
    timers.process(0.016);
    EXPECT_EQ(n, 1);  // no endless loop within one step
    timers.process(0.016);
    EXPECT_EQ(n, 2);
    // A zero delay runs at the next step, not at once.
    int zero = 0;
    timers.after(0, owner, [&] { ++zero; });
    EXPECT_EQ(zero, 0);
    timers.process(0);
    EXPECT_EQ(zero, 1);
}

TEST(UiAnim, AControlsFadeAndTimerEndWithTheControl) {
    UiRoot ui;
    auto* dialog = ui.top().add<Control>("Dialog");
    dialog->modulate.a = 0;
    dialog->scale = 0.96f;
    dialog->pivot_at_center = true;
    // Points into the dialog itself. Tying the tween to the dialog's lifetime is what stops writes
    // through it once the dialog is freed.
    float* alpha = &dialog->modulate.a;
    ui.tweens()
        .create(dialog->lifetime())
        .value<float>(alpha, 0.0f, 1.0f, 0.12)
        .parallel()
        .value<float>(&dialog->scale, 0.96f, 1.0f, 0.14, Ease::SINE_IN_OUT);
    bool fired = false;
    ui.timers().after(0.5, dialog->lifetime(), [&] { fired = true; });
    // One call moves both tweens and timers. After 0.06 s the fade is at 0.06 / 0.12 = 0.5, while
    // the scale is only 0.06 / 0.14 of the way through its curve.
    ui.process(0.06);
    EXPECT_NEAR(dialog->modulate.a, 0.5f, 1e-5);
    EXPECT_NEAR(dialog->scale, 0.96f + 0.04f * ease(Ease::SINE_IN_OUT, 0.06f / 0.14f), 1e-5);
    dialog->queue_free();
    ui.process(0.01);  // freed here; the tween and the timer go with it
    EXPECT_EQ(ui.top().find("Dialog"), nullptr);
    // Goes well past the 0.5 s of the timer, which would fire here if it had outlived the dialog.
    ui.process(1.0);
    EXPECT_FALSE(fired);
    EXPECT_EQ(ui.tweens().count(), 0u);
    EXPECT_EQ(ui.timers().pending(), 0u);
}

}  // namespace

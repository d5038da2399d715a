// The 3D view's scale from frame times: slow runs step down to the scale that keeps
// pace, hitches and rests don't count, paced frames try finer steps again, a try that
// fails waits longer, and a machine on the edge doesn't flicker between scales.
#include "platform/scene/render_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// `count` frames of `seconds` each.
struct Frames {
    int count;
    double seconds;
};

struct Case {
    std::string what;
    std::vector<Frames> frames;
    float scale;
    float lowest = 0.5f;
};

TEST(RenderScaleTest, FrameTimesChooseTheScale) {
    constexpr double RESTED = 2.0;   // a gap: the app rested
    const Frames SLOW_RUN{4, 0.25};  // a run of its own: the lowest step at once
    const std::vector<Case> cases = {
        {"paced frames keep every pixel", {{600, 0.016}}, 1.0f},
        {"frames in the band between paced and slow change nothing", {{600, 0.022}}, 1.0f},
        {"a run a little slow steps once", {{20, 0.026}}, 0.85f},
        {"30 ms frames go to the step that keeps pace", {{20, 0.030}}, 0.7f},
        {"very slow frames go to the lowest step at once", {{20, 0.080}}, 0.5f},
        {"a run short of its end decides nothing", {{19, 0.030}}, 1.0f},
        {"a page at a few frames a second decides within four of them", {SLOW_RUN}, 0.5f},
        {"... but not within three", {{3, 0.5}}, 1.0f},
        {"hitches within a paced run don't count", {{3, 0.200}, {17, 0.016}, {3, 0.200}, {17, 0.016}}, 1.0f},
        {"a rest drops the run under way", {{10, 0.080}, {1, RESTED}, {10, 0.080}}, 1.0f},
        {"each step is seen for a run before the next", {{20, 0.026}, {10, 0.080}}, 0.85f},
        {"slow again at the lower step: down again", {{20, 0.026}, {20, 0.080}}, 0.5f},
        {"paced frames, under the wait, keep the low step", {SLOW_RUN, {110, 0.016}}, 0.5f},
        {"paced frames for the wait try one step up", {SLOW_RUN, {140, 0.016}}, 0.7f},
        {"a long paced stretch climbs back to every pixel", {SLOW_RUN, {1200, 0.016}}, 1.0f},
        {"a slow try goes back down", {SLOW_RUN, {140, 0.016}, {20, 0.034}}, 0.5f},
        {"after a failed try the wait is longer", {SLOW_RUN, {140, 0.016}, {20, 0.034}, {200, 0.016}}, 0.5f},
        {"... and then it tries again", {SLOW_RUN, {140, 0.016}, {20, 0.034}, {260, 0.016}}, 0.7f},
        {"nonsense times are ignored", {{20, -1.0}, {20, std::nan("")}, {20, 0.016}}, 1.0f},
        {"a lowest step holds however slow the frames", {SLOW_RUN, SLOW_RUN}, 0.7f, 0.7f},
        {"a lowest step between two steps keeps the one above", {SLOW_RUN}, 0.85f, 0.8f},
        {"no lower step at all: every pixel", {SLOW_RUN}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        RenderScale r;
        r.set_lowest(c.lowest);
        for (const Frames& f : c.frames)
            for (int i = 0; i < f.count; ++i) r.add_frame(f.seconds);
        EXPECT_EQ(r.scale(), c.scale) << c.what;
    }
}

TEST(RenderScaleTest, AFailedTryDoublesTheWaitUpToItsCapAndAHeldOneResetsIt) {
    RenderScale r;
    for (int i = 0; i < RenderScale::MIN_RUN; ++i) r.add_frame(0.25);
    ASSERT_EQ(r.scale(), 0.5f);
    double wait = RenderScale::PROBE_WAIT;
    for (int tries = 0; tries < 8; ++tries) {
        EXPECT_EQ(r.probe_wait(), wait);
        while (r.scale() == 0.5f) r.add_frame(0.016);
        for (int i = 0; i < RenderScale::RUN; ++i) r.add_frame(0.034);
        ASSERT_EQ(r.scale(), 0.5f);
        wait = std::min(wait * 2.0, RenderScale::MAX_PROBE_WAIT);
    }
    EXPECT_EQ(r.probe_wait(), RenderScale::MAX_PROBE_WAIT);
    while (r.scale() == 0.5f) r.add_frame(0.016);
    for (int i = 0; i < RenderScale::RUN; ++i) r.add_frame(0.016);
    EXPECT_EQ(r.scale(), 0.7f);
    EXPECT_EQ(r.probe_wait(), RenderScale::PROBE_WAIT);
}

TEST(RenderScaleTest, ARaisedLowestStepRaisesTheScaleAtOnce) {
    RenderScale r;
    for (int i = 0; i < RenderScale::MIN_RUN; ++i) r.add_frame(0.25);
    ASSERT_EQ(r.scale(), 0.5f);
    r.set_lowest(0.7f);
    EXPECT_EQ(r.scale(), 0.7f);
    r.set_lowest(0.5f);  // allowed again, but not taken until frames are slow
    EXPECT_EQ(r.scale(), 0.7f);
    for (int i = 0; i < RenderScale::MIN_RUN; ++i) r.add_frame(0.25);
    EXPECT_EQ(r.scale(), 0.5f);
}

// A machine whose frame costs a fixed part plus a part for each pixel, shown at a
// 60 Hz display's pace (a frame that misses a refresh waits for the next): the scale
// settles within seconds, and its tries at a finer step, each a run long, take a
// small share of the time.
TEST(RenderScaleTest, AMachineOnTheEdgeSettlesWithoutFlicker) {
    struct Machine {
        const char* what;
        double fixed, per_full_frame;
        float settles;
    };
    const std::vector<Machine> machines = {
        {"fast: every pixel", 0.003, 0.010, 1.0f},
        {"slow: the lowest step", 0.003, 0.030, 0.5f},
        {"on the edge of a step", 0.003, 0.025, 0.7f},
    };
    constexpr double REFRESH = 1.0 / 60.0, SETTLED = 10.0, END = 600.0;
    for (const Machine& m : machines) {
        RenderScale r;
        double t = 0.0, off = 0.0;
        while (t < END) {
            const double s = r.scale();
            const double cost = m.fixed + m.per_full_frame * s * s;
            const double shown = std::ceil(cost / REFRESH - 1e-9) * REFRESH;
            if (t > SETTLED && r.scale() != m.settles) off += shown;
            r.add_frame(shown);
            t += shown;
        }
        EXPECT_LE(off / (END - SETTLED), 0.02) << m.what;
        // Between tries: the settled scale.
        while (r.scale() != m.settles && t < 2 * END) {
            const double s = r.scale();
            const double shown = std::ceil((m.fixed + m.per_full_frame * s * s) / REFRESH - 1e-9) * REFRESH;
            r.add_frame(shown);
            t += shown;
        }
        EXPECT_EQ(r.scale(), m.settles) << m.what;
    }
}

}  // namespace

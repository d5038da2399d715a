// How finely the 3D view is drawn: a share of the drawing buffer along each side
// (1 = every pixel), chosen from how long the drawn frames take. The 2D interface is
// always drawn at the full buffer; only the 3D pass is drawn smaller and stretched.
// Not a renderer: it only decides, from the frame times it is given.
//
// The rule, with hysteresis so that the picture doesn't flicker between scales:
//   1. Frames are judged in runs: RUN frames, or fewer (MIN_RUN at least) that last
//      RUN_SECONDS, so that a page drawing a frame a second still decides within
//      seconds. A change starts a new run: every scale is seen for a whole run
//      before the next decision.
//   2. A run whose middle frame (its median: a few hitches don't count) is slower
//      than SLOW steps down: to the first step whose frames would keep PACED (a
//      frame's cost taken as its pixel count), at least one step.
//   3. Runs at PACED or faster, for a total of `probe_wait()` seconds, try one step
//      up. A try whose first run is slow goes back down and waits twice as long
//      before the next (at most MAX_PROBE_WAIT); a try that holds resets the wait.
//   4. Runs between PACED and SLOW change nothing.
// The lowest step may be limited (set_lowest): a page with few buffer pixels per
// page pixel blurs sooner.
#pragma once

#include <array>
#include <cstddef>

class RenderScale {
public:
    // The scales, finest first.
    static constexpr std::array<float, 4> STEPS{1.0f, 0.85f, 0.7f, 0.5f};
    static constexpr int RUN = 20;
    static constexpr int MIN_RUN = 4;
    static constexpr double RUN_SECONDS = 1.0;
    static constexpr double SLOW = 0.024;   // seconds a frame: under about 42 a second
    static constexpr double PACED = 0.019;  // a 60 Hz display's pace, with room
    static constexpr double PROBE_WAIT = 2.0;
    static constexpr double MAX_PROBE_WAIT = 64.0;
    // Longer than this is a rest, not a frame's cost (the frame loop hands no longer
    // frame than this either).
    static constexpr double MAX_FRAME = 1.0;

    // ---- Input ----
    // A drawn frame that followed a drawn frame after `seconds` (its own work: time
    // the app spent on other things, such as the computer's thinking, left out).
    void add_frame(double seconds);
    // The frames no longer follow one another (the app rested, or was hidden): the
    // current run is dropped.
    void break_run() { _count = 0, _sum = 0.0; }

    // The lowest scale it may choose (at least the last step); a lower current scale
    // rises to it at once.
    void set_lowest(float lowest);

    // ---- Output ----
    float scale() const { return STEPS[std::size_t(_step)]; }
    int step() const { return _step; }
    double probe_wait() const { return _probe_wait; }

private:
    void _set_step(int step);

    int _step = 0;
    int _last = int(STEPS.size()) - 1;  // the lowest step allowed
    int _count = 0;
    std::array<double, RUN> _run{};
    double _sum = 0.0;
    double _paced = 0.0;  // seconds of paced runs since the last change
    double _probe_wait = PROBE_WAIT;
    bool _probing = false;  // the last change was a step up not yet confirmed
};

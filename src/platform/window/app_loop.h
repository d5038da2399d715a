// The frame loop: poll events, hand them to the app, run one frame with its
// duration in seconds, show it. A native loop with vsync, or the browser's own
// frame callback (emscripten_set_main_loop). Tests step it by hand.
// A frame that drew nothing new is not shown, and natively the loop then rests:
// it sleeps until an event arrives or the app's next_due time comes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

// ---- Options (command-line friendly, for tests and demos) ----
struct LoopOptions {
    int max_frames = 0;           // stop after this many frames; 0 = run until quit()
    std::string screenshot_path;  // with max_frames: write the last frame here as PNG
    double fixed_delta = 0.0;     // > 0: every frame lasts this long (deterministic runs)
};

// Takes "--frames=N", "--screenshot=PATH" and "--fixed-delta=S" (also as two words)
// out of `args` into `options`; other arguments stay in `args`, in order. False
// (options unchanged for that argument) when a value is missing or not a number.
bool parse_loop_args(std::vector<std::string>& args, LoopOptions& options);

class AppLoop {
public:
    // A frame's duration handed to on_frame is capped at this (a stalled tab or a
    // debugger break must not jump every clock and animation forward).
    static constexpr double MAX_DELTA = 1.0;
    // The first frame has no predecessor to measure from.
    static constexpr double FIRST_DELTA = 1.0 / 60.0;
    // The longest rest: short of MAX_DELTA, so that resting never loses clock time.
    static constexpr double MAX_WAIT = 0.5;
    // A frame that shows nothing is still kept to the display's pace.
    static constexpr double FRAME_SECONDS = 1.0 / 60.0;

    explicit AppLoop(Window& window, LoopOptions options = {});

    // ---- What the app plugs in ----
    // Called for every event, in arrival order, before the frame that follows.
    std::function<void(const InputEvent&)> on_event;
    // Called once per frame with the frame's duration in seconds; draw here.
    std::function<void(double delta)> on_frame;
    // Seconds until the app needs its next frame if no event comes (0: at once).
    // Unset, every frame follows at once. Natively the loop sleeps until then or the
    // next event, at most MAX_WAIT; runs with max_frames or fixed_delta never sleep.
    std::function<double()> next_due;

    // ---- Within on_frame ----
    // True when this frame must be drawn even if nothing changed: the first one, the
    // one after the window's picture was lost or its size changed or it came back,
    // and the frame whose screenshot is due.
    bool draw_requested() const { return _draw_requested; }
    // True in the frame after a lost GL context was given back (a draw is requested
    // too): the app makes its GPU objects again before drawing.
    bool gl_restored() const { return _gl_restored; }
    // on_frame drew nothing new: the frame is not shown (the last one stays).
    void skip_present() { _present = false; }

    // ---- Running ----
    // Runs frames until quit() or max_frames. Returns the exit code. In the browser
    // it hands the loop to the page and never returns (the objects stay alive).
    int run();
    // One frame: poll, dispatch events, on_frame(delta), screenshot if due, swap.
    void step(double delta);
    // Ends the loop after the current frame.
    void quit(int exit_code = 0);

    // ---- State ----
    bool quitting() const { return _quit; }
    int64_t frames() const { return _frames; }
    // Frames shown (drawn and swapped); frames() less the ones that drew nothing new.
    int64_t frames_drawn() const { return _frames_drawn; }
    Window& window() { return _window; }
    const LoopOptions& options() const { return _options; }
    // Whether the screenshot asked for by the options was written (false before).
    bool screenshot_written() const { return _screenshot_written; }

private:
    void _timed_frame();
    void _rest(int64_t frame_start_usec);
    static void _browser_trampoline(void* self);

    Window& _window;
    LoopOptions _options;
    std::vector<InputEvent> _events;
    int64_t _frames = 0;
    int64_t _frames_drawn = 0;
    bool _draw_requested = true;
    bool _gl_restored = false;
    bool _present = true;
    int64_t _last_usec = -1;
    bool _quit = false;
    int _exit_code = 0;
    bool _screenshot_written = false;
};

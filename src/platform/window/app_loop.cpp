// The frame loop, native and browser (app_loop.h).
#include "platform/window/app_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/clock.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {
// "--name=value" or "--name value"; answers the value and how many words it took.
bool take_value(std::vector<std::string>& args, size_t i, const std::string& name, std::string& value,
                bool& bad) {
    // Matched words are erased from `args`, so the next argument slides into place i.
    const std::string& a = args[i];
    std::string flag = "--" + name;
    if (a == flag) {
        if (i + 1 >= args.size()) {
            // The flag was the last word. It still counts as taken, so the caller reports it
            // through `bad`.
            bad = true;
            args.erase(args.begin() + long(i));
            return true;
        }
        value = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        return true;
    }
    // rfind from position 0 is a prefix test. "--frames=" matches with an empty value, which the
    // caller turns down.
    if (a.rfind(flag + "=", 0) == 0) {
        value = a.substr(flag.size() + 1);
        args.erase(args.begin() + long(i));
        return true;
    }
    return false;
}

bool to_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole string must be a number: "12x" stops short of the end. The negated comparison also
    // rejects NaN, and the 1e9 ceiling keeps a later conversion to int in range.
    if (!end || *end != '\0' || !(v >= 0.0) || v > 1e9) return false;
    out = v;
    return true;
}
}  // namespace

bool parse_loop_args(std::vector<std::string>& args, LoopOptions& options) {
    bool ok = true;
    // i moves on only past an argument that isn't ours; taking one already brings the next to i.
    for (size_t i = 0; i < args.size();) {
        std::string value;
        bool bad = false;
        double num = 0.0;
        if (take_value(args, i, "frames", value, bad)) {
            // The round trip through int turns down fractions such as 2.5.
            if (!bad && to_number(value, num) && num == double(int(num)))
                options.max_frames = int(num);
            else
                ok = false;
        } else if (take_value(args, i, "screenshot", value, bad)) {
            if (!bad && !value.empty())
                options.screenshot_path = value;
            else
                ok = false;
        } else if (take_value(args, i, "fixed-delta", value, bad)) {
            // A longer step would be cut to MAX_DELTA by step() anyway, so it is refused here.
            if (!bad && to_number(value, num) && num <= AppLoop::MAX_DELTA)
                options.fixed_delta = num;
            else
                ok = false;
        } else {
            ++i;
        }
    }
    return ok;
}

AppLoop::AppLoop(Window& window, LoopOptions options) : _window(window), _options(std::move(options)) {}

void AppLoop::quit(int exit_code) {
    // Only marks the end: the frame in progress still finishes and may be swapped.
    _quit = true;
    _exit_code = exit_code;
}

void AppLoop::step(double delta) {
    _events.clear();
    _window.poll_events(_events);
    // Taken on a line of its own, so the flag is cleared even when another reason already asks for
    // a draw, and gl_restored() can answer during on_frame.
    _gl_restored = _window.take_gl_restored();
    _draw_requested = _frames == 0 || _window.take_expose() || _gl_restored;
    // _frames still counts the finished frames here: with max_frames 3, the last one runs while it
    // is 2.
    if (_options.max_frames > 0 && _frames + 1 >= _options.max_frames && !_options.screenshot_path.empty())
        _draw_requested = true;
    for (const InputEvent& e : _events) {
        // A new drawable, or a window back from hiding, holds no picture yet.
        if (e.type == EventType::RESIZED || e.type == EventType::RESUME || e.type == EventType::FOCUS_GAINED)
            _draw_requested = true;
        if (on_event) on_event(e);
    }
    // Reset after the events, so only a skip_present() made within on_frame holds for this frame.
    _present = true;
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(delta >= 0.0)) delta = 0.0;
    if (delta > MAX_DELTA) delta = MAX_DELTA;
    if (on_frame) on_frame(delta);
    ++_frames;
    if (_options.max_frames > 0 && _frames >= _options.max_frames) {
        if (!_options.screenshot_path.empty()) {
            errno = 0;
            // Read before the swap, because the back buffer's contents are undefined after it.
            _screenshot_written = _window.screenshot(_options.screenshot_path);
            if (!_screenshot_written) {
                // The failing exit alone would leave the caller guessing why.
                const int error = errno;
                std::fprintf(stderr, "can't write the screenshot %s: %s\n", _options.screenshot_path.c_str(),
                             error ? std::strerror(error) : "the frame could not be read");
                // A failure code already given to quit() is kept.
                if (_exit_code == 0) _exit_code = 1;
            }
        }
        _quit = true;
    }
    if (!_present) return;
    ++_frames_drawn;
    _window.swap_buffers();
}

void AppLoop::_rest(int64_t frame_start_usec) {
    // Runs of a set length or a fixed step go as fast as they can.
    if (_options.max_frames > 0 || _options.fixed_delta > 0.0) return;
    double wait = next_due ? next_due() : 0.0;
    if (!_present) {
        // No swap waited for the display: keep to its pace all the same.
        const double spent = double(Clock::monotonic_usec() - frame_start_usec) * 1e-6;
        // A skipped frame that took 4 ms waits at least about 12.7 ms more, unless an event ends
        // the wait early.
        wait = std::max(wait, FRAME_SECONDS - spent);
    }
    if (!(wait > 0.0)) return;
    _window.wait_events(std::min(wait, MAX_WAIT));
}

void AppLoop::_timed_frame() {
    int64_t now = Clock::monotonic_usec();
    // A fixed step wins over the clock; a negative _last_usec means that no frame has run yet.
    double delta = _options.fixed_delta > 0.0 ? _options.fixed_delta
                   : _last_usec < 0           ? FIRST_DELTA
                                              : double(now - _last_usec) * 1e-6;
    _last_usec = now;
    step(delta);
#ifdef __EMSCRIPTEN__
    // The page would go on calling the trampoline otherwise.
    if (_quit) emscripten_cancel_main_loop();
#endif
}

void AppLoop::_browser_trampoline(void* self) {
    static_cast<AppLoop*>(self)->_timed_frame();
}

int AppLoop::run() {
#ifdef __EMSCRIPTEN__
    // The page drives the frames; simulate_infinite_loop keeps this stack frame's
    // objects alive (main never returns normally).
    emscripten_set_main_loop_arg(&AppLoop::_browser_trampoline, this, 0, 1);
    return 0;
#else
    // A quit() made before run() ends it without a single frame.
    while (!_quit) {
        const int64_t start = Clock::monotonic_usec();
        _timed_frame();
        if (!_quit) _rest(start);
    }
    return _exit_code;
#endif
}

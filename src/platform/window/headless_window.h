// A window without a screen or a GL context, for tests: the caller sets its size
// and injects events; poll_events hands them out like a real backend would.
// Everything that isn't drawing works the same as with a real window.
#pragma once

#include <string_view>
#include <vector>

#include "platform/window/window.h"

class HeadlessWindow : public Window {
public:
    explicit HeadlessWindow(int width = 1280, int height = 720, float pixel_ratio = 1.0f);

    // ---- Driving it from a test ----
    // Changes the size and queues the RESIZED event a real window would send.
    void set_size(int width, int height);
    void inject(const InputEvent& event);
    // A press at (x, y), a release at the same point.
    void tap(float x, float y);
    // One TEXT_INPUT event per character of the UTF-8 `text` (bytes that are no
    // valid UTF-8 are skipped).
    void type_text(std::string_view text);
    int swaps() const { return _swaps; }

    // ---- Window ----
    bool has_gl() const override { return false; }
    int width() const override { return _width; }
    int height() const override { return _height; }
    float pixel_ratio() const override { return _pixel_ratio; }
    void poll_events(std::vector<InputEvent>& out) override;
    void swap_buffers() override { ++_swaps; }
    bool screenshot(const std::string&) override { return false; }

private:
    int _width, _height;
    float _pixel_ratio;
    int _swaps = 0;
    std::vector<InputEvent> _queue;
};

// A headless UI for tests: a root at scale 1 (720 x 1280 pixels) with no window,
// pointer shorthands, and a record of the presses no control took.
#pragma once

#include <memory>
#include <vector>

#include "common/signal.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_root.h"

// A pointer event of `k` at (x, y); presses are always held.
inline PointerEvent ev(PointerEvent::Kind k, float x, float y, bool held = false) {
    PointerEvent e;
    e.kind = k;
    e.position = {x, y};
    e.held = held || k == PointerEvent::PRESS;
    return e;
}

// A root at scale 1 (720 x 1280 pixels) that records what the UI let through.
struct Ui {
    UiRoot root;
    std::vector<PointerEvent> passed;
    Connection conn;
    Ui() {
        conn = root.unhandled_pointer.connect([this](const PointerEvent& e) { passed.push_back(e); });
    }
    Control* place(std::unique_ptr<Control> c, Rect2 r) {
        Control* raw = root.top().add_child(std::move(c));
        raw->set_position(r.position());
        raw->set_size(r.size());
        return raw;
    }
    bool press(float x, float y) { return root.feed_pointer(ev(PointerEvent::PRESS, x, y)); }
    bool move(float x, float y, bool held = true) {
        return root.feed_pointer(ev(PointerEvent::MOTION, x, y, held));
    }
    bool release(float x, float y) { return root.feed_pointer(ev(PointerEvent::RELEASE, x, y)); }
    bool tap(float x, float y) {
        bool a = press(x, y);
        release(x, y);
        return a;
    }
};

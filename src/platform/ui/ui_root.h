// The UI layer over the 3D view: the top of the control tree, sized to the window
// in UI units (base 720 x 1280, scaled by s = min(width / 720, height / 1280), and
// never smaller on the screen than on a 1280 x 720 desktop window while 720 units
// fit across the short side, nor than about half a logical pixel on a narrower
// phone: see set_window_size),
// input dispatch with hit testing and hover, the frame's timers and tweens, layout,
// drawing into a Canvas, and introspection of the tree for tests and the page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/anim/tween.h"
#include "platform/canvas/canvas.h"
#include "platform/ui/ui_control.h"
#include "platform/window/events.h"

// One control as introspection reports it.
struct UiNodeInfo {
    std::string name;
    std::string type;
    std::string text;
    bool pressed = false;
    bool visible = false;  // visible in the tree
    bool disabled = false;
    Rect2 rect;     // window UI units
    int depth = 0;  // 0 for children of the top control
};

class UiRoot {
public:
    static constexpr float BASE_WIDTH = 720.0f;
    static constexpr float BASE_HEIGHT = 1280.0f;
    static constexpr Color FOCUS_RING{0.45f, 0.75f, 1.0f, 0.95f};

    UiRoot();
    ~UiRoot();
    UiRoot(const UiRoot&) = delete;
    UiRoot& operator=(const UiRoot&) = delete;

    // ---- Window and units ----
    // The least size of a UI unit in logical pixels (CSS pixels in a browser, points
    // natively): that of a 1280 x 720 window, where s = 720 / 1280.
    static constexpr float MIN_UNIT_POINTS = BASE_WIDTH / BASE_HEIGHT;
    // Where 720 units across the short side would make a unit smaller than this (a
    // phone 360 CSS pixels across: half a pixel), the short side holds fewer units,
    // though never fewer than FEWEST_ACROSS. The game's least text (23 units) then
    // shows at 12 logical pixels and its least touch height (84 units) at 44.
    static constexpr float LEAST_UNIT_POINTS = 0.525f;
    static constexpr float FEWEST_ACROSS = 680.0f;
    // The scale is the base's, s = min(width / 720, height / 1280), raised on a small
    // screen (a phone, above all in landscape) to MIN_UNIT_POINTS logical pixels per
    // unit but never beyond short side / 720, unless that leaves a unit under
    // LEAST_UNIT_POINTS (see there). The visible area then holds 720 x 720 on any
    // short side of 378 logical pixels and up, 680 x 680 on any smaller one, and
    // 720 x 1280 wherever the base scale already gives a unit of MIN_UNIT_POINTS
    // (every desktop window of 1280 x 720 and up); layouts read visible_size().
    void set_window_size(int width_px, int height_px);
    // Window pixels per logical pixel (the page's device pixel ratio); 1 by default.
    void set_pixel_ratio(float ratio);
    float pixel_ratio() const { return _pixel_ratio; }
    int window_width() const { return _width; }
    int window_height() const { return _height; }
    float scale() const { return _scale; }          // pixels per UI unit
    Vec2 visible_size() const { return _visible; }  // the window in UI units
    Vec2 to_ui(Vec2 window_px) const { return window_px / _scale; }
    Vec2 to_window(Vec2 ui) const { return ui * _scale; }

    // ---- Tree ----
    // The top control: fills the window, lets the pointer through (IGNORE), holds the theme.
    Control& top() { return _top; }
    const Control& top() const { return _top; }
    void set_theme(std::shared_ptr<Theme> theme) { _top.theme = std::move(theme); }

    // ---- Input ----
    // Takes a window event: pointer events (in window pixels) are converted to UI
    // units and dispatched; RESIZED sets the window size. True when a control took
    // the event; false when it went past the UI (see unhandled_pointer) or isn't for it.
    bool feed(const InputEvent& event);
    // Dispatch of an event already in UI units. A press goes to the top-most control
    // under it that doesn't IGNORE the pointer, then up its ancestors until one
    // handles it or STOPs it; that control captures the press and gets its motion
    // and release. A press no control takes is announced on unhandled_pointer, and
    // so are that press's motions and its release (the board view's drags). A wheel
    // goes up to the first control that handles it; STOP alone doesn't end it.
    // Events with non-finite coordinates are dropped.
    bool feed_pointer(const PointerEvent& event);
    // Pointer events that no control took, in UI units.
    Signal<const PointerEvent&> unhandled_pointer;
    // Typed characters, backspace and enter (InputEvent::is_key) given to feed(),
    // announced as they are; controls never take them.
    Signal<const InputEvent&> key_input;
    // ---- Keyboard focus ----
    // A ring over one button or slider of the topmost modal control (else of the
    // whole tree): Tab / Shift+Tab and the arrows move it, Enter and Space press
    // the button, Left and Right step a slider. The first such key puts it on the
    // primary button (the first of the ordinary look). `key_filter` may take a
    // navigation key first (a screen's own use of the arrows): true ends it there.
    std::function<bool(const InputEvent&)> key_filter;
    Control* focused() const { return _focused.get(); }
    void set_focus(Control* c);
    // The controls the ring walks, in interface order.
    std::vector<Control*> focusables();
    // Announced with the newly focused control (never null).
    Signal<Control*> focus_changed;

    // The top-most control under `ui_point` that takes part in hit testing, or null.
    Control* hit_test(Vec2 ui_point);
    Control* hovered() const { return _hovered.get(); }
    Control* captured() const { return _captured.get(); }

    // ---- Frame ----
    // Advances timers and tweens, then frees controls queued for deletion.
    void process(double delta);
    // Sizes the top control to the visible area and lays out the tree.
    void layout();
    // Builds the frame's draw list (layout first).
    void draw(Canvas& canvas);
    Timers& timers() { return _timers; }
    Tweens& tweens() { return _tweens; }

    // ---- Introspection ----
    // Every control under the top one in interface order: each before its children,
    // children in order.
    std::vector<UiNodeInfo> introspect() const;

private:
    friend class Control;
    Control* _hit(Control* c, Vec2 p);
    bool _dispatch_up(Control* from, const PointerEvent& e, Control** taker);
    void _set_hovered(Control* c);
    void _flush_free_queue();

    Control _top;
    int _width = 720, _height = 1280;
    float _scale = 1.0f;
    float _pixel_ratio = 1.0f;
    void _rescale();
    Vec2 _visible{BASE_WIDTH, BASE_HEIGHT};
    Guarded<Control> _hovered, _captured, _focused;
    bool _navigate(const InputEvent& e);
    Control* _focus_scope();
    bool _unhandled_press = false;
    Vec2 _press_position{};
    Timers _timers;
    Tweens _tweens;
    std::vector<Guarded<Control>> _free_queue;
};

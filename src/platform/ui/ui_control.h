// The base of every UI element: a named node in a tree of controls with a
// rectangle in UI units, size rules for containers, visibility and tint, a mouse
// filter for hit testing, theme lookups and a custom draw hook. Controls own their
// children. Geometry comes from layout (ui_root.h drives it); input arrives as
// PointerEvents already in UI units.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/canvas/canvas.h"
#include "platform/ui/theme.h"

class UiRoot;

// ---- Input ----
struct PointerEvent {
    enum Kind : uint8_t {
        PRESS,    // primary button or touch down
        RELEASE,  // primary button or touch up
        MOTION,   // moved; `held` while pressed
        WHEEL,    // scrolled by `wheel` (positive y scrolls up)
        CANCEL,   // the press a control had taken was handed to another (a scroll drag)
    };
    Kind kind = MOTION;
    Vec2 position{};  // UI units, window top-left is (0, 0)
    Vec2 wheel{};
    bool held = false;
};

// How a control takes part in hit testing.
enum class MouseFilter : uint8_t {
    STOP,    // takes pointer events landing on it; nothing under it sees them
    PASS,    // sees them, then they go on to its parent (and, if no one stops them, past the UI)
    IGNORE,  // invisible to the pointer; its children are still tested
};

// Size rules inside containers (bit flags, per axis).
namespace SizeFlags {
constexpr uint8_t SHRINK_BEGIN = 0;
constexpr uint8_t FILL = 1;           // take the whole room the container gives
constexpr uint8_t EXPAND = 2;         // ask for a share of the spare room
constexpr uint8_t SHRINK_CENTER = 4;  // without FILL: centred in its room
constexpr uint8_t SHRINK_END = 8;     // without FILL: at the end of its room
constexpr uint8_t EXPAND_FILL = EXPAND | FILL;
}  // namespace SizeFlags

enum class HAlign : uint8_t { LEFT, CENTER, RIGHT };
enum class VAlign : uint8_t { TOP, CENTER, BOTTOM };

class Control {
public:
    explicit Control(std::string name = "");
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The control's type name: its theme type and what introspection reports.
    virtual const char* type_name() const { return "Control"; }

    // ---- Identity ----
    const std::string& name() const { return _name; }
    void set_name(std::string name) { _name = std::move(name); }

    // ---- Tree ----
    // Takes ownership and returns the child (for chaining calls on it).
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        _add_child(std::unique_ptr<Control>(std::move(child)));
        return raw;
    }
    // Makes a child in place: `auto* b = box->add<Button>("Begin", "BeginButton");`.
    // Every control's constructor takes what it shows first (text, texture, colour)
    // and its name second; controls that show nothing take the name first
    // (`add<VBoxContainer>("Column", 16)`, `add<HSlider>("Volume")`).
    template <class T, class... Args>
    T* add(Args&&... args) {
        return add_child(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Detaches a child and hands it back (null when it isn't one).
    std::unique_ptr<Control> remove_child(Control* child);
    void move_child(Control* child, size_t index);
    // Destroys all children now. Not from inside one of their own event handlers:
    // use queue_free() there.
    void clear_children();
    // Removes this control from the tree at the next safe point (after the input
    // event being handled, or the next process()); hides it at once. Without a root
    // it is destroyed at once.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued; }
    Control* parent() const { return _parent; }
    const std::vector<std::unique_ptr<Control>>& children() const { return _children; }
    // The first control named `name` in this subtree (interface order), or null.
    Control* find(std::string_view name);
    UiRoot* root() const;

    // ---- Geometry (UI units) ----
    // Position relative to the parent's top-left, and size. Containers set these in
    // layout; other parents place a child by its anchors and offsets.
    Vec2 position() const { return _pos; }
    Vec2 size() const { return _size; }
    Rect2 rect() const;  // in window UI units
    void set_position(Vec2 p) { _pos = p; }
    void set_size(Vec2 s) { _size = s; }
    // Anchors (0..1 of the parent's size) and offsets from them, per side (left, top,
    // right, bottom), used when the parent isn't a container. Offsets all zero and
    // anchors all zero (the default) leave the control where set_position put it.
    void set_anchors(float l, float t, float r, float b) { _anchors = {l, t, r, b}, _anchored = true; }
    void set_offsets(float l, float t, float r, float b) { _offsets = {l, t, r, b}, _anchored = true; }
    // Anchored to fill the parent (optionally inset by `margin` on every side).
    void set_full_rect(float margin = 0.0f);

    // ---- Size rules ----
    Vec2 min_size() const { return _min_size; }
    void set_min_size(Vec2 s) { _min_size = s; }
    uint8_t h_flags = SizeFlags::FILL;
    uint8_t v_flags = SizeFlags::FILL;
    float stretch_ratio = 1.0f;
    // The least size layout gives this control: its own minimum and its content's.
    Vec2 combined_min_size();
    // The least height at `width` (text that wraps needs more lines when narrower).
    float min_height_for_width(float width);
    // Both are kept for the rest of a layout pass once asked. A control that measures
    // one arrangement of its descendants and then picks another forgets them here.
    void forget_measures();

    // ---- Look ----
    bool visible() const { return _visible; }
    void set_visible(bool v) { _visible = v; }
    void show() { _visible = true; }
    void hide() { _visible = false; }
    // Shown: this control and every ancestor visible, and inside a root.
    bool is_visible_in_tree() const;
    // Multiplies this control's and its children's colours (alpha fades them).
    Color modulate{};
    // Drawing scale about `pivot` (UI units from the top-left), for grow effects;
    // layout and hit testing ignore it.
    float scale = 1.0f;
    Vec2 pivot{};
    bool pivot_at_center = false;  // true: scale about the middle, whatever the size
    // The keyboard focus keeps within the topmost shown modal control (a dialog).
    bool modal = false;
    bool clip_contents = false;  // children drawn and hit only inside this control
    // Called after the control's own look, before its children.
    std::function<void(Canvas&, const Rect2&)> custom_draw;

    // ---- Input ----
    MouseFilter mouse_filter = MouseFilter::STOP;
    bool is_hovered() const { return _hovered; }
    // Called with pointer events that hit this control (or that it captured by
    // taking their press). Return true when handled: the event then goes no further.
    // A control with MouseFilter::STOP ends the event even when it returns false
    // (wheels excepted: they go on up to a control that uses them).
    virtual bool on_pointer(const PointerEvent& event);
    // While this control holds a press taken by a descendant, a motion of that press
    // arrives here first; returning true takes the press over (the holder gets CANCEL).
    virtual bool wants_drag(Vec2 press_position, Vec2 position);
    // Called when the pointer enters or leaves the control (hit-test top-most).
    virtual void on_hover_changed(bool) {}
    // Optional listener for pointer events on this control, after on_pointer;
    // returning true marks them handled.
    std::function<bool(const PointerEvent&)> on_gui_input;

    // ---- Theme ----
    // The theme for this control and its subtree (null: the parent's).
    std::shared_ptr<Theme> theme;
    // The variation (a type name in the theme) looked up before the control's own type.
    std::string theme_type_variation;
    // Lookups: this control's overrides, then each theme from here up to the root
    // along the chain variation -> its bases -> type_name(); then a fall-back (the
    // built-in font, the theme's default size, white for colours except those named
    // "...shadow...", which are clear, 0 for constants, null style boxes and icons).
    std::shared_ptr<StyleBox> theme_stylebox(std::string_view name) const;
    std::shared_ptr<Font> theme_font(std::string_view name = "font") const;
    float theme_font_size(std::string_view name = "font_size") const;
    Color theme_color(std::string_view name) const;
    float theme_constant(std::string_view name) const;
    std::shared_ptr<Texture> theme_icon(std::string_view name) const;
    void add_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> box);
    void add_font_override(const std::string& name, std::shared_ptr<Font> font);
    void add_font_size_override(const std::string& name, float size);
    void add_color_override(const std::string& name, Color color);
    void add_constant_override(const std::string& name, float value);
    void remove_overrides();

    // ---- Introspection ----
    // What a control shows as text ("" for none), its pressed state, whether it is disabled.
    virtual std::string text_content() const { return ""; }
    virtual bool pressed_state() const { return false; }
    virtual bool disabled_state() const { return false; }

    // ---- Lifetime ----
    // Ends with the control: own timers and tweens with it.
    const Lifetime& lifetime() const { return _life; }

    // ---- Layout and drawing (called by the root, and by containers) ----
    // Sets the rectangle (parent-relative) and lays out the children.
    void fit(Vec2 position, Vec2 size);
    // Lays out the children inside the current size.
    virtual void layout_children();
    // Draws the control's own look (its rect() in window UI units).
    virtual void draw(Canvas& canvas);
    // Lays out and draws a whole tree from this control down (roots and tests).
    static void layout_tree(Control& top, Rect2 rect);
    void draw_tree(Canvas& canvas);

protected:
    // Announces `signal` so that a listener may destroy this control outright (say,
    // by replacing the screen that holds it; Signal tolerates that). The answer
    // tells whether the control is still alive; when false, touch nothing.
    template <class... Args>
    bool _emit(Signal<Args...>& signal, Args... args) {
        std::weak_ptr<void> alive = _life.token();
        signal.emit(args...);
        return !alive.expired();
    }
    // The content's least size (a container's children, a label's text). Default: none.
    virtual Vec2 content_min_size() { return {}; }
    // The content's least height at `width`. Default: content_min_size().y.
    virtual float content_height_for_width(float /*width*/) { return content_min_size().y; }
    // Children that layout places (visible ones, not queued for deletion).
    std::vector<Control*> _layout_children() const;

private:
    friend class UiRoot;
    void _add_child(std::unique_ptr<Control> child);
    void _set_hovered(bool h);

    std::string _name;
    Control* _parent = nullptr;
    UiRoot* _root = nullptr;  // set on the top control of a UiRoot only
    std::vector<std::unique_ptr<Control>> _children;
    Vec2 _pos{}, _size{}, _min_size{};
    std::array<float, 4> _anchors{0, 0, 0, 0}, _offsets{0, 0, 0, 0};
    bool _anchored = false;
    bool _visible = true;
    bool _hovered = false;
    bool _queued = false;
    // Minimum sizes are measured once per layout pass (outside one, every time).
    uint64_t _min_pass = 0;
    Vec2 _min_cache{};
    uint64_t _hfw_pass = 0;
    float _hfw_width = -1.0f, _hfw_cache = 0.0f;

    std::map<std::string, std::shared_ptr<StyleBox>, std::less<>> _stylebox_overrides;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> _font_overrides;
    std::map<std::string, float, std::less<>> _font_size_overrides;
    std::map<std::string, Color, std::less<>> _color_overrides;
    std::map<std::string, float, std::less<>> _constant_overrides;
    Lifetime _life;

    static uint64_t s_layout_pass;  // odd while a layout pass runs
};

/*
 * Turns pointer events into activations and draws the button for its current state. A press sets
 * _held, motion keeps _inside up to date, and a release over the button runs _activate(), which
 * updates the toggle state before emitting signals. draw_state() derives the look from those
 * flags, and draw() uses it to pick the style box and text colour. Group mates are linked by raw
 * pointers that set_group() adds and removes.
 */
#include "platform/ui/ui_button.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/font.h"
#include "platform/scene/texture.h"

Button* ButtonGroup::pressed_button() const {
    for (Button* b : _buttons)
        if (b->is_pressed()) return b;
    return nullptr;
}

Button::Button(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {}

Button::~Button() {
    // Takes the button out of its group, whose raw pointer would otherwise dangle.
    set_group(nullptr);
}

void Button::set_group(std::shared_ptr<ButtonGroup> group) {
    if (_group) std::erase(_group->_buttons, this);
    _group = std::move(group);
    if (_group) {
        _group->_buttons.push_back(this);
        // Joining turns toggle mode on; leaving a group doesn't turn it off.
        toggle_mode = true;
    }
}

void Button::set_pressed(bool p) {
    _pressed = p;
    // Mates are released by writing their flag directly, so no toggled signal goes out for them.
    if (p && _group)
        for (Button* b : _group->_buttons)
            if (b != this) b->_pressed = false;
}

void Button::set_disabled(bool d) {
    _disabled = d;
    // Forgets a press in progress, so its release can't activate the button even if it is enabled
    // again by then.
    if (d) _held = false;
}

Button::State Button::draw_state() const {
    if (_disabled) return State::DISABLED;
    bool down = _pressed || (_held && _inside);
    // A held press dragged off the button loses the hover look, and an untoggled button then shows
    // NORMAL.
    bool over = is_hovered() && (!_held || _inside);
    if (down) return over ? State::HOVER_PRESSED : State::PRESSED;
    return over ? State::HOVER : State::NORMAL;
}

Vec2 Button::_icon_extent() const {
    if (!icon) return {};
    if (icon_size.x > 0 && icon_size.y > 0) return icon_size;
    return {float(icon->width()), float(icon->height())};
}

Vec2 Button::content_min_size() {
    // Padding comes from the normal box in every state, so hovering or pressing doesn't change the
    // minimum size.
    auto box = theme_stylebox("normal");
    Vec2 pad = box ? box->minimum_size() : Vec2{};
    auto font = theme_font();
    float size = theme_font_size();
    float text_w = (_text.empty() || text_overrun) ? 0.0f : std::ceil(font->measure(_text, size));
    Vec2 ic = _icon_extent();
    float sep = (ic.x > 0 && !_text.empty()) ? theme_constant("h_separation") : 0.0f;
    float h = std::max(_text.empty() ? 0.0f : font->line_height(size), ic.y);
    return {pad.x + text_w + ic.x + sep, pad.y + h};
}

void Button::draw(Canvas& canvas) {
    // Both arrays are indexed by State, so their order must match the enum.
    static const char* BOXES[] = {"normal", "hover", "pressed", "hover_pressed", "disabled"};
    static const char* COLORS[] = {"font_color", "font_hover_color", "font_pressed_color",
                                   "font_hover_pressed_color", "font_disabled_color"};
    State st = draw_state();
    Rect2 r = rect();
    auto box = theme_stylebox(BOXES[int(st)]);
    if (!box && st == State::HOVER_PRESSED) box = theme_stylebox("pressed");
    if (!box) box = theme_stylebox("normal");
    if (box) box->draw(canvas, r);
    Rect2 inner = box ? box->content_rect(r) : r;

    auto font = theme_font();
    float size = theme_font_size();
    std::string shown = _text;
    Vec2 ic = _icon_extent();
    float sep = (ic.x > 0 && !_text.empty()) ? theme_constant("h_separation") : 0.0f;
    float room = std::max(0.0f, inner.w - ic.x - sep);
    if (text_overrun) shown = font->ellipsize(_text, size, room);
    float text_w = shown.empty() ? 0.0f : font->measure(shown, size);
    float total = ic.x + sep + text_w;
    float x = inner.x;
    if (alignment == HAlign::CENTER) x += (inner.w - total) * 0.5f;
    if (alignment == HAlign::RIGHT) x += inner.w - total;
    if (icon) {
        Rect2 ir{std::round(x), std::round(r.y + (r.h - ic.y) * 0.5f), ic.x, ic.y};
        canvas.draw_image(icon.get(), ir, _disabled ? Color{1, 1, 1, 0.5f} : Color{});
        x += ic.x + sep;
    }
    if (!shown.empty()) {
        Color c = theme_color(COLORS[int(st)]);
        float asc = font->ascent(size), desc = font->descent(size);
        // With an inner height of 30, ascent 12 and descent 4, the baseline lies 7 + 12 = 19 below
        // the inner top.
        float baseline = inner.y + (inner.h - (asc + desc)) * 0.5f + asc;
        canvas.draw_text(*font, size, {x, baseline}, shown, c);
    }
}

bool Button::on_pointer(const PointerEvent& e) {
    Control::on_pointer(e);
    switch (e.kind) {
        case PointerEvent::PRESS:
            if (_disabled) return true;
            _held = true;
            _inside = true;
            return true;
        case PointerEvent::MOTION:
            if (_held) _inside = rect().contains(e.position);
            return _held;
        case PointerEvent::RELEASE: {
            bool activate = _held && !_disabled && rect().contains(e.position);
            // Cleared before activation, because a listener may destroy the button.
            _held = false;
            _inside = false;
            if (activate) _activate();  // may free this button: nothing after it
            return true;
        }
        case PointerEvent::CANCEL:
            _held = false;
            _inside = false;
            return true;
        case PointerEvent::WHEEL:
            return false;
    }
    return false;
}

void Button::_activate() {
    if (toggle_mode) {
        // A pressed group member stays pressed: toggled is then skipped, but pressed still goes
        // out.
        bool next = (_group && _pressed) ? true : !_pressed;
        bool changed = next != _pressed;
        set_pressed(next);
        if (changed && !_emit(toggled, next)) return;
    }
    _emit(pressed);
}

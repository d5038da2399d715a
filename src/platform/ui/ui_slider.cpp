/*
 * Turns pointer positions into a stepped value, and that value back into a drawn track and knob. A
 * press or a drag's motion goes through _value_at to set_value, which snaps the value and
 * announces it only if it changed. draw runs the same geometry the other way, so the two must keep
 * the same half-grabber inset at each end. Changing the public range fields doesn't re-snap the
 * stored value, so draw clamps it again.
 */
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/texture.h"

HSlider::HSlider(std::string name) : Control(std::move(name)) {}

double HSlider::snapped(double v) const {
    // Sorted, because std::clamp needs lo <= hi and the range may be given backwards.
    double lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (step > 0.0) {
        v = lo + std::round((v - lo) / step) * step;
        // Rounding can overshoot an end: in 0 to 1 with step 0.6, 1 rounds to 1.2 and comes back
        // to 1, which is off the step grid.
        v = std::clamp(v, lo, hi);
        // Keep decimal steps exact enough to compare (0.05 * 3 is not 0.15 in binary).
        double digits = std::pow(10.0, std::max(0.0, std::ceil(-std::log10(step)) + 6));
        // Step 0.05 gives ceil(1.30) + 6 = 8 decimals, enough to turn 0.15000000000000002 into
        // 0.15.
        v = std::round(v * digits) / digits;
    }
    return v;
}

void HSlider::set_value(double v) {
    double s = snapped(v);
    if (s == _value) return;
    // Stored before the announcement, so a listener that reads value() sees the new one.
    _value = s;
    _emit(value_changed, s);
}

void HSlider::set_value_no_signal(double v) {
    _value = snapped(v);
}

Vec2 HSlider::_grabber_size() const {
    auto g = theme_icon("grabber");
    if (g) return {float(g->width()), float(g->height())};
    return {24.0f, 24.0f};
}

Vec2 HSlider::content_min_size() {
    Vec2 g = _grabber_size();
    auto track = theme_stylebox("slider");
    float th = track ? track->minimum_size().y : 8.0f;
    return {g.x * 2.0f, std::max(g.y, th)};
}

double HSlider::_value_at(float x) const {
    Rect2 r = rect();
    float gw = _grabber_size().x;
    float travel = std::max(1.0f, r.w - gw);
    // The grabber's centre travels the width less one grabber: 224 wide with a 24 grabber, x 112
    // from the left gives (112 - 12) / 200 = 0.5.
    double t = std::clamp(double(x - r.x - gw * 0.5f) / travel, 0.0, 1.0);
    return min_value + t * (max_value - min_value);
}

void HSlider::draw(Canvas& canvas) {
    Rect2 r = rect();
    Vec2 g = _grabber_size();
    double span = max_value - min_value;
    float t = span != 0.0 ? float(std::clamp((_value - min_value) / span, 0.0, 1.0)) : 0.0f;
    float travel = std::max(0.0f, r.w - g.x);
    float cx = r.x + g.x * 0.5f + travel * t;
    auto track = theme_stylebox("slider");
    float th = track ? track->minimum_size().y : 8.0f;
    Rect2 tr{r.x, std::round(r.y + (r.h - th) * 0.5f), r.w, th};
    if (track)
        track->draw(canvas, tr);
    else
        canvas.draw_rect(tr, {0.3f, 0.3f, 0.3f, 1});
    bool highlight = is_hovered() || _dragging;
    auto area = theme_stylebox(highlight ? "grabber_area_highlight" : "grabber_area");
    if (!area) area = theme_stylebox("grabber_area");
    Rect2 filled{tr.x, tr.y, cx - tr.x, tr.h};
    if (area && filled.w > 0) area->draw(canvas, filled);
    auto icon = theme_icon(!editable ? "grabber_disabled" : highlight ? "grabber_highlight" : "grabber");
    if (!icon) icon = theme_icon("grabber");
    Rect2 gr{std::round(cx - g.x * 0.5f), std::round(r.y + (r.h - g.y) * 0.5f), g.x, g.y};
    if (icon) {
        canvas.draw_image(icon.get(), gr);
    } else {
        BoxPaint p;
        p.fill = {0.9f, 0.9f, 0.9f, 1};
        p.radius = {g.x * 0.5f, g.x * 0.5f, g.x * 0.5f, g.x * 0.5f};
        canvas.draw_box(gr, p);
    }
}

bool HSlider::on_pointer(const PointerEvent& e) {
    Control::on_pointer(e);
    switch (e.kind) {
        case PointerEvent::PRESS:
            // A disabled slider still takes the press, so it goes no further up.
            if (!editable) return true;
            _dragging = true;
            _drag_start_value = _value;
            if (_emit(drag_started)) set_value(_value_at(e.position.x));
            return true;
        case PointerEvent::MOTION:
            if (!_dragging) return false;
            set_value(_value_at(e.position.x));
            return true;
        case PointerEvent::RELEASE:
        case PointerEvent::CANCEL:
            if (!_dragging) return false;
            _dragging = false;
            _emit(drag_ended, _value != _drag_start_value);
            return true;
        case PointerEvent::WHEEL:
            // Left to the ancestors, one of which may handle the wheel.
            return false;
    }
    return false;
}

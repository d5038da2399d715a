// A horizontal slider: a value in a range, snapped to steps, set by pressing or
// dragging along a track. Announces every change and the end of each drag.
#pragma once

#include "common/signal.h"
#include "platform/ui/ui_control.h"

// Theme entries (type "HSlider"): style boxes "slider" (the track; its vertical
// content margins give its thickness), "grabber_area" and "grabber_area_highlight"
// (the filled part, left of the grabber); icons "grabber", "grabber_highlight",
// "grabber_disabled". Without a grabber image a round knob is drawn.
class HSlider : public Control {
public:
    explicit HSlider(std::string name = "");
    const char* type_name() const override { return "HSlider"; }

    // ---- Range and value ----
    double min_value = 0.0;
    double max_value = 1.0;
    double step = 0.0;  // 0: continuous
    double value() const { return _value; }
    // Clamps to the range and snaps to the nearest step from min_value; announces
    // value_changed when the value changes.
    void set_value(double v);
    // The same without announcing.
    void set_value_no_signal(double v);
    // The value set_value would store for `v`.
    double snapped(double v) const;
    bool editable = true;

    // ---- Events ----
    Signal<double> value_changed;
    Signal<> drag_started;
    // After a press-and-drag ends; true when the value changed during it.
    Signal<bool> drag_ended;

    void draw(Canvas& canvas) override;
    bool on_pointer(const PointerEvent& event) override;
    bool disabled_state() const override { return !editable; }
    bool is_dragging() const { return _dragging; }

protected:
    Vec2 content_min_size() override;

private:
    Vec2 _grabber_size() const;
    double _value_at(float x) const;  // x in window UI units

    double _value = 0.0;
    double _drag_start_value = 0.0;
    bool _dragging = false;
};

// Builders for the widgets every screen and dialog is made of, in the app's look,
// with the app's feedback on presses (the "menu" sound, a short vibration). Each
// builder makes a new control and hands it over; add it where it belongs:
//     auto* b = column->add_child(UiKit::button("Begin", [this] { _start(); }));
//     b->set_name("Begin");
// Handlers are connected to the control itself and end with it, so a handler may
// capture the screen that holds the control.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/signal.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_slider.h"

// A control that keeps the connections its builder made; they end with it.
template <class Base>
class Kit : public Base {
public:
    using Base::Base;
    Connections links;
};
using KitButton = Kit<Button>;
using KitSlider = Kit<HSlider>;

class UiKit {
public:
    // The gold frame's band (with its shadow) reaches 28 units into a panel whose
    // content starts at 30: framed content keeps this much more room at the sides,
    static constexpr float FRAME_CLEARANCE = 10.0f;
    // and this much above and below, where a button's drop shadow (9 below it) would
    // otherwise lie on the band.
    static constexpr float FRAME_CLEARANCE_Y = 8.0f;
    // The padding of a framed panel's content: left, top, right, bottom.
    static constexpr std::array<float, 4> FRAME_PADDING{FRAME_CLEARANCE, FRAME_CLEARANCE_Y, FRAME_CLEARANCE,
                                                        FRAME_CLEARANCE_Y};

    using Action = std::function<void()>;
    // A choice of `chips`: its key and the text shown.
    using Option = std::pair<std::string, std::string>;

    // A button showing `text`, at least `min_width` x BUTTON_HEIGHT, in the style
    // `variation` ("" for the ordinary button), never taking keyboard focus. A
    // press plays "menu", vibrates 12 ms, then calls `on_press` (which may replace
    // the screen holding the button). Named `text` until the caller renames it.
    static std::unique_ptr<KitButton> button(const std::string& text, Action on_press,
                                             const std::string& variation = "", float min_width = 0.0f);
    // A label in the style `variation`, at font size `size` when > 0, aligned by
    // `align`, wrapping between words (so it asks for no width of its own: give it
    // room, e.g. EXPAND_FILL in a row, or a column with a width).
    static std::unique_ptr<Label> label(const std::string& text, const std::string& variation = "",
                                        float size = 0.0f, HAlign align = HAlign::LEFT);
    // An empty element `h` high that lets the pointer through.
    static std::unique_ptr<Control> spacer(float h);
    // An empty element taking all spare room in both directions; lets the pointer through.
    static std::unique_ptr<Control> expander();
    static std::unique_ptr<VBoxContainer> vbox(float sep = 14.0f);
    static std::unique_ptr<HBoxContainer> hbox(float sep = 14.0f);
    // A panel in the "Parchment" style.
    static std::unique_ptr<PanelContainer> parchment();
    // The column inside a framed panel: a margin "Pad" clear of the gold frame
    // (FRAME_PADDING) holding a column named `name` with `sep` between its children.
    static VBoxContainer* framed_column(PanelContainer* panel, float sep, std::string name = "Content");
    // Lays the gold frame over `panel` (inset 6, letting the pointer through) when its
    // image exists (drawn with the panel's look; it takes no room and no presses);
    // otherwise does nothing. Answers whether the frame was added.
    static bool add_frame(Control* panel);
    // A row of the label `text` and an on/off button named "Toggle_<text with _>"
    // ("On" while pressed, "Off" otherwise); a toggle plays "menu" (no vibration)
    // and calls `on_change` with the new state.
    static std::unique_ptr<HBoxContainer> toggle_row(const std::string& text, bool value,
                                                     std::function<void(bool)> on_change);
    // A column of the label `text` and a slider 0..1 in steps of 0.05 starting at
    // `value`; `on_change` on every change (also while dragging); "select" plays
    // when a drag ends.
    static std::unique_ptr<VBoxContainer> slider_row(const std::string& text, double value,
                                                     std::function<void(double)> on_change);
    // A row of choice buttons named "Chip_<key>", exactly one chosen (the one whose
    // key is `selected`, if any). Choosing plays "menu" (no vibration) and calls
    // `on_select` with the key. Rows given the same `group` make one choice over
    // several rows.
    static std::unique_ptr<HBoxContainer> chips(const std::vector<Option>& options,
                                                const std::string& selected,
                                                std::function<void(const std::string&)> on_select,
                                                float min_height = 88.0f,
                                                std::shared_ptr<ButtonGroup> group = nullptr);
    // "45s", "3m 05s", "1h 02m".
    static std::string format_duration(int64_t seconds);

    // The feedback of a press: plays `sound` (when the app has audio) and vibrates
    // `vibrate_ms` when above 0.
    static void feedback(const char* sound, int vibrate_ms);
    // Gives a chip the chip's look with side margins of `side` units, so that a row
    // of them keeps their texts whole on a narrow window.
    static void narrow_chip(Button* chip, float side);
};

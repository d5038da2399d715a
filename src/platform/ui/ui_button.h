// Push and toggle buttons: text with an optional icon, a style box and a text
// colour per state, activated by a press released over the button, or by Enter or
// Space while the UI root's keyboard focus ring is on it. Buttons in one
// ButtonGroup act as radio buttons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/signal.h"
#include "platform/ui/ui_control.h"

class Button;

// Toggle buttons of which at most one is pressed; pressing one releases the others,
// and pressing the pressed one again keeps it pressed.
class ButtonGroup {
public:
    Button* pressed_button() const;
    const std::vector<Button*>& buttons() const { return _buttons; }

private:
    friend class Button;
    std::vector<Button*> _buttons;
};

// Theme entries (type "Button"): style boxes "normal", "hover", "pressed",
// "hover_pressed", "disabled", "focus"; colours "font_color", "font_hover_color",
// "font_pressed_color", "font_hover_pressed_color", "font_disabled_color",
// "font_focus_color"; font "font", size "font_size"; constant "h_separation"
// (between icon and text).
class Button : public Control {
public:
    enum class State : uint8_t { NORMAL, HOVER, PRESSED, HOVER_PRESSED, DISABLED };

    explicit Button(std::string text = "", std::string name = "");
    ~Button() override;
    const char* type_name() const override { return "Button"; }

    // ---- Content ----
    const std::string& text() const { return _text; }
    void set_text(std::string text) { _text = std::move(text); }
    std::shared_ptr<Texture> icon;
    Vec2 icon_size{};  // 0: the image's own size
    HAlign alignment = HAlign::CENTER;
    // Cuts a text too long for the button with an ellipsis; the text then asks for no width.
    bool text_overrun = false;

    // ---- State ----
    // Toggle mode: each activation flips `pressed` (see ButtonGroup for radio behaviour).
    bool toggle_mode = false;
    bool is_pressed() const { return _pressed; }
    // Sets the toggle state without announcing it (and releases group mates).
    void set_pressed(bool pressed);
    bool disabled() const { return _disabled; }
    void set_disabled(bool d);
    // The state whose look is drawn now.
    State draw_state() const;
    void set_group(std::shared_ptr<ButtonGroup> group);
    // Activates the button as a press released over it does (a key, a dialog's
    // Escape); nothing when it is disabled. The button may be gone afterwards.
    void activate() {
        if (!_disabled) _activate();
    }
    const std::shared_ptr<ButtonGroup>& group() const { return _group; }

    // ---- Events ----
    // On activation: toggled(new state) first (toggle mode only), then pressed.
    // A listener may free the button, even destroy it outright.
    Signal<> pressed;
    Signal<bool> toggled;

    void draw(Canvas& canvas) override;
    bool on_pointer(const PointerEvent& event) override;
    void on_hover_changed(bool) override {}
    std::string text_content() const override { return _text; }
    bool pressed_state() const override { return _pressed; }
    bool disabled_state() const override { return _disabled; }

protected:
    Vec2 content_min_size() override;

private:
    void _activate();
    Vec2 _icon_extent() const;

    std::string _text;
    bool _pressed = false;  // toggle state
    bool _held = false;     // a press taken by this button is down
    bool _inside = false;   // ... and the pointer is over the button
    bool _disabled = false;
    std::shared_ptr<ButtonGroup> _group;
};

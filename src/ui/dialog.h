// The modal dialog: a full-window overlay that takes every press (nothing beneath
// it, screen widgets or board, gets one while it is open), a dimmed backdrop and a
// parchment panel with a title, a body, optional extra content and a column of
// buttons (two columns side by side where a low window can't show one). Opens with
// a short fade and grow; announces `closed` once when it closes. It belongs to the
// screen it was opened on and goes with it. Several may be open; the newest is on top.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/signal.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_control.h"

// One button of a dialog: its text, its action (may be empty: the button only
// closes the dialog) and the style name ("" for the ordinary button look).
struct DialogButton {
    std::string text;
    std::function<void()> action;
    std::string variation;
};

class Dialog : public Control {
public:
    static constexpr float FADE_SECONDS = 0.12f;
    static constexpr float GROW_SECONDS = 0.14f;

    // Use open() or confirm().
    Dialog();
    ~Dialog() override;
    const char* type_name() const override { return "Dialog"; }

    // Opens a dialog over `parent` (a screen) and answers it. The dialog is named
    // from its title ("No Saved Game" -> "NoSavedGameDialog"; "Dialog" without a
    // title); rename it with set_name. Each button is named "Dialog_<text with _>"
    // and, pressed, closes the dialog first and then runs its action.
    static Dialog* open(Control* parent, const std::string& title, const std::string& body,
                        std::vector<DialogButton> buttons, std::unique_ptr<Control> extra = nullptr,
                        float width = 600.0f);
    // Two buttons: `yes_text` (ordinary look) running `on_yes`, and "Cancel"
    // ("QuietButton") doing nothing.
    static Dialog* confirm(Control* parent, const std::string& title, const std::string& body,
                           const std::string& yes_text, std::function<void()> on_yes);

    // Closes the dialog: announces `closed` and discards it; nothing when it is
    // closing already.
    void close();
    bool closing() const { return _closing; }

    // ---- Escape and back ----
    // The texts of the buttons that leave a dialog without doing anything else;
    // the first of them a dialog has is pressed by Escape and the back request.
    static constexpr const char* DISMISS_TEXTS[] = {"Cancel", "Resume", "Close", "OK", "View Board"};
    // Presses that button as a tap would (closing, then its action); false, with
    // the dialog left open, when it has none or is closing.
    bool dismiss();
    // The topmost dialog of `screen` that is not closing, or null.
    static Dialog* topmost(Control* screen);

    // ---- Parts ----
    PanelContainer* panel = nullptr;   // the parchment panel
    VBoxContainer* content = nullptr;  // the column inside the panel (spacing 18)
    Signal<> closed;

    bool on_pointer(const PointerEvent& event) override;
    void layout_children() override;

private:
    float _width = 600.0f;
    GridContainer* _buttons = nullptr;  // one column; two where the window is too low
    bool _closing = false;
    std::function<void()> _dismiss;
};

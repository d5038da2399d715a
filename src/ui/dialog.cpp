/*
 * Assembles a modal overlay as a child of the control it is opened on, fits its panel to the
 * window on each layout pass and takes it down again. open() wires the buttons so that a press
 * closes the dialog and then runs the caller's action. dismiss() activates one of those same
 * buttons, so Escape and a tap follow one path. Closing marks the dialog at once but only queues
 * its removal, and topmost() passes over dialogs in that state.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

constexpr Color BACKDROP{0.03f, 0.02f, 0.01f, 0.62f};
constexpr float EDGE = 40.0f;                   // the panel keeps this much of a narrow window free
constexpr float UNSHOWN_WIDTH = 720.0f;         // the window width assumed before the parent is shown
constexpr float TWO_COLUMN_WIDTH_SHARE = 1.8f;  // of the asked width, for buttons in two columns

// "No Saved Game" -> "NoSavedGameDialog".
std::string dialog_name(const std::string& title) {
    std::string name;
    bool word_start = true;
    // The bytes are read as unsigned because isalnum and toupper are undefined for negative
    // values. Anything but a letter or digit is dropped and starts a new word, so "It's over"
    // gives "ItSOverDialog".
    for (unsigned char c : title) {
        if (std::isalnum(c)) {
            name += word_start ? char(std::toupper(c)) : char(c);
            word_start = false;
        } else {
            word_start = true;
        }
    }
    return name + "Dialog";
}

std::string button_name(const std::string& text) {
    std::string name = "Dialog_" + text;
    // "View Board" becomes "Dialog_View_Board"; two buttons with the same text in one dialog get
    // the same name.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

}  // namespace

Dialog::Dialog() : Control("Dialog") {
    set_full_rect();
    mouse_filter = MouseFilter::STOP;
    modal = true;
}

Dialog::~Dialog() = default;

bool Dialog::on_pointer(const PointerEvent&) {
    return true;  // every press on the overlay ends here, backdrop included
}

void Dialog::layout_children() {
    if (panel) {
        const Vec2 window = root() ? root()->visible_size() : Vec2{UNSHOWN_WIDTH, UiRoot::BASE_HEIGHT};
        // The asked width is an upper bound: 600 asked in a window 500 wide gives 460. The floor
        // of 0 covers windows narrower than EDGE.
        float width = std::max(0.0f, std::min(_width, window.x - EDGE));
        if (_buttons) {
            // A long column of buttons on a low, wide window (a phone held sideways):
            // two columns in a wider panel, so that every button shows.
            _buttons->columns = 1;
            // Measured with one column, which is why `columns` is reset first; a dialog that went
            // to two columns can so return to one when the window grows.
            const bool low = panel->min_height_for_width(width) > window.y - EDGE;
            const float wide = std::min(TWO_COLUMN_WIDTH_SHARE * _width, window.x - EDGE);
            // Two columns must bring a real gain in width. With 600 asked, a window 1240 wide
            // allows 1080 and passes the 840 needed; one 800 wide allows 760 and keeps one column.
            if (low && _buttons->children().size() > 2 && wide >= 1.4f * width) {
                _buttons->columns = 2;
                width = wide;
                // The height check above measured the panel with one column, and that result no
                // longer holds.
                forget_measures();
            }
        }
        panel->set_min_size({width, 0.0f});
    }
    // Runs last, so that the children are placed with the panel width just set.
    Control::layout_children();
}

Dialog* Dialog::open(Control* parent, const std::string& title, const std::string& body,
                     std::vector<DialogButton> buttons, std::unique_ptr<Control> extra, float width) {
    // With no parent there is nothing to own the dialog; the buttons and `extra` are dropped with
    // the arguments, and callers must expect null.
    if (!parent) return nullptr;
    auto* d = parent->add<Dialog>();
    d->set_name(title.empty() ? "Dialog" : dialog_name(title));
    d->_width = width;

    // 1-2. The overlay with its backdrop.
    auto* backdrop = d->add<ColorRect>(BACKDROP, "Backdrop");
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::IGNORE;

    // 3. The panel, centred, with its column and the gold frame.
    auto* center = d->add<CenterContainer>("Center");
    center->set_full_rect();
    d->panel = center->add_child(UiKit::parchment());
    d->panel->set_name("Panel");
    const float window_w = parent->root() ? parent->root()->visible_size().x : UNSHOWN_WIDTH;
    d->panel->set_min_size({std::max(0.0f, std::min(width, window_w - EDGE)), 0.0f});
    d->content = UiKit::framed_column(d->panel, 18);
    UiKit::add_frame(d->panel);

    // 4. Title, body, extra, buttons.
    if (!title.empty()) d->content->add_child(UiKit::label(title, "InkHeading", 0, HAlign::CENTER));
    if (!body.empty()) d->content->add_child(UiKit::label(body, "InkLabel", 0, HAlign::CENTER));
    if (extra) d->content->add_child(std::move(extra));
    if (!buttons.empty()) {
        d->content->add_child(UiKit::spacer(4));
        d->_buttons = d->content->add<GridContainer>("Buttons", 1);
        d->_buttons->h_separation = d->_buttons->v_separation = 18.0f;
        for (auto& choice : buttons) {
            auto action = std::move(choice.action);
            auto* b = d->_buttons->add_child(UiKit::button(
                choice.text,
                [d, action = std::move(action)] {
                    // Closing comes first, so an action that opens another dialog finds this one
                    // already marked as closing.
                    d->close();
                    if (action) action();
                },
                choice.variation));
            b->set_name(button_name(choice.text));
            b->h_flags = SizeFlags::EXPAND_FILL;
            const auto& texts = DISMISS_TEXTS;
            // The order of the buttons decides, not that of DISMISS_TEXTS: with "OK" added before
            // "Cancel", Escape presses "OK". The text has to match exactly, capitals included.
            if (!d->_dismiss && std::find(std::begin(texts), std::end(texts), choice.text) != std::end(texts))
                d->_dismiss = [b] { b->activate(); };
        }
    }

    // 5. Fade in while the panel grows to its size.
    d->panel->pivot_at_center = true;
    // The faded start values are set only where there is a root to run the tweens; without one the
    // dialog would stay invisible.
    if (UiRoot* r = parent->root()) {
        d->modulate.a = 0.0f;
        d->panel->scale = 0.96f;
        // The tweens write straight into the dialog's and panel's fields, hence the tie to the
        // dialog's lifetime.
        r->tweens()
            .create(d->lifetime())
            .value<float>(&d->modulate.a, 0.0f, 1.0f, FADE_SECONDS)
            .parallel()
            .value<float>(&d->panel->scale, 0.96f, 1.0f, GROW_SECONDS, Ease::QUAD_OUT);
    }
    return d;
}

Dialog* Dialog::confirm(Control* parent, const std::string& title, const std::string& body,
                        const std::string& yes_text, std::function<void()> on_yes) {
    std::vector<DialogButton> buttons;
    buttons.push_back({yes_text, std::move(on_yes), ""});
    // This is the button Escape presses, unless `yes_text` is itself a dismissing text, since that
    // button comes first.
    buttons.push_back({"Cancel", nullptr, "QuietButton"});
    return open(parent, title, body, std::move(buttons));
}

bool Dialog::dismiss() {
    if (_closing || !_dismiss) return false;
    auto press = _dismiss;  // the press may discard this dialog
    press();
    return true;
}

Dialog* Dialog::topmost(Control* screen) {
    if (!screen) return nullptr;
    const auto& kids = screen->children();
    // Later children lie on top, so the search runs from the back. Only direct children are looked
    // at.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto* d = dynamic_cast<Dialog*>(it->get()); d && !d->closing() && !d->is_queued_for_deletion())
            return d;
    return nullptr;
}

void Dialog::close() {
    if (_closing) return;
    // Set before the signal goes out, so a listener that calls close() again returns at once and
    // `closed` is announced once.
    _closing = true;
    if (!_emit(closed)) return;
    queue_free();
}

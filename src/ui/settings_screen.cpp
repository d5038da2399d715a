/*
 * Builds the settings page from the stored values and writes each change straight back through
 * store(), so there is no apply or cancel step. build() makes the widgets once and keeps pointers
 * to the column, the scroll and the two sections; resized() then only adjusts their widths,
 * spacing and column count. The Back button and the back request both end in _back(), which picks
 * the screen to return to.
 */
#include "ui/settings_screen.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "persist/saved_game.h"
#include "platform/os/os_services.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

// The type is checked before the read, so a value that isn't a number shows as 0.0 instead of
// reaching get<double>() with the wrong type.
double real_setting(const char* key) {
    const Dict v = App::get()->setting(key);
    return v.is_number() ? v.get<double>() : 0.0;
}

// The order matters: get<bool>() runs only once the value is known to be a boolean. Any other type
// reads as off.
bool bool_setting(const char* key) {
    const Dict v = App::get()->setting(key);
    return v.is_boolean() && v.get<bool>();
}

// Text that is absent or of another type becomes "", which is then passed to the chips as the
// current choice.
std::string setting_text(const char* key) {
    const Dict v = App::get()->setting(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Every change is kept at once: App saves, applies and announces it.
void store(const char* key, Dict value) {
    App::get()->set_setting(key, std::move(value));
}

std::unique_ptr<Label> section_heading(const std::string& text) {
    auto heading = UiKit::label(text, "InkHeading", 30.0f);
    heading->add_color_override("font_color", UiTheme::GOLD_DARK);
    return heading;
}

}  // namespace

SettingsScreen::SettingsScreen(Navigator& nav) : Screen(nav) {}

void SettingsScreen::build() {
    VBoxContainer* column = _column = centered_column(MAX_WIDTH);
    auto* panel = column->add_child(UiKit::parchment());
    panel->set_name("SettingsPanel");
    auto* content = _content = UiKit::framed_column(panel, 18.0f);

    content->add_child(UiKit::label("Settings", "InkHeading", 0.0f, HAlign::CENTER))->set_name("Heading");

    _scroll = content->add<ScrollContainer>("SettingsScroll");
    // The sound's rows above the board's; side by side on a low window.
    _sections = _scroll->add<GridContainer>("Sections", 1);
    _sections->h_separation = 40.0f;
    _sections->v_separation = 14.0f;
    // The section that new rows go into. section() redirects it and the slider and toggle helpers
    // capture it by reference, so a row lands in the section opened last. It is null until the
    // first section() call, which must therefore come before any row.
    VBoxContainer* rows = nullptr;
    auto section = [&](const char* name) {
        rows = _sections->add<VBoxContainer>(name, 14.0f);
        // Lets the sections share the full width when resized() puts them in two columns.
        rows->h_flags = SizeFlags::EXPAND_FILL;
    };
    section("SoundRows");

    auto slider = [&](const char* text, const char* key) {
        // The callback runs long after build() has returned and copies only the key's pointer, not
        // its text. Keys must therefore outlive the screen, as the string literals passed below
        // do.
        rows->add_child(UiKit::slider_row(text, real_setting(key), [key](double v) { store(key, v); }));
    };
    auto toggle = [&](const char* text, const char* key) {
        rows->add_child(UiKit::toggle_row(text, bool_setting(key), [key](bool on) { store(key, on); }));
    };

    rows->add_child(section_heading("Sound"))->set_name("Section_Sound");
    slider("Master volume", "master_volume");
    toggle("Music", "music_enabled");
    slider("Music volume", "music_volume");
    toggle("Sound effects", "sfx_enabled");
    slider("Effects volume", "sfx_volume");

    section("BoardRows");
    rows->add_child(section_heading("Board"))->set_name("Section_Board");
    rows->add_child(UiKit::label("Camera", "InkLabel"))->set_name("CameraLabel");
    auto camera = UiKit::chips(
        {{"angled", "Angled"}, {"top", "Overhead"}}, setting_text("camera"),
        [](const std::string& mode) { store("camera", mode); }, UiTheme::TOUCH_HEIGHT);
    camera->set_name("CameraChips");
    // The chips are narrowed while `camera` still owns them; the move into the rows below leaves
    // it empty. The cast passes over children that aren't buttons.
    for (const auto& child : camera->children())
        if (auto* chip = dynamic_cast<Button*>(child.get())) UiKit::narrow_chip(chip, CHIP_SIDE_MARGIN);
    rows->add_child(std::move(camera));
    toggle("Show legal moves", "show_legal_moves");
    toggle("Highlight last move", "show_last_move");
    toggle("Board coordinates", "show_coordinates");
    toggle("Animations", "animations");
    toggle("Turn board for each player (two players)", "auto_rotate_local");
    toggle("Computer moves at once", "computer_moves_at_once");
    toggle("Moves ahead while the computer thinks", "premoves");
    // Only where something vibrates.
    if (Os::can_vibrate()) toggle("Vibration", "vibration");

    if (App::is_web()) {
        auto note = UiKit::label(WEB_NOTE, "InkLabel", 24.0f);
        note->add_color_override("font_color", UiTheme::INK_SOFT);
        note->set_name("WebNote");
        rows->add_child(std::move(note));
    }

    UiKit::add_frame(panel);

    // Added to the column beside the panel, not to the sections, so it stays outside
    // SettingsScroll when the rows scroll.
    auto* back = column->add_child(UiKit::button(
        "Back", [this] { _back(); }, "QuietButton"));
    back->set_name("Back");
}

void SettingsScreen::resized(Vec2) {
    // A low window (a phone held sideways, a small window): the two sections side by
    // side across a wider page, so that more of them shows at once.
    const bool low = low_window();
    // Height alone decides: a window 720 units high counts as low and gets LOW_WIDTH with two
    // columns, while one 1280 high gets MAX_WIDTH with one.
    set_column_width(_column, low ? LOW_WIDTH : MAX_WIDTH);
    // Closer rows there: the sound's section shows whole.
    if (_content) _content->separation = low ? 10.0f : 18.0f;
    if (_sections) {
        _sections->columns = low ? 2 : 1;
        for (const auto& part : _sections->children())
            if (auto* rows = dynamic_cast<VBoxContainer*>(part.get())) rows->separation = low ? 8.0f : 14.0f;
    }
    const LayoutFrame frame = layout_frame();
    // The height inside the safe margins. What the scroll gets is this less a margin for the parts
    // around it, and never under SCROLL_MIN_HEIGHT, even where the subtraction goes negative. Only
    // the upright layout also has an upper limit.
    const float room = frame.bottom - frame.top;
    if (_scroll)
        _scroll->set_min_size(
            {0.0f, low ? std::max(SCROLL_MIN_HEIGHT, room - LOW_SCROLL_HEIGHT_MARGIN)
                       : std::clamp(room - SCROLL_HEIGHT_MARGIN, SCROLL_MIN_HEIGHT, SCROLL_MAX_HEIGHT)});
}

bool SettingsScreen::go_back() {
    _back();
    // Reports the request as handled in every case, as _back() always shows some screen.
    return true;
}

void SettingsScreen::_back() {
    // Asked at the press, not in build(), so the saved-game check below reflects the state at the
    // time of leaving.
    ScreenKey to = nav.settings_return();
    // Opened from the menu of a game that has ended: there is nothing to resume,
    // and trying would only show "No Saved Game" again on every press.
    if (to == ScreenKey::GAME_RESUME && !SavedGame::exists()) to = ScreenKey::MENU;
    nav.show_screen(to);
}

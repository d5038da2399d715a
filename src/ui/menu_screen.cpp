/*
 * Lays out the opening screen and words its Continue button. build makes a grid of two parts, the
 * heading and the buttons, with the version line below it; resized then lets side_by_side place
 * the parts above or beside each other. The saved game is read once, in build, so the Continue
 * button reflects the save as it was at that moment. Each button just hands control to the
 * navigator.
 */
#include "ui/menu_screen.h"

#include "ai/difficulty.h"
#include "app/app.h"
#include "core/game.h"
#include "game/game_session.h"
#include "persist/saved_game.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_rects.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

MenuScreen::MenuScreen(Navigator& nav) : Screen(nav) {}

// Builds the text from whatever parts of the record can be read and leaves out the rest. A medium
// game whose "game" entry can't be rebuilt gives "Continue · Medium", and a record that is no
// object gives plain "Continue".
std::string MenuScreen::continue_text(const Dict& record) {
    std::string text = "Continue";
    if (!record.is_object()) return text;
    auto mode = record.find("mode");
    auto level = record.find("difficulty");
    // The mode is tested first, so a two-player record that also holds a difficulty still reads
    // "Two Players".
    if (mode != record.end() && mode->is_string() && *mode == GameSession::MODE_LOCAL)
        text += " · Two Players";
    else if (level != record.end() && level->is_string() && !level->get<std::string>().empty())
        text += " · " + Difficulty::label(level->get<std::string>());
    if (auto game = record.find("game"); game != record.end())
        if (auto rebuilt = ChessGame::from_dict(*game))
            text += " · move " + std::to_string(rebuilt->pos.fullmove);
    return text;
}

void MenuScreen::build() {
    VBoxContainer* col = centered_column(WIDTH, 16);
    // The name above the buttons; side by side where the window is too low for
    // both (a phone held sideways).
    _grid = col->add<GridContainer>("MenuGrid", 1);
    _grid->h_separation = 2.0f * GAP;
    _grid->v_separation = 16.0f;
    _heading = _grid->add<VBoxContainer>("Heading", 16);
    _heading->v_flags = SizeFlags::SHRINK_CENTER;
    _heading->h_flags = SizeFlags::EXPAND_FILL;
    _buttons = _grid->add<VBoxContainer>("Buttons", 16);
    _buttons->v_flags = SizeFlags::SHRINK_CENTER;
    _buttons->h_flags = SizeFlags::EXPAND_FILL;

    // The emblem, or the app icon without it; left out when neither exists.
    std::shared_ptr<Texture> emblem;
    // The condition also assigns: a file that is found but doesn't load leaves emblem null, and
    // the loop goes on to the next name.
    for (const char* name : {"icons/emblem.png", "icons/icon_512.png"}) {
        const std::string path = UiTheme::asset_path(name);
        if (!path.empty() && (emblem = Texture::load(path))) break;
    }
    if (emblem) {
        auto* image = _heading->add<TextureRect>(emblem, "Emblem");
        image->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
        image->set_min_size({0.0f, EMBLEM_HEIGHT});
        image->mouse_filter = MouseFilter::IGNORE;
    }

    auto* title = _heading->add_child(UiKit::label(App::app_name(), "TitleLabel", 0, HAlign::CENTER));
    title->set_name("Title");
    auto* tagline = _heading->add_child(UiKit::label(TAGLINE, "", 30, HAlign::CENTER));
    tagline->set_name("Tagline");
    tagline->add_color_override("font_color", UiTheme::with_alpha(UiTheme::GOLD_LIGHT, 0.75f));
    _heading->add_child(UiKit::spacer(2));

    // The handlers capture the navigator and not this screen, because the calls they make can
    // replace the screen.
    Navigator& m = nav;
    VBoxContainer* buttons = _buttons;
    // An empty record means there is nothing to continue, so the button isn't made at all and the
    // column starts with "Play the Computer".
    if (const Dict saved = SavedGame::load_data(); !saved.empty())
        buttons->add_child(UiKit::button(continue_text(saved), [&m] { m.continue_game(); }))
            ->set_name("Continue");
    buttons->add_child(UiKit::button("Play the Computer", [&m] { m.show_screen(ScreenKey::NEW_GAME); }))
        ->set_name("PlayComputer");
    buttons->add_child(UiKit::button("Two Players", [&m] { m.start_local_game(); }))->set_name("TwoPlayers");

    buttons
        ->add_child(UiKit::button(
            "Games", [&m] { m.show_screen(ScreenKey::GAMES); }, "QuietButton"))
        ->set_name("Games");
    auto* row = buttons->add_child(UiKit::hbox(12));
    row->set_name("StatsSettingsRow");
    auto* stats = row->add_child(UiKit::button(
        "Statistics", [&m] { m.show_screen(ScreenKey::STATS); }, "QuietButton"));
    stats->set_name("Stats");
    stats->h_flags = SizeFlags::EXPAND_FILL;
    auto* settings = row->add_child(UiKit::button(
        "Settings", [&m] { m.show_screen(ScreenKey::SETTINGS); }, "QuietButton"));
    settings->set_name("Settings");
    settings->h_flags = SizeFlags::EXPAND_FILL;
    buttons
        ->add_child(UiKit::button(
            "About", [&m] { m.show_screen(ScreenKey::ABOUT); }, "QuietButton"))
        ->set_name("About");

    auto* version = col->add_child(
        UiKit::label("Version " + App::version(), "", UiTheme::SMALL_FONT_SIZE, HAlign::CENTER));
    version->set_name("Version");
    version->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.5f));
}

// The grid is built with one column, so this call is what can bring the heading and the buttons
// side by side. The width factor makes 0.7 * 560 = 392.
void MenuScreen::resized(Vec2) {
    // Besides the two parts: the version line and the column's spacing.
    side_by_side(_grid, WIDTH, 0.7f * WIDTH, 80.0f);
}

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

std::string MenuScreen::continue_text(const Dict& record) {
    std::string text = "Continue";
    if (!record.is_object()) return text;
    auto mode = record.find("mode");
    auto level = record.find("difficulty");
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

    // The emblem, or the app icon without it; left out when neither exists.
    std::shared_ptr<Texture> emblem;
    for (const char* name : {"icons/emblem.png", "icons/icon_512.png"}) {
        const std::string path = UiTheme::asset_path(name);
        if (!path.empty() && (emblem = Texture::load(path))) break;
    }
    if (emblem) {
        auto* image = col->add<TextureRect>(emblem, "Emblem");
        image->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
        image->set_min_size({0.0f, EMBLEM_HEIGHT});
        image->mouse_filter = MouseFilter::IGNORE;
    }

    auto* title = col->add_child(UiKit::label(App::app_name(), "TitleLabel", 0, HAlign::CENTER));
    title->set_name("Title");
    auto* tagline = col->add_child(UiKit::label(TAGLINE, "", 30, HAlign::CENTER));
    tagline->set_name("Tagline");
    tagline->add_color_override("font_color", UiTheme::with_alpha(UiTheme::GOLD_LIGHT, 0.75f));
    col->add_child(UiKit::spacer(18));

    Navigator& m = nav;
    if (const Dict saved = SavedGame::load_data(); !saved.empty())
        col->add_child(UiKit::button(continue_text(saved), [&m] { m.continue_game(); }))
            ->set_name("Continue");
    col->add_child(UiKit::button("Play the Computer", [&m] { m.show_screen(ScreenKey::NEW_GAME); }))
        ->set_name("PlayComputer");
    col->add_child(UiKit::button("Two Players", [&m] { m.start_local_game(); }))->set_name("TwoPlayers");

    col->add_child(UiKit::button(
                       "Games", [&m] { m.show_screen(ScreenKey::GAMES); }, "QuietButton"))
        ->set_name("Games");
    auto* row = col->add_child(UiKit::hbox(12));
    row->set_name("StatsSettingsRow");
    auto* stats = row->add_child(UiKit::button(
        "Statistics", [&m] { m.show_screen(ScreenKey::STATS); }, "QuietButton"));
    stats->set_name("Stats");
    stats->h_flags = SizeFlags::EXPAND_FILL;
    auto* settings = row->add_child(UiKit::button(
        "Settings", [&m] { m.show_screen(ScreenKey::SETTINGS); }, "QuietButton"));
    settings->set_name("Settings");
    settings->h_flags = SizeFlags::EXPAND_FILL;
    col->add_child(UiKit::button(
                       "About", [&m] { m.show_screen(ScreenKey::ABOUT); }, "QuietButton"))
        ->set_name("About");

    col->add_child(UiKit::spacer(8));
    auto* version = col->add_child(UiKit::label("Version " + App::version(), "", 22, HAlign::CENTER));
    version->set_name("Version");
    version->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.5f));
}

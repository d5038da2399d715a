#include "ui/menu_screen.h"

#include "app/app.h"
#include "persist/saved_game.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_rects.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

MenuScreen::MenuScreen(Navigator& nav) : Screen(nav) {}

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
    if (SavedGame::exists())
        col->add_child(UiKit::button("Continue Game", [&m] { m.continue_game(); }))->set_name("Continue");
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

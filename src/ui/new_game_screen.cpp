#include "ui/new_game_screen.h"

#include <algorithm>

#include "ai/difficulty.h"
#include "app/app.h"
#include "core/chess.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

std::string text_setting(const char* key) {
    const Dict v = App::get()->setting(key);
    return v.is_string() ? v.get<std::string>() : "";
}

bool is_level(const std::string& key) {
    return std::any_of(Difficulty::LEVELS.begin(), Difficulty::LEVELS.end(),
                       [&](const char* l) { return key == l; });
}

}  // namespace

NewGameScreen::NewGameScreen(Navigator& nav) : Screen(nav) {
    _level = text_setting("last_difficulty");
    if (!is_level(_level)) _level = "medium";
    _color = text_setting("last_color");
}

void NewGameScreen::build() {
    VBoxContainer* col = centered_column(WIDTH, 14);
    auto* panel = col->add_child(UiKit::parchment());
    auto* box = UiKit::framed_column(panel, 14, "Choices");

    box->add_child(UiKit::label("Play the Computer", "InkHeading", 0, HAlign::CENTER))->set_name("Heading");
    box->add_child(UiKit::label("Difficulty", "InkLabel", 28));
    std::vector<UiKit::Option> levels;
    for (const char* key : Difficulty::LEVELS) levels.emplace_back(key, Difficulty::label(key));
    box->add_child(UiKit::chips(levels, _level, [this](const std::string& key) { _select_level(key); }))
        ->set_name("Difficulty");
    _desc = box->add_child(UiKit::label(Difficulty::description(_level), "InkLabel", 26, HAlign::CENTER));
    _desc->set_name("Description");
    _desc->add_color_override("font_color", UiTheme::INK_SOFT);
    _desc->set_min_size({0.0f, 76.0f});

    box->add_child(UiKit::label("Your side", "InkLabel", 28));
    const std::vector<UiKit::Option> sides = {{"white", "White"}, {"black", "Black"}, {"random", "Random"}};
    box->add_child(UiKit::chips(sides, _color, [this](const std::string& key) { _color = key; }))
        ->set_name("Side");
    box->add_child(UiKit::spacer(6));
    box->add_child(UiKit::button("Begin", [this] { _start(); }))->set_name("Begin");
    UiKit::add_frame(panel);

    Navigator& n = nav;
    col->add_child(UiKit::button(
                       "Back", [&n] { n.show_screen(ScreenKey::MENU); }, "QuietButton"))
        ->set_name("Back");
}

void NewGameScreen::_select_level(const std::string& key) {
    _level = key;
    if (_desc) _desc->set_text(Difficulty::description(key));
}

void NewGameScreen::_start() {
    // Copies: storing a setting runs listeners, and the game's start replaces this screen.
    const std::string level = _level, color = _color;
    App::get()->set_setting("last_difficulty", level);
    App::get()->set_setting("last_color", color);
    int side = Chess::WHITE;
    if (color == "black")
        side = Chess::BLACK;
    else if (color == "random")
        side = _rng.range(0, 1) == 0 ? Chess::WHITE : Chess::BLACK;
    nav.start_ai_game(level, side);
}

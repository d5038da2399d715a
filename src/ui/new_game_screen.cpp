/*
 * Lets the player choose a level or rating and a side, then starts the game. The constructor turns
 * the stored settings into _level, _color and _rating; build makes the controls from them, and the
 * chips and stepper write back to the same three fields. _level is what gets played: a level id,
 * or a rated id made from _rating, so the code that changes the rating also renews _level.
 * _show_choice brings the labels in line after each change of level, and _start stores the choice
 * before handing over to the navigator.
 */
#include "ui/new_game_screen.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ai/difficulty.h"
#include "app/app.h"
#include "core/chess.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

// A setting that is missing or of another type reads as an empty text, so the callers need no type
// check.
std::string text_setting(const char* key) {
    const Dict v = App::get()->setting(key);
    return v.is_string() ? v.get<std::string>() : "";
}

// The offered rating nearest `rating`; 0 when none is offered.
int nearest_choice(int rating) {
    const std::vector<int> choices = Difficulty::rating_choices();
    if (choices.empty()) return 0;
    // min_element keeps the first of equals, so with 1400 and 1500 offered in that order, 1450
    // gives 1400.
    return *std::min_element(choices.begin(), choices.end(),
                             [&](int a, int b) { return std::abs(a - rating) < std::abs(b - rating); });
}

}  // namespace

NewGameScreen::NewGameScreen(Navigator& nav) : Screen(nav) {
    _level = text_setting("last_difficulty");
    // Checked before the rating is worked out, so the lines below start from a level that can be
    // played.
    if (!Difficulty::is_playable(_level)) _level = "medium";
    _color = text_setting("last_color");
    const int stored = Difficulty::rating_of(_level);
    // A named level still gives the stepper a starting point, the offered rating nearest to
    // medium's. A stored rating is moved onto an offered one, and _level follows it: with steps of
    // 100, 1430 becomes 1400 in both.
    _rating = nearest_choice(stored > 0 ? stored : Difficulty::get_level("medium").value("rating", 1200));
    if (stored > 0) _level = Difficulty::rated_id(_rating);
}

// A level with no rating in its id takes its own description. A rated one is placed on the scale
// by naming the first and last levels as its two ends.
std::string NewGameScreen::description_for(const std::string& level) {
    const int rating = Difficulty::rating_of(level);
    if (rating <= 0) return Difficulty::description(level);
    const auto [low, high] = Difficulty::rating_range();
    return "Plays at about " + std::to_string(rating) + " on the scale the levels are rated on, from " +
           std::to_string(low) + " (" + Difficulty::label(Difficulty::LEVELS.front()) + ") to " +
           std::to_string(high) + " (" + Difficulty::label(Difficulty::LEVELS.back()) + ").";
}

void NewGameScreen::build() {
    VBoxContainer* col = _column = centered_column(WIDTH, 14);
    auto* panel = col->add_child(UiKit::parchment());
    auto* box = _choices = UiKit::framed_column(panel, 12, "Choices");

    box->add_child(UiKit::label("Play the Computer", "InkHeading", 0, HAlign::CENTER))->set_name("Heading");
    // The level above the side; side by side where the window is too low for both.
    _parts = box->add<GridContainer>("Parts", 1);
    _parts->h_separation = 2.0f * PART_GAP;
    _parts->v_separation = 12.0f;
    VBoxContainer* level_part = _parts->add<VBoxContainer>("LevelPart", 12);
    VBoxContainer* side_part = _parts->add<VBoxContainer>("SidePart", 12);
    for (VBoxContainer* part : {level_part, side_part}) {
        part->h_flags = SizeFlags::EXPAND_FILL;
        part->v_flags = SizeFlags::SHRINK_CENTER;
    }
    // From here box is the part being filled: first the level's, later the side's.
    box = level_part;
    box->add_child(UiKit::label("Difficulty", "InkLabel", 28));
    // The ladder in two rows (in one line on a low window where the parts can't go
    // side by side), the rating chip last; one choice over both rows.
    std::vector<UiKit::Option> levels;
    for (const char* key : Difficulty::LEVELS) levels.emplace_back(key, Difficulty::label(key));
    // _rating is 0 when no ratings are offered, and then the chip is left out.
    if (_rating > 0) levels.emplace_back(RATING_KEY, "Rating");
    // Rounded up, so the first row takes the odd chip: 7 options split into 4 and 3.
    const size_t first_row = (levels.size() + 1) / 2;
    // A rated id such as "rating:1400" is no chip's key, so it is mapped to the key of the rating
    // chip.
    const std::string chosen = Difficulty::rating_of(_level) > 0 ? RATING_KEY : _level;
    auto group = std::make_shared<ButtonGroup>();
    auto on_level = [this](const std::string& key) { _select_level(key); };
    auto* rows = _level_rows = box->add<GridContainer>("Difficulty", 1);
    rows->h_separation = rows->v_separation = 10.0f;
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, first_row}, {first_row, levels.size()}}) {
        auto* row = rows->add_child(UiKit::chips({levels.begin() + static_cast<std::ptrdiff_t>(from),
                                                  levels.begin() + static_cast<std::ptrdiff_t>(to)},
                                                 chosen, on_level, LEVEL_CHIP_HEIGHT, group));
        for (const auto& child : row->children())
            if (auto* chip = dynamic_cast<Button*>(child.get())) {
                chip->add_font_size_override("font_size", LEVEL_FONT_SIZE);
                UiKit::narrow_chip(chip, CHIP_SIDE_MARGIN);
            }
    }

    // The rating stepper, shown while the rating chip is chosen.
    auto rating_row = UiKit::hbox(10);
    rating_row->set_name("RatingRow");
    rating_row
        ->add_child(UiKit::button(
            "Lower", [this] { _step_rating(-1); }, "", 120))
        ->set_name("RatingDown");
    _rating_label = rating_row->add_child(UiKit::label("", "InkHeading", 30, HAlign::CENTER));
    _rating_label->set_name("RatingValue");
    _rating_label->h_flags = SizeFlags::EXPAND_FILL;
    _rating_label->v_align = VAlign::CENTER;
    rating_row
        ->add_child(UiKit::button(
            "Higher", [this] { _step_rating(1); }, "", 120))
        ->set_name("RatingUp");
    // The row is moved into the part once complete; the pointer kept here lets _show_choice hide
    // and show it.
    _rating_row = box->add_child(std::move(rating_row));

    _desc = box->add_child(UiKit::label("", "InkLabel", 26, HAlign::CENTER));
    _desc->set_name("Description");
    _desc->add_color_override("font_color", UiTheme::INK_SOFT);
    _desc->set_min_size({0.0f, DESCRIPTION_HEIGHT});

    box = side_part;
    box->add_child(UiKit::label("Your side", "InkLabel", 28));
    const std::vector<UiKit::Option> sides = {{"white", "White"}, {"black", "Black"}, {"random", "Random"}};
    box
        ->add_child(UiKit::chips(
            sides, _color, [this](const std::string& key) { _color = key; }, UiTheme::TOUCH_HEIGHT))
        ->set_name("Side");
    // back() is the row of side chips just added, so nothing may be added to box between the two
    // statements.
    for (const auto& child : box->children().back()->children())
        if (auto* chip = dynamic_cast<Button*>(child.get())) UiKit::narrow_chip(chip, CHIP_SIDE_MARGIN);
    box->add_child(UiKit::spacer(4));
    box->add_child(UiKit::button("Begin", [this] { _start(); }))->set_name("Begin");
    UiKit::add_frame(panel);

    Navigator& n = nav;
    col->add_child(UiKit::button(
                       "Back", [&n] { n.show_screen(ScreenKey::MENU); }, "QuietButton"))
        ->set_name("Back");
    // Last, because it fills the rating and description labels made empty above and hides the
    // stepper for a named level.
    _show_choice();
}

// Picks one of three layouts: the parts side by side, the levels in one line on a wide page, or
// everything stacked. Each value is written on every call, so a window that grows again gets the
// stacked sizes back.
void NewGameScreen::resized(Vec2) {
    // Besides the two parts: the heading, the panel's margins and frame, Back.
    const bool beside = side_by_side(_parts, WIDTH - 80.0f, 0.9f * (WIDTH - 80.0f), 280.0f, 90.0f);
    // Low but too narrow for that: the levels in one line across a wider page.
    const bool one_line = low_window() && !beside;
    // Two columns put the two rows of chips next to each other, and the page goes from 640 to 1000
    // wide to hold them.
    _level_rows->columns = one_line ? 2 : 1;
    set_column_width(_column, one_line ? LOW_WIDTH : WIDTH);
    // And closer together: the description's lines are fewer there.
    _desc->set_min_size({0.0f, one_line ? 0.0f : DESCRIPTION_HEIGHT});
    _choices->separation = one_line ? 6.0f : 12.0f;
    for (const auto& row : _level_rows->children()) row->h_flags = SizeFlags::EXPAND_FILL;
}

// The null checks let it run before build has made the controls. The rating text is set even while
// its row is hidden, so it is right when shown.
void NewGameScreen::_show_choice() {
    const bool rated = Difficulty::rating_of(_level) > 0;
    if (_rating_row) _rating_row->set_visible(rated);
    if (_rating_label) _rating_label->set_text("About " + std::to_string(_rating));
    if (_desc) _desc->set_text(description_for(_level));
}

// _rating is left alone when a named level is chosen, so going back to the rating chip returns to
// the number last set.
void NewGameScreen::_select_level(const std::string& key) {
    _level = key == RATING_KEY ? Difficulty::rated_id(_rating) : key;
    _show_choice();
}

void NewGameScreen::_step_rating(int steps) {
    const std::vector<int> choices = Difficulty::rating_choices();
    if (choices.empty()) return;
    const auto at = std::find(choices.begin(), choices.end(), _rating);
    // A rating that isn't offered counts as the first choice. The clamp below holds the ends: with
    // 1200, 1300 and 1400, a step up from 1400 gives index 3, held at 2.
    const int index = at == choices.end() ? 0 : static_cast<int>(at - choices.begin());
    _rating =
        choices[static_cast<size_t>(std::clamp(index + steps, 0, static_cast<int>(choices.size()) - 1))];
    _level = Difficulty::rated_id(_rating);
    _show_choice();
}

void NewGameScreen::_start() {
    // Copies: storing a setting runs listeners, and the game's start replaces this screen.
    const std::string level = _level, color = _color;
    // Stored before the draw, so "random" is remembered as the word and not as the side it gave.
    App::get()->set_setting("last_difficulty", level);
    App::get()->set_setting("last_color", color);
    // White also serves a colour that is none of the three words, such as an unset one.
    int side = Chess::WHITE;
    if (color == "black")
        side = Chess::BLACK;
    else if (color == "random")
        side = _rng.range(0, 1) == 0 ? Chess::WHITE : Chess::BLACK;
    // The last statement, since this screen may be gone when the call returns.
    nav.start_ai_game(level, side);
}

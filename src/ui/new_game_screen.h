// Sets up a game against the computer: the level or a rating, and the human's side,
// both remembered in the settings ("last_difficulty", holding a level id or
// "rating:N", and "last_color"). The levels sit in two rows of chips with a last
// "Rating" chip; choosing it shows a stepper over the calibrated ratings in steps of
// 100 ("About N"). "Random" is kept as chosen and the side is drawn anew at every
// Begin.
#pragma once

#include <string>

#include "common/rng.h"
#include "ui/screen.h"
#include "ui/ui_theme.h"

class Label;

class NewGameScreen : public Screen {
public:
    static constexpr float WIDTH = 640.0f;
    static constexpr float LEVEL_CHIP_HEIGHT = UiTheme::TOUCH_HEIGHT;
    static constexpr float LEVEL_FONT_SIZE = 24.0f;
    static constexpr float CHIP_SIDE_MARGIN = 8.0f;  // the chips keep their texts whole when narrow
    static constexpr float PART_GAP = 20.0f;
    static constexpr float LOW_WIDTH = 1000.0f;         // the page on a low window that is not wide
    static constexpr float DESCRIPTION_HEIGHT = 76.0f;  // two lines, so the page doesn't jump         //
                                                        // between the level and the side side by side
    // The chip that chooses a rating rather than a named level.
    static constexpr const char* RATING_KEY = "rating";

    explicit NewGameScreen(Navigator& nav);
    void build() override;
    void resized(Vec2 visible_size) override;

    // ---- The choice being made ----
    // A level id, or "rating:N" when a rating is chosen.
    const std::string& level() const { return _level; }
    const std::string& color() const { return _color; }
    int rating() const { return _rating; }
    // The description shown for a choice.
    static std::string description_for(const std::string& level);

private:
    void _select_level(const std::string& key);
    // Moves the rating `steps` choices up (or down), held within the range.
    void _step_rating(int steps);
    void _show_choice();
    // Begin: stores the choice, draws the side when it is "random", starts the game.
    void _start();

    std::string _level;
    std::string _color;
    int _rating = 0;
    VBoxContainer* _column = nullptr;
    VBoxContainer* _choices = nullptr;     // the panel's column
    GridContainer* _parts = nullptr;       // the level's part and the side's
    GridContainer* _level_rows = nullptr;  // the two rows of levels
    Label* _desc = nullptr;
    Label* _rating_label = nullptr;
    Control* _rating_row = nullptr;
    Rng _rng;
};

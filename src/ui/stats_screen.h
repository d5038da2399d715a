// The statistics of finished games, one category at a time (all games against the
// computer, each level, games at a chosen rating, two players on one device), chosen
// by two rows of tabs and shown as a grid of tiles; the category shown can be
// deleted after a confirmation.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/dict.h"
#include "ui/screen.h"
#include "ui/ui_theme.h"

class Button;
class GridContainer;
class Label;
class ScrollContainer;

class StatsScreen : public Screen {
public:
    static constexpr float MAX_WIDTH = 680.0f;
    static constexpr float TAB_HEIGHT = UiTheme::TOUCH_HEIGHT;
    static constexpr float TAB_FONT_SIZE = UiTheme::SMALL_FONT_SIZE;
    static constexpr float TAB_SIDE_MARGIN = 6.0f;
    // The tiles' height: the height inside the safe area (the window less its margins,
    // the notch and the home indicator) less the rest of the page.
    static constexpr float SCROLL_HEIGHT_MARGIN = 601.0f;
    static constexpr float SCROLL_MIN_HEIGHT = 260.0f;
    static constexpr float SCROLL_MAX_HEIGHT = 1200.0f;
    // On a low window: the page's width, and the tiles' height the window less the rest.
    static constexpr float LOW_WIDTH = 1240.0f;
    static constexpr float LOW_ONE_LINE_WIDTH = 1000.0f;  // the least room for the tabs in one line
    static constexpr float LOW_SCROLL_MARGIN = 528.0f;
    static constexpr float LOW_SCROLL_MIN_HEIGHT = 100.0f;
    static constexpr float TILE_GAP = 12.0f;

    // The tabs in order: category and tab text.
    static const std::array<std::pair<const char*, const char*>, 8> TABS;

    // One tile: its caption and the value shown.
    struct Tile {
        std::string caption;
        std::string value;
    };
    // What the page shows for a category's figures (StatsStore::compute).
    static std::vector<Tile> tiles_for(const std::string& category, const Dict& figures);
    static std::string subtitle_for(const std::string& category);
    static std::string reset_text_for(const std::string& category);
    // The body of the reset confirmation.
    static std::string reset_body_for(const std::string& category);

    explicit StatsScreen(Navigator& nav);

    void build() override;
    void resized(Vec2 visible_size) override;

    // ---- State (for tests and the tour) ----
    const std::string& category() const { return _category; }
    // Makes `category` the chosen tab and refreshes, as pressing its tab does.
    void select(const std::string& category);
    GridContainer* grid() const { return _grid; }
    ScrollContainer* scroll() const { return _scroll; }
    // The tiles as shown now, in order.
    std::vector<Tile> shown_tiles() const;

private:
    void _refresh();
    void _confirm_reset();
    void _reset(const std::string& category);

    std::string _category = "overall";
    Label* _subtitle = nullptr;
    ScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;
    VBoxContainer* _column = nullptr;
    GridContainer* _tab_rows = nullptr;  // the two rows of tabs, one under the other or in a line
    Button* _reset_button = nullptr;
};

/*
 * Shows the figures of one category at a time as a grid of caption-and-value tiles. build() makes
 * the controls once and ends in _refresh(), which asks the store for the figures of _category and
 * makes the tiles anew. A tab press reaches the same _refresh() through select(), and a confirmed
 * deletion reaches it through _reset(), so _category alone decides what the tiles, the subtitle
 * and the reset button say. resized() changes widths, column counts and the scrolling height,
 * never the tiles' content.
 */
#include "ui/stats_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/difficulty.h"
#include "app/app.h"
#include "persist/doc_fields.h"
#include "platform/ui/theme.h"
#include "ui/dialog.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

// The keys do several jobs: they name the category handed to the store, become part of the chips'
// names, and are the only values select() accepts. A key other than "overall", "rated" and "local"
// is also passed to Difficulty::label.
const std::array<std::pair<const char*, const char*>, 8> StatsScreen::TABS = {{
    {"overall", "Overall"},
    {"beginner", "Beginner"},
    {"easy", "Easy"},
    {"medium", "Medium"},
    {"hard", "Hard"},
    {"master", "Master"},
    {"rated", "Rated"},
    {"local", "2 Players"},
}};

namespace {

// What a figure may show: a statistics file from anywhere may sum to a negative
// count or to hours of twenty digits; no count is below 0 or past a billion (a
// billion seconds is some 277,000 hours).
constexpr int64_t MAX_SHOWN = 1000000000;

// Reads one whole number, held within 0..MAX_SHOWN. A missing key or a value that is no number
// counts as 0, so a tile always has something to show.
int64_t figure(const Dict& figures, const char* key) {
    const auto it = figures.find(key);
    if (it == figures.end() || !it->is_number()) return 0;
    if (it->is_number_float()) return std::clamp<int64_t>(DocFields::to_int(*it), 0, MAX_SHOWN);
    // Compared as unsigned, since a value past the int64_t range would turn negative when read as
    // signed, and a clamp would then show 0 instead of the upper limit.
    if (it->is_number_unsigned())
        return it->get<uint64_t>() > uint64_t(MAX_SHOWN) ? MAX_SHOWN : it->get<int64_t>();
    return std::clamp<int64_t>(it->get<int64_t>(), 0, MAX_SHOWN);
}

std::string count(const Dict& figures, const char* key) {
    return std::to_string(figure(figures, key));
}

std::string duration(const Dict& figures, const char* key) {
    return UiKit::format_duration(figure(figures, key));
}

// Expects a percentage, not a fraction: 62.5 gives "63%", while 0.5 gives "1%". A missing or
// non-numeric entry gives "0%".
std::string percent(const Dict& figures, const char* key) {
    const auto it = figures.find(key);
    const double pct = (it != figures.end() && it->is_number()) ? it->get<double>() : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld%%",
                  static_cast<long long>(std::llround(pct)));  // halves away from zero
    return buf;
}

// The chip's look with narrow side margins, so that a row of tabs fits on a phone.
void narrow_chip(Button* chip) {
    UiKit::narrow_chip(chip, StatsScreen::TAB_SIDE_MARGIN);
    chip->add_font_size_override("font_size", StatsScreen::TAB_FONT_SIZE);
    // The row is wide enough for every tab's whole text; none is cut.
    chip->text_overrun = false;
}

// Made on the first call and then shared by every tile of every refresh, so a change made to it
// through one tile would show on them all.
std::shared_ptr<StyleBoxFlat> tile_box() {
    static const std::shared_ptr<StyleBoxFlat> box = [] {
        auto b = std::make_shared<StyleBoxFlat>();
        b->bg_color = UiTheme::with_alpha(Color::hex(0x8a5a2a), 0.10f);
        b->border_color = UiTheme::GOLD_DARK;
        b->set_border_width_all(2.0f);
        b->set_corner_radius_all(10.0f);
        b->set_content_margin_all(10.0f);
        b->shadow_size = 0.0f;
        return b;
    }();
    return box;
}

// Makes a caption usable in a control's name: "Win rate" becomes "Win_rate", and its tile
// "Tile_Win_rate".
std::string name_part(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

}  // namespace

// ---- What is shown ----

std::vector<StatsScreen::Tile> StatsScreen::tiles_for(const std::string& category, const Dict& f) {
    // With two players on one device there is no side whose wins, losses or streaks could be
    // counted, so the results are given by colour. The order here is the order on the page.
    if (category == "local")
        return {
            {"Games", count(f, "games")},
            {"White wins", count(f, "white_wins")},
            {"Black wins", count(f, "black_wins")},
            {"Draws", count(f, "draws")},
            {"Total time", duration(f, "total_seconds")},
            {"Average game", duration(f, "avg_seconds")},
            {"Moves played", count(f, "total_moves")},
            {"Games with undo", count(f, "assisted")},
        };
    return {
        {"Games", count(f, "games")},
        {"Win rate", percent(f, "win_pct")},
        {"Wins", count(f, "wins")},
        {"Losses", count(f, "losses")},
        {"Draws", count(f, "draws")},
        {"Current streak", count(f, "current_streak")},
        {"Best streak", count(f, "best_streak")},
        {"Total time", duration(f, "total_seconds")},
        {"Average game", duration(f, "avg_seconds")},
        {"Moves played", count(f, "total_moves")},
        {"Played as White", count(f, "as_white")},
        {"Played as Black", count(f, "as_black")},
        {"Wins without undo", count(f, "unassisted_wins")},
        {"Games with undo", count(f, "assisted")},
    };
}

// The special categories are tested first; whatever is left is taken for a difficulty key and
// worded by its label. The two reset texts below follow the same scheme.
std::string StatsScreen::subtitle_for(const std::string& category) {
    if (category == "local") return "Games between two players on this device";
    if (category == "overall") return "All games against the computer";
    if (category == "rated") return "Games against the computer at a chosen rating";
    return "Games against " + Difficulty::label(category);
}

std::string StatsScreen::reset_text_for(const std::string& category) {
    if (category == "local") return "Reset Two-Player Statistics";
    if (category == "overall") return "Reset All Statistics";
    if (category == "rated") return "Reset Rated Statistics";
    return "Reset " + Difficulty::label(category) + " Statistics";
}

std::string StatsScreen::reset_body_for(const std::string& category) {
    std::string what;
    if (category == "overall")
        what = "all statistics (every difficulty and two-player games)";
    else if (category == "local")
        what = "two-player statistics";
    else if (category == "rated")
        what = "the statistics of games at a chosen rating";
    else
        what = Difficulty::label(category) + " statistics";
    return "This permanently deletes " + what + ". Settings and any game in progress are kept.";
}

// ---- The page ----

StatsScreen::StatsScreen(Navigator& nav) : Screen(nav) {}

// _refresh() has to stay last: it checks only _grid for null, then writes to _subtitle and
// _reset_button as well, so all three must exist by then.
void StatsScreen::build() {
    VBoxContainer* column = _column = centered_column(MAX_WIDTH);
    auto* panel = column->add_child(UiKit::parchment());
    panel->set_name("StatsPanel");
    auto* content = UiKit::framed_column(panel, 16.0f);

    content->add_child(UiKit::label("Statistics", "InkHeading", 0.0f, HAlign::CENTER))->set_name("Heading");

    // Two rows of tabs, one choice over both.
    std::vector<UiKit::Option> tabs;
    for (const auto& [key, text] : TABS) tabs.emplace_back(key, text);
    // Two rows of tabs, in one line on a low window.
    auto* rows = _tab_rows = content->add<GridContainer>("Tabs", 1);
    rows->h_separation = 10.0f;
    rows->v_separation = 8.0f;
    // Shared by both rows. Given no group, UiKit::chips makes one for each row, and each row would
    // then keep a chosen tab of its own.
    auto group = std::make_shared<ButtonGroup>();
    // Rounds up, so the first row takes the odd tab: 8 tabs split into 4 and 4, 9 would split into
    // 5 and 4.
    const size_t first_row = (tabs.size() + 1) / 2;
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, first_row}, {first_row, tabs.size()}}) {
        auto* row = rows->add_child(UiKit::chips(
            {tabs.begin() + static_cast<std::ptrdiff_t>(from),
             tabs.begin() + static_cast<std::ptrdiff_t>(to)},
            _category, [this](const std::string& key) { select(key); }, TAB_HEIGHT, group));
        row->h_flags = SizeFlags::EXPAND_FILL;
        for (const auto& child : row->children())
            if (auto* chip = dynamic_cast<Button*>(child.get())) narrow_chip(chip);
    }

    // Left empty here, like the reset button's text below, because both depend on the category and
    // are filled in by _refresh().
    _subtitle = content->add_child(UiKit::label("", "InkLabel", 26.0f, HAlign::CENTER));
    _subtitle->set_name("Subtitle");
    _subtitle->add_color_override("font_color", UiTheme::INK_SOFT);

    _scroll = content->add<ScrollContainer>("StatsScroll");
    _grid = _scroll->add<GridContainer>("Tiles", 2);
    _grid->h_separation = TILE_GAP;
    _grid->v_separation = TILE_GAP;

    _reset_button = content->add_child(UiKit::button(
        "", [this] { _confirm_reset(); }, "QuietButton"));
    _reset_button->set_name("Reset");

    UiKit::add_frame(panel);

    auto* back = column->add_child(UiKit::button(
        "Back", [this] { nav.show_screen(ScreenKey::MENU); }, "QuietButton"));
    back->set_name("Back");

    _refresh();
}

// For an ordinary window the list gets the free height less SCROLL_HEIGHT_MARGIN, within its
// bounds: 1400 leaves 799, 800 would leave 199 and is raised to 260, 2000 would leave 1399 and is
// cut to 1200.
void StatsScreen::resized(Vec2 visible) {
    // A low window (a phone held sideways, a small window): a wider page, its tabs in
    // one line where they fit and more tiles a row, so that the tiles and the buttons
    // show together.
    const bool low = low_window();
    const LayoutFrame frame = layout_frame();
    const float room = frame.right - frame.left;
    const bool one_line = low && room >= LOW_ONE_LINE_WIDTH;
    set_column_width(_column, low ? LOW_WIDTH : MAX_WIDTH);
    // Each cell of this grid holds a whole row of tabs, so 2 columns put the two rows side by side
    // and 1 column stacks them.
    if (_tab_rows) _tab_rows->columns = one_line ? 2 : 1;
    // Stacked tabs cost one more row, TAB_HEIGHT plus the 8 units of v_separation set in build(),
    // so that much less is left for the tiles. Keep the 8 in step with build().
    const float margin = LOW_SCROLL_MARGIN + (one_line ? 0.0f : TAB_HEIGHT + 8.0f);
    const float tall = frame.bottom - frame.top;
    if (_scroll)
        _scroll->set_min_size(
            {0.0f, low ? std::max(LOW_SCROLL_MIN_HEIGHT, tall - margin)
                       : std::clamp(tall - SCROLL_HEIGHT_MARGIN, SCROLL_MIN_HEIGHT, SCROLL_MAX_HEIGHT)});
    // A low window shows 6 tiles a row with room for the full page width, otherwise 4. Other
    // windows show 3 when wider than high, else 2.
    if (_grid) _grid->columns = low ? (room >= LOW_WIDTH ? 6 : 4) : visible.x > visible.y ? 3 : 2;
}

// An unknown category is ignored and the page stays as it was. This serves both a tab press and a
// call from code.
void StatsScreen::select(const std::string& category) {
    // The comparison is by text, as `category` is a std::string, although the table holds plain
    // character pointers.
    const bool known =
        std::any_of(TABS.begin(), TABS.end(), [&](const auto& t) { return category == t.first; });
    if (!known) return;
    _category = category;
    // Keep the tab row in step when the choice did not come from a press.
    if (Control* chip = find("Chip_" + category))
        if (auto* b = dynamic_cast<Button*>(chip)) b->set_pressed(true);
    _refresh();
}

// Reads the captions and values back from the controls instead of computing them again, so the
// answer is what the grid really holds. Before build() it is empty.
std::vector<StatsScreen::Tile> StatsScreen::shown_tiles() const {
    std::vector<Tile> out;
    if (!_grid) return out;
    for (const auto& child : _grid->children()) {
        // Tiles waiting for deletion are passed over, so a list taken right after a refresh cannot
        // mix old tiles with new ones.
        if (child->is_queued_for_deletion() || child->children().empty()) continue;
        // Relies on the structure _refresh() builds: the tile's first child is the "Parts" box,
        // with the value first and the caption second. Swapping those two there would silently
        // swap them here.
        const auto& parts = child->children().front()->children();
        if (parts.size() < 2) continue;
        auto* value = dynamic_cast<Label*>(parts[0].get());
        auto* caption = dynamic_cast<Label*>(parts[1].get());
        if (value && caption) out.push_back({caption->text(), value->text()});
    }
    return out;
}

// Does nothing before build(). The old tiles go first, since the number of tiles differs between
// categories: 8 for "local", 14 for the others.
void StatsScreen::_refresh() {
    if (!_grid) return;
    _grid->clear_children();
    // Computed anew each time instead of being kept, so a deletion shows as soon as _reset()
    // refreshes.
    const Dict figures = App::get()->stats.compute(_category);
    for (const Tile& t : tiles_for(_category, figures)) {
        auto* tile = _grid->add<PanelContainer>("Tile_" + name_part(t.caption));
        tile->add_stylebox_override("panel", tile_box());
        tile->h_flags = SizeFlags::EXPAND_FILL;
        tile->mouse_filter = MouseFilter::PASS;  // a drag on a tile scrolls the grid
        auto* box = tile->add<VBoxContainer>("Parts", 2.0f);
        box->add_child(UiKit::label(t.value, "InkLabel", 42.0f, HAlign::CENTER))->set_name("Value");
        auto* caption =
            box->add_child(UiKit::label(t.caption, "InkLabel", UiTheme::SMALL_FONT_SIZE, HAlign::CENTER));
        caption->set_name("Caption");
        caption->add_color_override("font_color", UiTheme::INK_SOFT);
    }
    _subtitle->set_text(subtitle_for(_category));
    _reset_button->set_text(reset_text_for(_category));
}

void StatsScreen::_confirm_reset() {
    // Copied, so that the question asked and the deletion that follows name the same category even
    // if _category changes while the dialog is open.
    const std::string category = _category;
    Dialog::confirm(this, "Reset Statistics?", reset_body_for(category), "Delete",
                    [this, category] { _reset(category); });
}

// Runs only once the dialog is confirmed. The order matters: the store is changed, then saved,
// then read again for the tiles.
void StatsScreen::_reset(const std::string& category) {
    App& app = *App::get();
    // "Overall" says it deletes everything, two-player games included.
    app.stats.reset(category == "overall" ? "all" : category);
    app.stats.save();
    _refresh();
}

/*
 * Shows the archived games newest first, one page at a time, and lets the player review, copy or
 * delete one. Building creates the widgets once and ends in a refresh, which reads the archive and
 * refills the rows; paging and deleting go through that same refresh. Each refresh also records
 * the ids of the rows it shows, and a tap turns its row number into an id through that list. From
 * then on the actions carry the id, so they don't depend on row positions.
 */
#include "ui/games_screen.h"

#include <algorithm>
#include <ctime>

#include "app/app.h"
#include "persist/archive_store.h"
#include "persist/doc_fields.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "ui/dialog.h"
#include "ui/game_screen.h"
#include "ui/navigator.h"
#include "ui/review_screen.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

using DocFields::int_field;
using DocFields::text_field;

namespace {

// Gives the date in local time, such as "05 Mar 2024". Zero, negative and unconvertible times give
// "", which row_details() takes as no date to show.
std::string date_of(int64_t unix_seconds) {
    if (unix_seconds <= 0) return "";
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char buf[32];
    std::strftime(buf, sizeof buf, "%d %b %Y", &local);
    return buf;
}

}  // namespace

// ---- What a row says ----

std::string GamesScreen::row_title(const Dict& e) {
    const std::string result = text_field(e, "result");
    const bool local = text_field(e, "mode") == "local";
    // Stays "Draw" for any non-empty result other than the two wins; an empty result means the
    // game is unfinished.
    std::string outcome = "Draw";
    if (result == "1-0" || result == "0-1") {
        const bool white_won = result == "1-0";
        if (local) {
            outcome = white_won ? "White won" : "Black won";
        } else {
            const bool human_white = text_field(e, "human_color", "white") == "white";
            // The person won when the winner's colour is theirs: "0-1" with human_color "black"
            // compares false with false, so "Won".
            outcome = white_won == human_white ? "Won" : "Lost";
        }
    } else if (result.empty()) {
        outcome = "Unfinished";
    }
    std::string opponent = "Two players";
    if (!local) {
        const bool human_white = text_field(e, "human_color", "white") == "white";
        // The opponent's name is stored under the colour the person did not play.
        opponent = "vs " + text_field(e, human_white ? "black" : "white", "Computer");
    }
    return outcome + " · " + opponent;
}

std::string GamesScreen::row_details(const Dict& e) {
    std::string out = GameScreen::reason_text(text_field(e, "reason"));
    const int64_t plies = int_field(e, "plies");
    // Rounds up, so a last move by White alone still counts: 5 plies are 3 moves, 1 or 2 plies are
    // "1 move".
    const int64_t moves = (plies + 1) / 2;
    out += " · " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
    const std::string date = date_of(int_field(e, "ended_at"));
    if (!date.empty()) out += " · " + date;
    const std::string opening = text_field(e, "opening");
    if (!opening.empty()) out += "\n" + opening;
    return out;
}

// ---- The page ----

GamesScreen::GamesScreen(Navigator& nav) : Screen(nav) {}

void GamesScreen::build() {
    VBoxContainer* column = centered_column(MAX_WIDTH, 12.0f);
    column->add_child(UiKit::label("Games", "TitleLabel", 0, HAlign::CENTER))->set_name("Title");
    _subtitle = column->add_child(UiKit::label("", "", 24, HAlign::CENTER));
    _subtitle->set_name("Subtitle");
    _subtitle->add_color_override("font_color", UiTheme::with_alpha(UiTheme::GOLD_LIGHT, 0.8f));

    auto scroll = std::make_unique<ScrollContainer>("GamesScroll");
    // The plain pointer is taken before ownership moves to the column; the widget itself stays
    // where it is.
    _scroll = scroll.get();
    _scroll->v_flags = SizeFlags::EXPAND_FILL;
    _list = _scroll->add<VBoxContainer>("GamesList", 8.0f);
    _list->h_flags = SizeFlags::EXPAND_FILL;
    column->add_child(std::move(scroll));

    auto* pager = column->add_child(UiKit::hbox(12));
    pager->set_name("Pager");
    // On page 0 the subtraction would wrap to a huge size_t, so _refresh() disables this button
    // there.
    _newer = pager->add_child(UiKit::button(
        "Newer", [this] { show_page(_page - 1); }, "QuietButton"));
    _newer->set_name("NewerButton");
    _newer->h_flags = SizeFlags::EXPAND_FILL;
    _older = pager->add_child(UiKit::button(
        "Older", [this] { show_page(_page + 1); }, "QuietButton"));
    _older->set_name("OlderButton");
    _older->h_flags = SizeFlags::EXPAND_FILL;
    column
        ->add_child(UiKit::button(
            "Back", [this] { go_back(); }, "QuietButton"))
        ->set_name("Back");
    // Must come last: it writes to the subtitle, list, pager buttons and scroll container made
    // above.
    _refresh();
}

void GamesScreen::resized(Vec2 visible) {
    // The list takes the visible height less 640, but at least 240: a height of 1000 gives 360,
    // 800 gives 240.
    if (_scroll) _scroll->set_min_size({0.0f, std::max(240.0f, visible.y - 640.0f)});
}

bool GamesScreen::go_back() {
    nav.show_screen(ScreenKey::MENU);
    return true;
}

// Accepts any number, since _refresh() brings it back into range.
void GamesScreen::show_page(size_t page) {
    _page = page;
    _refresh();
}

void GamesScreen::_refresh() {
    App* app = App::get();
    const size_t n = app ? app->archive().size() : 0;
    // Rounds up, so a part-filled page counts: with a PAGE of 20, 41 games make 3 pages. At least
    // one page, so that pages - 1 below can't wrap when the archive is empty.
    const size_t pages = std::max<size_t>(1, (n + PAGE - 1) / PAGE);
    // Deleting the only game on the last page lands here with _page one too high; this steps back
    // to the page before.
    _page = std::min(_page, pages - 1);
    // Rows and ids are emptied together, because a row's number is its index in _ids.
    _list->clear_children();
    _ids.clear();
    if (n == 0) {
        _subtitle->set_text("No games yet");
        auto* hint = _list->add_child(UiKit::label(
            "Every game you finish is kept here, ready to review move by move.", "", 26, HAlign::CENTER));
        hint->set_name("EmptyHint");
        hint->add_color_override("font_color", UiTheme::TEXT_ON_DARK);
        hint->autowrap = true;
    } else {
        // last is exclusive, so it also serves as the 1-based number of the final row: with a PAGE
        // of 20 and 45 games, page 2 covers 40 to 44 and reads "Games 41–45 of 45".
        const size_t first = _page * PAGE, last = std::min(n, first + PAGE);
        _subtitle->set_text(n == 1 ? "1 game"
                                   : "Games " + std::to_string(first + 1) + "–" + std::to_string(last) +
                                         " of " + std::to_string(n) + ", newest first");
        for (size_t i = first; i < last; ++i) {
            const Dict& e = app->archive().newest(i);
            // The place on this page, not in the archive; the tap handler keeps this number and
            // open_row() looks it up in _ids.
            const size_t row = _ids.size();
            _ids.push_back(text_field(e, "id"));
            auto* panel = _list->add<PanelContainer>("GameRow" + std::to_string(row));
            panel->theme_type_variation = "DarkPanel";
            panel->h_flags = SizeFlags::EXPAND_FILL;
            panel->set_min_size({0, ROW_H});
            // A tap opens the row; a drag scrolls the list instead (the press is taken).
            panel->on_gui_input = [this, row](const PointerEvent& pe) {
                if (pe.kind == PointerEvent::RELEASE) open_row(row);
                return pe.kind == PointerEvent::PRESS || pe.kind == PointerEvent::RELEASE;
            };
            auto* lines = panel->add<VBoxContainer>("Lines", 2.0f);
            // The column and its labels ignore the pointer so that a tap on the text reaches the
            // panel's handler.
            lines->mouse_filter = MouseFilter::IGNORE;
            Label* title = lines->add<Label>(row_title(e), "RowTitle");
            title->add_font_size_override("font_size", 28);
            title->add_color_override("font_color", UiTheme::GOLD_LIGHT);
            Label* details = lines->add<Label>(row_details(e), "RowDetails");
            details->add_font_size_override("font_size", UiTheme::SMALL_FONT_SIZE);
            details->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.85f));
            for (Label* l : {title, details}) {
                l->autowrap = true;
                l->mouse_filter = MouseFilter::IGNORE;
            }
        }
    }
    _newer->set_disabled(_page == 0);
    _older->set_disabled(_page + 1 >= pages);
    // One page needs no pager.
    if (Control* pager = _newer->parent()) pager->set_visible(pages > 1);
    // Every refresh returns to the top, after a deletion too.
    _scroll->set_scroll(0.0f);
}

void GamesScreen::open_row(size_t i) {
    if (i >= _ids.size()) return;
    // A copy, because the dialog's actions run later, when _ids may have been refilled.
    const std::string id = _ids[i];
    App* app = App::get();
    const Dict* e = app ? app->archive().find(id) : nullptr;
    if (!e) return;
    Dialog* dlg =
        Dialog::open(this, row_title(*e), row_details(*e),
                     {{"Review", [this, id] { review(id); }, ""},
                      {"Copy PGN", [this, id] { copy_pgn(id); }, "QuietButton"},
                      {"Delete",
                       [this, id] {
                           Dialog::confirm(this, "Delete this game?",
                                           "It leaves the list of games for good. The statistics keep it.",
                                           "Delete", [this, id] { delete_game(id); });
                       },
                       "QuietButton"},
                      {"Cancel", nullptr, "QuietButton"}});
    dlg->set_name("GameDialog");
}

void GamesScreen::review(const std::string& id) {
    // The id is handed over before the switch, so it is already set when the review screen is
    // shown.
    ReviewScreen::open_next(id);
    nav.show_screen(ScreenKey::REVIEW);
}

void GamesScreen::copy_pgn(const std::string& id) {
    App* app = App::get();
    const Dict* e = app ? app->archive().find(id) : nullptr;
    if (!e) return;
    const std::optional<ChessGame> g = ArchiveStore::game_of(*e);
    if (!g) {
        Dialog::open(this, "Can't Copy", "This game's moves can't be read.", {{"OK", nullptr, ""}});
        return;
    }
    Dict tags = ArchiveStore::pgn_headers(*e);
    // Set after the archive's headers, so it replaces any Site they hold.
    tags["Site"] = App::app_name();
    Os::set_clipboard(g->to_pgn(tags));
    // Stays until the next refresh writes the game count again.
    _subtitle->set_text("PGN copied");
}

void GamesScreen::delete_game(const std::string& id) {
    App* app = App::get();
    if (!app || !app->archive().remove(id)) return;
    // A failed write doesn't bring the game back: it stays out of the list in memory, the player
    // is told, and the rows are refilled either way.
    if (!app->archive().save())
        Dialog::open(this, "Not Saved",
                     "The game is gone from this list, but the change couldn't be written.",
                     {{"OK", nullptr, ""}});
    _refresh();
}

// The game screen's two dialogs: the game menu (resume, draw claims and agreement,
// resignation, restart, turning the board, settings, copying the game as PGN, the
// way to the main menu) and the results dialog with the end of the game.
#include <cctype>

#include "ai/difficulty.h"
#include "app/app.h"
#include "common/rng.h"
#include "game/game_session.h"
#include "persist/archive_store.h"
#include "persist/saved_game.h"
#include "persist/stats_store.h"
#include "platform/os/os_services.h"
#include "review/hint.h"
#include "review/openings.h"
#include "ui/dialog.h"
#include "ui/game_screen.h"
#include "ui/navigator.h"
#include "ui/review_screen.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"
#include "view/board_view.h"

namespace {

// Turns a key into capitalised words: each underscore becomes a space and marks the next character
// for upper case, so "time_up" gives "Time Up". std::toupper is defined just for unsigned char
// values and EOF, hence the cast before it.
std::string reason_key_words(const std::string& key) {
    std::string out;
    bool start = true;
    for (char c : key) {
        if (c == '_') {
            out.push_back(' ');
            start = true;
            continue;
        }
        out.push_back(start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        start = false;
    }
    return out;
}

// A missing key and a value of another type both give "", so callers can compare the result
// without checking the summary first.
std::string text_of(const Dict& summary, const char* key) {
    auto it = summary.find(key);
    return it != summary.end() && it->is_string() ? it->get<std::string>() : "";
}

// Same rule as text_of for numbers: absent or not a number reads as 0.
int64_t int_of(const Dict& summary, const char* key) {
    auto it = summary.find(key);
    return it != summary.end() && it->is_number() ? it->get<int64_t>() : 0;
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string GameScreen::result_title(const Dict& summary) {
    // "win" and "loss" are told from the player's side, "white" and "black" name the winner.
    // Whatever is left, a missing outcome included, is titled a draw.
    const std::string outcome = text_of(summary, "outcome");
    if (outcome == "win") return "Victory";
    if (outcome == "loss") return "Defeat";
    if (outcome == "white") return "White Wins";
    if (outcome == "black") return "Black Wins";
    return "Draw";
}

// Looks the key up in a small table and falls back to reason_key_words, so a key without an entry
// still gives readable text. "resignation" has no entry because _show_results words it itself.
std::string GameScreen::reason_text(const std::string& reason) {
    static const std::pair<const char*, const char*> REASONS[] = {
        {"checkmate", "Checkmate"},
        {"stalemate", "Stalemate"},
        {"insufficient_material", "Insufficient material"},
        {"fivefold_repetition", "Fivefold repetition"},
        {"seventy_five_move_rule", "Seventy-five-move rule"},
        {"threefold_repetition", "Threefold repetition, claimed"},
        {"fifty_move_rule", "Fifty-move rule, claimed"},
        {"agreement", "Draw by agreement"},
    };
    for (const auto& [key, text] : REASONS)
        if (reason == key) return text;
    return reason_key_words(reason);
}

// ---------------------------------------------------------------- game menu

bool GameScreen::go_back() {
    // One call takes back one layer: typed text first, then a queued move, and with neither left
    // the menu opens. While the menu or the results are open it returns false, which tells the
    // caller that nothing was done here.
    if (_menu_dialog.get() || _result_dialog.get()) return false;
    if (!_typed.empty()) {
        _clear_typed();
        return true;
    }
    if (has_premove()) {
        _cancel_premove();
        _deselect();
        return true;
    }
    _open_menu();
    return true;
}

void GameScreen::_open_menu() {
    if (_menu_dialog.get()) return;
    // The flag has no event of its own: process() sees it change and refreshes the strips, which
    // then read "Paused". The closed handler at the end of this method takes it back.
    session.paused = true;
    ChessGame& game = session.game;
    const bool over = game.is_over();
    const bool local = session.mode == GameSession::MODE_LOCAL;

    // The entries follow the state of the game. On the player's turn against the computer, with no
    // draw to claim, they are Resume, Hint, Resign, Restart, Turn Board, Settings, Copy Game (PGN)
    // and Main Menu.
    std::vector<DialogButton> entries;
    if (over) entries.push_back({"Play Again", [this] { _play_again(); }, ""});
    // The null action means the button has no work of its own; leaving the pause hangs on the
    // dialog's closed event, so every way of closing resumes the game.
    entries.push_back({over ? "Close" : "Resume", nullptr, over ? "QuietButton" : ""});
    // When both claims hold, the label names the repetition. The claim itself is the same session
    // call either way.
    if (!over && session.is_human_turn() && game.can_claim_draw()) {
        const std::string which = game.can_claim_threefold() ? "threefold repetition" : "the fifty-move rule";
        entries.push_back({"Claim Draw (" + which + ")", [this] { session.claim_draw(); }, "QuietButton"});
    }
    if (!over && local)
        entries.push_back({"Agree to a Draw",
                           [this] {
                               // The draw is agreed in the inner callback, after the second press.
                               // The confirmation isn't kept in _menu_dialog; _dialog_open finds
                               // it among the screen's children instead.
                               Dialog::confirm(this, "Agree to a Draw?",
                                               "Both players agree the game is drawn.", "Agree",
                                               [this] { session.agree_draw(); });
                           },
                           "QuietButton"});
    if (!over && !local && session.is_human_turn())
        entries.push_back(
            {_hint_stage == 1 ? "Hint: Show the Move" : "Hint", [this] { hint(); }, "QuietButton"});
    if (!over) entries.push_back({"Resign", [this] { _confirm_resign(); }, "QuietButton"});
    if (!over)
        entries.push_back({"Restart",
                           [this] {
                               // The one question: the game asked about is discarded here,
                               // so starting the new one has nothing left to ask about.
                               Dialog::confirm(this, "Restart?",
                                               "This game is discarded and a new one starts from the first "
                                               "move. It won't count in your statistics.",
                                               "Restart", [this] {
                                                   SavedGame::clear();
                                                   _play_again();
                                               });
                           },
                           "QuietButton"});
    // Left out for a local game whose board already follows the side to move.
    if (!local || !_setting_on("auto_rotate_local"))
        entries.push_back({"Turn Board", [this] { _turn_board(); }, "QuietButton"});
    entries.push_back({"Settings", [this] { nav.show_settings_from_game(); }, "QuietButton"});
    entries.push_back({"Copy Game (PGN)", [this] { _copy_pgn(); }, "QuietButton"});
    entries.push_back({"Main Menu", [this] { nav.show_screen(ScreenKey::MENU); }, "QuietButton"});

    Dialog* dlg = Dialog::open(this, "Game Menu", "", std::move(entries));
    dlg->set_name("GameMenu");
    // The pointer is held together with the dialog's lifetime, so get() can be tested at any later
    // time. go_back and _can_input both depend on it.
    _menu_dialog = Guarded<Dialog>(dlg, dlg->lifetime());
    // Stored in links, which the screen clears in leaving() and in its destructor, so that the
    // captured this isn't used after the screen is gone.
    links += dlg->closed.connect([this] {
        _menu_dialog.reset();
        session.paused = false;
    });
}

// A first press marks the piece the short search would move, a second its move;
// either makes the game an assisted one, as an undo does.
void GameScreen::hint() {
    // The conditions are repeated here because the keyboard's capital H calls this method without
    // going through the menu.
    if (session.mode == GameSession::MODE_LOCAL || !session.is_human_turn() || session.game.is_over()) return;
    // Stage 0 searches and goes to 1, the next press goes to 2, and further presses stay at 2 with
    // the same move. A played or undone move resets both fields, so a stored move belongs to the
    // position on the board. If the search gives 0, nothing is marked and the game doesn't become
    // assisted.
    if (_hint_stage == 0 || _hint_move == 0) {
        _hint_move = Hint::best_move(session.game);
        if (_hint_move == 0) return;
        _hint_stage = 1;
    } else {
        _hint_stage = 2;
    }
    session.undo_used = true;
    _deselect();
    const int from = Chess::move_from(_hint_move), to = Chess::move_to(_hint_move);
    if (_hint_stage == 1) {
        // Just the mark is set: selected stays -1 after _deselect, so a tap on the marked piece
        // selects it in the usual way.
        board.set_selection(from, {});
    } else {
        // The piece stays selected, so that a tap on the marked square plays the move.
        _select(from);
        // Replaces the marks _select has just drawn with the one hinted square. _targets still
        // holds every legal move of the piece, so another legal square can be played too.
        board.set_selection(from, {{to, Chess::is_capture(_hint_move)}});
    }
}

void GameScreen::_turn_board() {
    // The flag lives in the session and is applied by _bottom_color, which _orient asks for the
    // new view.
    session.board_turned = !session.board_turned;
    _orient(true);
}

void GameScreen::_confirm_resign() {
    std::string who = "You";
    // Two players share the screen, so the question names the side to move.
    if (session.mode == GameSession::MODE_LOCAL)
        who = session.game.side_to_move() == Chess::WHITE ? "White" : "Black";
    Dialog::confirm(this, "Resign?", who + " will lose this game. It counts in the statistics.", "Resign",
                    [this] { session.resign(); });
}

std::pair<std::string, std::string> GameScreen::_player_names() const {
    // The pair is White's name first, then Black's. With the player as Black it is the computer's
    // name followed by "Player". The PGN tags and the archive entry both use it.
    if (session.mode == GameSession::MODE_LOCAL) return {"White", "Black"};
    const std::string computer = "Computer (" + Difficulty::label(session.difficulty) + ")";
    const bool human_white = session.human_color == Chess::WHITE;
    return {human_white ? "Player" : computer, human_white ? computer : "Player"};
}

void GameScreen::_copy_pgn() {
    const auto [white, black] = _player_names();
    Dict tags = Dict::object();
    tags["White"] = white;
    tags["Black"] = black;
    tags["Site"] = App::app_name();
    // "Copied" only once the clipboard took it; this screen may be gone by then.
    Guarded<GameScreen> self(this, lifetime());
    Os::set_clipboard(session.game.to_pgn(tags), [self](bool copied) {
        if (GameScreen* s = self.get()) s->_show_banner(copied ? "Copied" : "Couldn't copy");
    });
}

// Starts a game of the same mode. Against the computer the level is kept, and so is the colour,
// unless the last colour setting is "random": then it is drawn again.
void GameScreen::_play_again() {
    if (session.mode == GameSession::MODE_LOCAL) {
        nav.start_local_game();
        return;
    }
    // A copy, so the text stays valid whatever starting the next game does to the session.
    const std::string level = session.difficulty;
    int color = session.human_color;
    if (App* app = App::get()) {
        const Dict last = app->setting("last_color");
        if (last.is_string() && last.get<std::string>() == "random") {
            Rng rng;
            color = static_cast<int>(rng.range(0, 1));
        }
    }
    nav.start_ai_game(level, color);
}

// ---------------------------------------------------------------- end of the game

void GameScreen::_on_game_ended(const Dict& summary) {
    if (App* app = App::get()) {
        app->record_game(summary);
        const auto [white, black] = _player_names();
        Dict entry = ArchiveStore::make_entry(summary, session.game, white, black);
        const OpeningName opening = Openings::shared().name_game(session.game);
        // Without a known opening the entry has neither key, rather than empty ones.
        if (opening.known()) {
            entry["eco"] = opening.eco;
            entry["opening"] = opening.name;
        }
        // Told in the results: the game itself is over and counted.
        _archive_failed = !app->archive_game(std::move(entry));
    }
    // Removed once the statistics are on the disk: while their write fails, the
    // saved game stays there as the way back to this game.
    SavedGame::clear(StatsStore::DOC_NAME);
    // A promotion still being chosen (the menu's Resign opened over it) has no game left.
    if (Dialog* chooser = _promo_dialog.get()) chooser->close();
    _cancel_premove();
    _deselect();
    _refresh();
    // The results are shown from a timer, after the caller's summary may be gone, so the lambda
    // carries its own copy.
    const Dict copy = summary;
    // Waits for the last move's animation and a short pause: an animation of 0.30 s puts the
    // results at 0.75 s. _after drops the step if the screen has gone or is hidden by then.
    _after(double(_last_anim) + 0.45, [this, copy] {
        const std::string outcome = text_of(copy, "outcome");
        // Between two players any decided game sounds like a victory, since one of those present
        // has won it.
        const bool local = text_of(copy, "mode") == GameSession::MODE_LOCAL;
        const char* sound = "draw";
        if (outcome == "win" || (local && outcome != "draw"))
            sound = "victory";
        else if (outcome == "loss")
            sound = "defeat";
        _play(sound, 0.0f);
        _show_results(copy);
    });
}

void GameScreen::_review(const std::string& id) {
    // show_screen takes just a key, so the game's id is handed over beforehand.
    ReviewScreen::open_next(id);
    nav.show_screen(ScreenKey::REVIEW);
}

void GameScreen::_show_results(const Dict& summary) {
    // The menu can have been opened during the delay. Closing it also ends the pause through its
    // closed handler.
    if (Dialog* menu = _menu_dialog.get()) menu->close();
    const bool local = text_of(summary, "mode") == GameSession::MODE_LOCAL;
    const std::string reason = text_of(summary, "reason");
    std::string body;
    // The outcome names the winner, so "white" means that Black resigned.
    if (reason == "resignation")
        body = local ? std::string(text_of(summary, "outcome") == "white" ? "Black" : "White") + " resigned"
                     : "You resigned";
    else
        body = reason_text(reason);
    // Title and body are announced as one text, for example "Defeat. You resigned".
    Os::announce(result_title(summary) + ". " + body);

    // The figures of the game: a two-column table, centred under the body.
    auto center = std::make_unique<CenterContainer>("ResultsTable");
    auto* grid = center->add<GridContainer>("ResultsGrid", 2);
    grid->h_separation = 24;
    // The grid has two columns and fills row by row, so cells are added in pairs, a soft caption
    // and then its value. A single cell would shift all those after it.
    auto cell = [grid](const std::string& text, bool soft) {
        Label* l = grid->add_child(UiKit::label(text, "InkLabel", 26));
        l->autowrap = false;
        if (soft) l->add_color_override("font_color", UiTheme::INK_SOFT);
    };
    std::string level = text_of(summary, "category");
    // A summary without a category takes the level from the session.
    if (level.empty()) level = session.difficulty;
    cell("Opponent", true);
    cell(local ? "Two players" : "Computer · " + Difficulty::label(level), false);
    cell("Moves", true);
    cell(std::to_string(int_of(summary, "moves")), false);
    cell("Time", true);
    cell(UiKit::format_duration(int_of(summary, "seconds")), false);
    auto assisted = summary.find("assisted");
    if (assisted != summary.end() && assisted->is_boolean() && assisted->get<bool>()) {
        cell("Undo", true);
        cell("Used (assisted game)", false);
    }
    // Set by _on_game_ended when the archive refused the entry; the row tells the player that this
    // game can't be found there later.
    if (_archive_failed) {
        cell("Games", true);
        cell("Not kept: the storage can't be written", false);
    }

    // The id for Review is captured by value, because the summary doesn't last until a button is
    // pressed.
    Dialog* dlg =
        Dialog::open(this, result_title(summary), body,
                     {{"Play Again", [this] { _play_again(); }, ""},
                      {"Review", [this, id = text_of(summary, "id")] { _review(id); }, "QuietButton"},
                      {"View Board", nullptr, "QuietButton"},
                      {"Main Menu", [this] { nav.show_screen(ScreenKey::MENU); }, "QuietButton"}},
                     std::move(center));
    dlg->set_name("ResultsDialog");
    // While this is set, go_back returns false and _can_input refuses moves; "View Board" leaves
    // the finished game on the screen.
    _result_dialog = Guarded<Dialog>(dlg, dlg->lifetime());
    links += dlg->closed.connect([this] { _result_dialog.reset(); });
}

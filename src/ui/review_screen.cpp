/*
 * Replays one archived game on a board it is handed, while an engine analysis of it advances by a
 * slice per frame. build() takes the id left by open_next(), loads the game and any stored
 * analysis, and makes the controls. `_ply`, the number of moves played so far, is the state that
 * the board, graph, move list and text follow; stepping changes it through show_ply(). Retrying
 * freezes `_ply` before a mistake and lets the board take moves until retry_next() runs past the
 * last one. leaving() saves the analysis and resets the board.
 */
#include "ui/review_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "core/notation.h"
#include "persist/archive_store.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "review/openings.h"
#include "ui/eval_graph.h"
#include "ui/move_list.h"
#include "ui/navigator.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"
#include "view/board_view.h"

namespace {

// Carries the id from open_next() to build(), since the constructor takes no game. It isn't
// cleared after use, so another screen built without a new open_next() shows the same game.
std::string& pending_id() {
    static std::string id;
    return id;
}

const char* label_name(WinModel::Label l) {
    switch (l) {
        case WinModel::INACCURACY:
            return "Inaccuracy";
        case WinModel::MISTAKE:
            return "Mistake";
        case WinModel::BLUNDER:
            return "Blunder";
        default:
            return "Good move";
    }
}

// Inaccuracy, mistake, blunder in the move list (the graph uses the same).
constexpr Color LABEL_COLORS[4] = {UiTheme::TEXT_ON_DARK, Color::hex(0xe8c34a), Color::hex(0xe08a3a),
                                   Color::hex(0xe0574a)};

// The usual annotation signs, appended to the move's text in the list; a good move gets none.
const char* label_suffix(WinModel::Label l) {
    switch (l) {
        case WinModel::INACCURACY:
            return "?!";
        case WinModel::MISTAKE:
            return "?";
        case WinModel::BLUNDER:
            return "??";
        default:
            return "";
    }
}

// "+0.35", "-1.20", "#3", "#-2": White's view, as players read it.
std::string shown_eval(const PositionEval& e) {
    if (!e.known) return "…";
    const std::string t = e.pgn_text();
    // pgn_text() puts no plus sign on a positive score, so "0.35" becomes "+0.35" here, while
    // "-1.20", "0.00" and mates are returned as they are.
    if (e.is_mate || t[0] == '-' || t == "0.00") return t;
    return "+" + t;
}

// A missing key and a value that isn't a string both give an empty string, so callers need no
// check of their own.
std::string text_of(const Dict& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void ReviewScreen::open_next(std::string game_id) {
    pending_id() = std::move(game_id);
}
const std::string& ReviewScreen::next_game_id() {
    return pending_id();
}

ReviewScreen::ReviewScreen(Navigator& nav, BoardView& board) : Screen(nav), _board(board) {}

// Drops the connections while this class's members still exist, which also covers a screen
// destroyed without leaving().
ReviewScreen::~ReviewScreen() {
    links.clear();
}

// ---------------------------------------------------------------- opening

void ReviewScreen::build() {
    mouse_filter = MouseFilter::IGNORE;
    _id = pending_id();
    if (App* app = App::get()) {
        // The entry is copied, so the screen doesn't hold on to the archive's own object. With an
        // unknown id `_game` stays empty, which the other methods test before they use it.
        if (const Dict* e = app->archive().find(_id)) {
            _entry = *e;
            _game = ArchiveStore::game_of(_entry);
        }
    }
    if (_game) {
        std::optional<GameAnalysis> stored;
        if (_entry.contains("analysis")) stored = GameAnalysis::from_dict(_entry["analysis"], *_game);
        _analyser.start(*_game, stored);
        // True only when the stored analysis was already complete. A partial one is continued, and
        // has to be saved again afterwards.
        _stored = _analyser.done() && stored.has_value();
    }

    _title = add<Label>("", "Title");
    _title->theme_type_variation = "InkLabel";
    _title->add_font_size_override("font_size", 28);
    _title->add_color_override("font_color", UiTheme::GOLD_LIGHT);
    _title->h_align = HAlign::CENTER;
    _title->autowrap = true;
    _title->mouse_filter = MouseFilter::IGNORE;
    std::string title = text_of(_entry, "white") + " – " + text_of(_entry, "black");
    const std::string opening = text_of(_entry, "opening");
    if (!opening.empty()) title += "\n" + text_of(_entry, "eco") + " " + opening;
    _title->set_text(_game ? title : "This game can't be opened.");

    _progress_track = add<ColorRect>(UiTheme::with_alpha(UiTheme::WOOD, 0.85f), "ProgressTrack");
    _progress_fill = add<ColorRect>(UiTheme::GOLD_DARK, "ProgressFill");
    _progress = add<Label>("", "Progress");
    _progress->add_font_size_override("font_size", UiTheme::SMALL_FONT_SIZE);
    _progress->add_color_override("font_color", UiTheme::TEXT_ON_DARK);
    _progress->h_align = HAlign::CENTER;
    _progress->v_align = VAlign::CENTER;
    for (Control* c : {static_cast<Control*>(_progress_track), static_cast<Control*>(_progress_fill),
                       static_cast<Control*>(_progress)})
        c->mouse_filter = MouseFilter::IGNORE;

    _graph = add<EvalGraph>("EvalGraph");
    // A picked point is already a ply, unlike the move list's index below.
    _graph->on_pick = [this](int p) { show_ply(p); };

    _info_panel = add<PanelContainer>("InfoPanel");
    _info_panel->theme_type_variation = "DarkPanel";
    auto* info_col = _info_panel->add<VBoxContainer>("InfoColumn", 6.0f);
    _info = info_col->add<Label>("", "MoveInfo");
    _info->add_font_size_override("font_size", 26);
    _info->add_color_override("font_color", UiTheme::TEXT_ON_DARK);
    _info->autowrap = true;
    _accuracy = info_col->add<Label>("", "Accuracy");
    _accuracy->add_font_size_override("font_size", UiTheme::SMALL_FONT_SIZE);
    _accuracy->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.8f));
    _accuracy->autowrap = true;

    _nav = add<HBoxContainer>("Steps", GAP);
    auto step = [this](const char* text, const char* name, std::function<void()> fn) {
        Button* b = _nav->add_child(UiKit::button(text, std::move(fn), "QuietButton"));
        b->set_name(name);
        b->h_flags = SizeFlags::EXPAND_FILL;
        b->set_min_size({0, BUTTON_H});
        b->add_font_size_override("font_size", 26);
    };
    step("First", "FirstButton", [this] { first(); });
    step("Back", "BackButton", [this] { back(); });
    step("Next", "NextButton", [this] { forward(); });
    step("Last", "LastButton", [this] { last(); });
    step("Flip", "FlipButton", [this] { _board.set_orientation(!_board.white_bottom, true); });

    _moves_panel = add<PanelContainer>("MovesPanel");
    _moves_panel->theme_type_variation = "DarkPanel";
    _moves = _moves_panel->add<MoveList>("MoveList");
    _moves->follow_newest = false;
    // Index 0 is the first move, and the position after it is ply 1.
    _moves->on_move_pressed = [this](int index) { show_ply(index + 1); };

    _actions = add<HBoxContainer>("Actions", GAP);
    Button* copy = _actions->add_child(UiKit::button("Copy Annotated PGN", [this] {
        Os::set_clipboard(annotated_pgn());
        // This notice lasts until something else writes to `_info`, such as the next step through
        // the game.
        _info->set_text("Annotated PGN copied.");
    }));
    copy->set_name("CopyAnnotatedButton");
    copy->h_flags = SizeFlags::EXPAND_FILL;
    copy->set_disabled(!_game);
    _retry_button = _actions->add_child(UiKit::button("Retry", [this] { retry_next(); }));
    _retry_button->set_name("RetryButton");
    _retry_button->h_flags = SizeFlags::EXPAND_FILL;
    _retry_button->set_min_size({0, BUTTON_H});
    Button* games = _actions->add_child(UiKit::button(
        "Games", [this] { go_back(); }, "QuietButton"));
    games->set_name("GamesButton");
    games->h_flags = SizeFlags::EXPAND_FILL;
    for (Button* b : {copy, _retry_button, games}) {
        b->set_min_size({0, BUTTON_H});
        b->add_font_size_override("font_size", 26);
    }

    // A horizontal swipe over the board steps through the game.
    _swipe = add<Control>("SwipeArea");
    // A drag to the left goes forward and one to the right goes back; anything shorter than
    // SWIPE_MIN does nothing. `_swiping` makes sure that a release counts only after a press that
    // began here.
    _swipe->on_gui_input = [this](const PointerEvent& e) {
        if (e.kind == PointerEvent::PRESS) {
            _swipe_from = e.position.x;
            _swiping = true;
        } else if (e.kind == PointerEvent::RELEASE && _swiping) {
            _swiping = false;
            const float dx = e.position.x - _swipe_from;
            if (dx <= -SWIPE_MIN) forward();
            if (dx >= SWIPE_MIN) back();
        }
        return true;
    };

    _board.input_enabled = false;
    // Black is at the bottom only if the entry names black as the human's colour; a missing value
    // puts White there.
    _board.set_orientation(text_of(_entry, "human_color") != "black", false);
    // The review opens at the end of the game. The ply has to be set before the two refreshes,
    // which both read it.
    _ply = _plies();
    _refresh_analysis();
    _refresh_ply();
}

// ---------------------------------------------------------------- retry

std::vector<int> ReviewScreen::retry_plies() const {
    // Each result is a move's index and also the ply of the position before that move, so
    // retry_next() can pass it straight to show_ply(). The list is empty until the analysis is
    // done, which keeps the numbering fixed during a retry.
    std::vector<int> out;
    if (!_game || !_analyser.done()) return out;
    const std::string human = text_of(_entry, "human_color");
    const bool local = text_of(_entry, "mode") == "local";
    const int side = human == "black" ? Chess::BLACK : Chess::WHITE;
    const GameAnalysis& a = _analyser.analysis();
    for (size_t i = 0; i < a.moves.size(); ++i) {
        const MoveReview& m = a.moves[i];
        // Inaccuracies are left out, and so are moves without a known better one. In a local game
        // both sides' mistakes count, otherwise only the human's.
        if (m.known && m.label >= WinModel::MISTAKE && m.best_move && (local || m.mover == side))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// Serves the button in all its roles: it starts the retry, skips a mistake, goes on to the next
// and finishes. With three mistakes, `_retry_at` goes 0, 1, 2, and the fourth press ends the
// retry. The search and the board connection are dropped first, so that a late result or tap can't
// count against another mistake.
void ReviewScreen::retry_next() {
    const std::vector<int> plies = retry_plies();
    _retry_search.cancel();
    _judging = false;
    _retry_links.clear();
    _retry_from = -1;
    if (plies.empty() || _retry_at + 1 >= static_cast<int>(plies.size())) {
        // The end of the retry (or nothing to retry): back to the review.
        const bool was = retrying();
        // Has to come before _refresh_ply(), which leaves the info text alone during a retry.
        _retry_at = -1;
        _board.input_enabled = false;
        _swipe->set_visible(true);
        _retry_button->set_text("Retry");
        _refresh_ply();
        // Written after _refresh_ply(), which has just put the move's text in the same label.
        if (was) _info->set_text("Every mistake retried.");
        return;
    }
    const int next = _retry_at + 1;
    _retry_at = -1;  // stepping is held while retrying: free it for this one move
    show_ply(plies[static_cast<size_t>(next)]);
    _retry_at = next;
    _tries = 0;
    _settled = false;
    // show_ply() may have marked the better alternative to the previous move; from here on the
    // selection shows the piece the player picks up.
    _board.set_selection(-1, {});
    // Replays the game up to the mistake, from the standard start if the stored FEN can't be read.
    // `_ply` is the mistake's own index, so the loop stops just before it.
    std::optional<ChessPosition> start = ChessPosition::from_fen(_game->start_fen);
    _retry_pos = start ? *start : ChessPosition::start();
    for (int k = 0; k < _ply; ++k) _retry_pos.make_move(_game->moves[static_cast<size_t>(k)]);
    _board.input_enabled = true;
    _swipe->set_visible(false);  // the board takes the taps
    // Kept apart from `links` so that each retry can drop it alone. Without the clear above, a
    // second connection would handle every tap twice.
    _retry_links += _board.square_pressed.connect([this](int sq) { _on_retry_square(sq); });
    _retry_text = "Find a better move";
    _retry_button->set_text("Skip");
    _show_retry_text();
}

// A move takes two taps: the first picks a piece that has a legal move, the second its target.
// Taps are ignored while a try is being searched and after the mistake is settled.
void ReviewScreen::_on_retry_square(int sq) {
    if (!retrying() || _settled || _judging) return;
    const std::vector<int32_t> legal = _retry_pos.legal_moves();
    if (_retry_from >= 0) {
        for (int32_t m : legal) {
            // A promotion is tried as a queen's.
            if (Chess::move_from(m) == _retry_from && Chess::move_to(m) == sq &&
                (Chess::move_promo(m) == 0 || Chess::move_promo(m) == Chess::QUEEN)) {
                try_move(m);
                return;
            }
        }
    }
    // A second tap that completes no move counts as a new first tap: another movable piece is
    // picked up instead, and any other square clears the selection.
    _retry_from = -1;
    std::vector<std::pair<int, bool>> targets;
    for (int32_t m : legal)
        if (Chess::move_from(m) == sq) targets.emplace_back(Chess::move_to(m), Chess::is_capture(m));
    if (!targets.empty()) _retry_from = sq;
    _board.set_selection(_retry_from, _retry_from >= 0 ? targets : std::vector<std::pair<int, bool>>{});
}

void ReviewScreen::try_move(int32_t m) {
    if (!retrying() || _settled || _judging) return;
    const MoveReview& r = _analyser.analysis().moves[static_cast<size_t>(_ply)];
    _retry_from = -1;
    _board.set_selection(-1, {});
    const std::vector<int32_t> legal = _retry_pos.legal_moves();
    // An illegal move is dropped here without using up a try.
    if (std::find(legal.begin(), legal.end(), m) == legal.end()) return;
    // The analysis already holds the chances after these two moves, so they're judged at once. The
    // best move loses nothing by definition, and the game's own move gets its known loss.
    if (m == r.best_move) return _judge_retry(r.chances_before);
    if (m == _game->moves[static_cast<size_t>(_ply)]) return _judge_retry(r.chances_after);
    // Judged by the analysis' own search of the position after the move, with the
    // budget its second pass gave the mistake.
    ChessPosition after = _retry_pos;
    after.make_move(m);
    GameAnalyser::configure_search(_retry_search, _analyser.deep_nodes());
    _retry_search.start(after);
    // process() runs the search over the coming frames and judges the move when it ends; until
    // then this flag blocks further moves.
    _judging = true;
    _retry_text = "Thinking\u2026";
    _show_retry_text();
}

// `chances_after` must be from the mover's side, like `chances_before`, as the difference is the
// loss that is held against the tolerance. A try within it settles the mistake; the third one
// outside it settles it too, by showing the best move.
void ReviewScreen::_judge_retry(double chances_after) {
    const MoveReview& r = _analyser.analysis().moves[static_cast<size_t>(_ply)];
    ChessPosition before = _retry_pos;
    const std::string best = ChessNotation::to_san(before, r.best_move);
    if (r.chances_before - chances_after <= WinModel::RETRY_TOLERANCE) {
        _settled = true;
        _retry_text = "Well found! That keeps your chances.";
    } else if (++_tries < 3) {
        // `_tries` has already been raised: after the first failure it is 1 and the text says "2
        // tries left", after the second it says "1 try left".
        _retry_text =
            "Try again (" + std::to_string(3 - _tries) + (_tries == 2 ? " try left)" : " tries left)");
    } else {
        _settled = true;
        _retry_text = "The best move was " + best + ".";
        _board.set_selection(Chess::move_from(r.best_move), {{Chess::move_to(r.best_move), false}});
    }
    if (_settled) {
        // `_retry_at` counts from 0, so with five mistakes it is 4 at the last one.
        const bool last = _retry_at + 1 >= static_cast<int>(retry_plies().size());
        _retry_button->set_text(last ? "Done" : "Next");
    }
    _show_retry_text();
}

// Adds a line such as "Mistake 2 of 5 · White to move" to the current message. `_retry_at` and
// `_retry_pos` must be set before the call.
void ReviewScreen::_show_retry_text() {
    const std::vector<int> plies = retry_plies();
    _info->set_text(_retry_text + "\nMistake " + std::to_string(_retry_at + 1) + " of " +
                    std::to_string(plies.size()) + " \u00b7 " +
                    (_retry_pos.side == Chess::WHITE ? "White" : "Black") + " to move");
}

// The board is only referenced here and outlives this call, so its input, selection, check mark
// and fill are reset. An unfinished analysis is saved as well.
void ReviewScreen::leaving() {
    _board.set_fill_tall(false);
    _store_analysis();
    _retry_links.clear();
    _retry_search.cancel();
    _board.input_enabled = false;
    _board.set_selection(-1, {});
    _board.set_check(-1);
    links.clear();
}

bool ReviewScreen::go_back() {
    nav.show_screen(ScreenKey::GAMES);
    return true;
}

// The arrows, Home and End step through the game before the focus ring sees them.
bool ReviewScreen::on_key(const InputEvent& e) {
    switch (e.type) {
        case EventType::KEY_LEFT:
            back();
            return true;
        case EventType::KEY_RIGHT:
            forward();
            return true;
        case EventType::KEY_HOME:
            first();
            return true;
        case EventType::KEY_END:
            last();
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- layout

void ReviewScreen::resized(Vec2) {
    _layout();
}

void ReviewScreen::_layout() {
    // A resize can come before build(), when there is nothing to place yet.
    if (!_title) return;
    const LayoutFrame f = layout_frame();
    const float w = f.w, h = f.h, L = f.left, T = f.top, R = f.right, B = f.bottom;
    _landscape = f.landscape;
    Rect2 area;
    float x = L, y = T, cw = R - L;
    if (_landscape) {
        // A low window (a phone held sideways) leaves the board less height: the
        // panel takes more of the width, and on a narrow one what its rows of
        // buttons need, so that they fit.
        const float rows = std::max(_nav->combined_min_size().x, _actions->combined_min_size().x);
        // At a normal height a width of 1280 gives a panel of 512, and 2000 is capped at 700. In a
        // low window 900 gives 450, or 520 if the button rows need that much.
        cw = h < LOW_HEIGHT ? std::clamp(std::max(0.5f * w, rows), 440.0f, 800.0f)
                            : std::clamp(0.4f * w, 440.0f, 700.0f);
        x = R - cw;
        area = {L, T, x - GAP - L, B - T};
    }
    place(_title, x, y, cw, 72.0f);
    y += 72.0f + GAP;
    place(_progress_track, x, y, cw, 34.0f);
    place(_progress, x, y, cw, 34.0f);
    // Only the position is set here. The width depends on the track's new size and the progress,
    // so the _refresh_analysis() call at the end sets it.
    _progress_fill->set_position({x, y});
    y += 34.0f + GAP;
    // From here the rows are stacked upward from the bottom edge, with `lower` as the upper limit
    // of what is taken. The space left between `y` and `lower` goes to the move list, and in
    // portrait to the board as well.
    const float bottom_actions = B - BUTTON_H;
    place(_actions, x, bottom_actions, cw, BUTTON_H);
    const float nav_y = bottom_actions - GAP - BUTTON_H;
    place(_nav, x, nav_y, cw, BUTTON_H);
    float lower = nav_y - GAP;
    place(_info_panel, x, lower - INFO_H, cw, INFO_H);
    lower -= INFO_H + GAP;
    place(_graph, x, lower - GRAPH_H, cw, GRAPH_H);
    lower -= GRAPH_H + GAP;
    if (_landscape) {
        place(_moves_panel, x, y, cw, std::max(0.0f, lower - y));
        // With 80 units or less the list is hidden rather than squeezed.
        _moves_panel->set_visible(lower - y > 80.0f);
    } else {
        // The list takes 22% of the free height within its limits: 1000 gives 220, 400 gives 110
        // instead of 88, and 1500 gives 260 instead of 330. The board gets the rest.
        const float list_h = std::clamp(0.22f * (lower - y), 110.0f, 260.0f);
        place(_moves_panel, x, lower - list_h, cw, list_h);
        lower -= list_h + GAP;
        area = {L, y, R - L, std::max(0.0f, lower - y)};
    }
    area.w = std::max(0.0f, area.w);
    area.h = std::max(0.0f, area.h);
    _board.set_fill_tall(!_landscape);
    _board.fit_to_rect(area);
    // Covers the same area the board is fitted into, so that swipes start over the board.
    place(_swipe, area.x, area.y, area.w, area.h);
    _refresh_analysis();
}

// ---------------------------------------------------------------- analysis

void ReviewScreen::process(double) {
    // Both this search and the analysis below run for a limited time per frame, so the screen
    // keeps responding. step() returns true once the search is finished.
    if (_judging && _retry_search.step(SLICE_USEC)) {
        _judging = false;
        const PositionEval after = GameAnalyser::eval_of(_retry_search, _retry_search.pos.side);
        // The searched position is the one after the try, so its side to move is the opponent.
        // chances() is White's view, hence the sign change when Black made the move: 0.3 for White
        // is -0.3 for Black.
        const int mover = Chess::other(_retry_search.pos.side);
        _judge_retry(mover == Chess::WHITE ? after.chances() : -after.chances());
    }
    // Enabled once the analysis is done and has found something to retry. During a retry it stays
    // enabled, as the way to skip, go on or finish.
    if (_retry_button)
        _retry_button->set_disabled(!_analyser.done() || (!retrying() && retry_plies().empty()));
    if (!_game || _analyser.done()) return;
    _analyser.step(SLICE_USEC);
    // The graph and list are rebuilt only when the analysis has new results, not on every frame.
    if (_analyser.revision() != _revision) _refresh_analysis();
    if (_analyser.done()) _store_analysis();
}

// `_stored` becomes true only when a complete analysis has been saved. After a failed or partial
// save it stays false, so the call in leaving() tries again.
void ReviewScreen::_store_analysis() {
    if (_stored || !_game) return;
    App* app = App::get();
    if (!app) return;
    // A partial analysis is kept too: the next review goes on from it.
    if (app->archive().set_analysis(_id, _analyser.analysis().to_dict()) && app->archive().save())
        _stored = _analyser.done();
}

// Brings everything that depends on the analysis up to date. It's also called by _layout(),
// because the progress bar's width follows the track's size.
void ReviewScreen::_refresh_analysis() {
    if (!_graph) return;
    const GameAnalysis& a = _analyser.analysis();
    _known = a.known_positions();
    _revision = _analyser.revision();
    std::vector<int> labels;
    std::vector<std::string> sans;
    for (size_t i = 0; _game && i < _game->san.size(); ++i) {
        // A move not yet reviewed is treated as good, so it shows no sign and no colour until its
        // result is known.
        const WinModel::Label l = i < a.moves.size() && a.moves[i].known ? a.moves[i].label : WinModel::GOOD;
        labels.push_back(static_cast<int>(l));
        sans.push_back(_game->san[i] + label_suffix(l));
    }
    _graph->set_values(a.white_win_percent(), labels, _known);
    _graph->set_ply(_ply);
    if (_game) {
        // The colours and the current move are set afterwards, since both refer to entries of the
        // list by index.
        _moves->show_moves(sans, _game->start_fen);
        // The label's number is the index into LABEL_COLORS; 0, a good move, keeps the list's own
        // colour.
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] > 0) _moves->set_move_color(static_cast<int>(i), LABEL_COLORS[labels[i]]);
        // At ply 0 this is -1: no move is current at the start.
        _moves->set_current(_ply - 1);
    }
    const double p = _analyser.progress();
    _progress->set_text(progress_text().empty() ? "Analysis complete" : progress_text());
    const Vec2 track = _progress_track->size();
    // A track 600 wide at a progress of 0.25 is filled to 150.
    _progress_fill->set_size({track.x * static_cast<float>(p), track.y});
    _accuracy->set_text(accuracy_text());
    // During a retry the label holds the retry's prompt, which a refresh, for example after a
    // resize, must not overwrite.
    if (!retrying()) _info->set_text(move_text());
}

std::string ReviewScreen::progress_text() const {
    if (!_game || _analyser.done()) return "";
    char buf[64];
    // The cast cuts off the fraction, so 0.999 shows as 99% and not as finished.
    std::snprintf(buf, sizeof buf, "Analysing\u2026 %d%%", static_cast<int>(_analyser.progress() * 100.0));
    return buf;
}

std::string ReviewScreen::accuracy_text() const {
    if (!_game) return "";
    const GameAnalysis& a = _analyser.analysis();
    std::string out;
    for (int c = 0; c < 2; ++c) {
        const SideSummary& s = a.sides[static_cast<size_t>(c)];
        if (!out.empty()) out += "\n";
        out += c == 0 ? "White" : "Black";
        char buf[32];
        // A negative accuracy means there is no value yet, and that part is left out. A full line
        // reads "White · accuracy 87.5% · 1 inaccuracy, 0 mistakes, 2 blunders".
        if (s.accuracy >= 0) {
            std::snprintf(buf, sizeof buf, " %.1f%%", s.accuracy);
            out += std::string(" · accuracy") + buf;
        }
        auto count = [](int n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        out += " · " + count(s.counts[1], "inaccuracy", "inaccuracies") + ", " +
               count(s.counts[2], "mistake", "mistakes") + ", " + count(s.counts[3], "blunder", "blunders");
    }
    return out;
}

std::string ReviewScreen::move_text() const {
    if (!_game) return "";
    if (_ply == 0) return "Start of the game · " + shown_eval(_analyser.analysis().positions[0]);
    const size_t i = static_cast<size_t>(_ply - 1);
    const GameAnalysis& a = _analyser.analysis();
    // Sides alternate from `first_mover`, which is 1 when the game starts with Black to move.
    const int mover = (a.first_mover + _ply - 1) % 2;
    std::optional<ChessPosition> start = ChessPosition::from_fen(_game->start_fen);
    // When Black moves first, the extra 1 makes the number go up after that first move: from move
    // 12, ply 1 is "12... " and ply 2 is "13. ". When White starts at move 1, ply 3 gives 1 + 2 /
    // 2 = 2.
    const int number = (start ? start->fullmove : 1) + (_ply - 1 + (a.first_mover == 1 ? 1 : 0)) / 2;
    std::string out = std::to_string(number) + (mover == 0 ? ". " : "... ") + _game->san[i];
    const MoveReview& r = a.moves[i];
    if (!r.known) return out + " · analysing\u2026";
    // positions[i] is the position before the move and positions[i + 1] the one after it, so the
    // text shows what the move changed.
    out += std::string(" · ") + label_name(r.label) + " · " + shown_eval(a.positions[i]) + " to " +
           shown_eval(a.positions[i + 1]);
    if (r.label != WinModel::GOOD && r.best_move) {
        // The better move is written in notation from the position it would have been played in,
        // so the game is replayed up to just before this move.
        ChessPosition before = start ? *start : ChessPosition::start();
        for (size_t k = 0; k < i; ++k) before.make_move(_game->moves[k]);
        out += " · Best: " + ChessNotation::to_san(before, r.best_move);
    }
    return out;
}

// Works on a partial analysis too. The archive's headers are kept except for "Site", which is set
// to the app's name.
std::string ReviewScreen::annotated_pgn() const {
    if (!_game) return "";
    Dict tags = ArchiveStore::pgn_headers(_entry);
    tags["Site"] = App::app_name();
    return _analyser.analysis().annotated_pgn(*_game, tags);
}

// ---------------------------------------------------------------- stepping

void ReviewScreen::show_ply(int ply) {
    if (retrying()) return;  // the board waits for a move
    // A ply beyond either end is held at that end, so callers needn't check the range.
    _ply = std::clamp(ply, 0, _plies());
    _refresh_ply();
}

// Replays the game from the start each time, so a jump in either direction works the same way and
// no move ever has to be undone.
void ReviewScreen::_refresh_ply() {
    if (!_game) return;
    std::optional<ChessPosition> start = ChessPosition::from_fen(_game->start_fen);
    ChessPosition pos = start ? *start : ChessPosition::start();
    for (int k = 0; k < _ply; ++k) pos.make_move(_game->moves[static_cast<size_t>(k)]);
    _board.sync(pos);
    // At the start there is no last move, and 0 stands for none, as -1 does for the check square
    // below.
    _board.set_last_move(_ply > 0 ? _game->moves[static_cast<size_t>(_ply - 1)] : 0);
    _board.set_check(pos.in_check() ? pos.king_sq[pos.side] : -1);
    // The better move of a marked one: its squares marked on the board.
    const GameAnalysis& a = _analyser.analysis();
    // At ply n this is the review of move n - 1, the one just played. The squares marked for it
    // therefore belong to the position one move earlier, not to the one on the board.
    const MoveReview* r = _ply > 0 ? &a.moves[static_cast<size_t>(_ply - 1)] : nullptr;
    if (r && r->known && r->label != WinModel::GOOD && r->best_move)
        _board.set_selection(Chess::move_from(r->best_move), {{Chess::move_to(r->best_move), false}});
    else
        _board.set_selection(-1, {});
    if (_graph) _graph->set_ply(_ply);
    if (_moves) _moves->set_current(_ply - 1);
    if (_info && !retrying()) _info->set_text(move_text());
}

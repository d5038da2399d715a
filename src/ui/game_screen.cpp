// The game screen: layout, board input, typed moves, answers to the session's
// events and the strips' refresh (game_screen.h). The menu and the results dialog
// are in game_menu.cpp.
#include "ui/game_screen.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

#include "ai/difficulty.h"
#include "app/app.h"
#include "core/chess.h"
#include "core/notation.h"
#include "game/game_session.h"
#include "persist/saved_game.h"
#include "platform/canvas/font.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_root.h"
#include "review/openings.h"
#include "ui/dialog.h"
#include "ui/move_list.h"
#include "ui/piece_icon.h"
#include "ui/player_strip.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"
#include "view/board_view.h"

namespace {

// Material values by piece type (king 0).
constexpr int MATERIAL[7] = {0, 1, 3, 3, 5, 9, 0};

// Text colour of a refused typed move; _show_typed puts the usual colour back.
constexpr Color TYPED_ERROR_COLOR = Color::hex(0xe0483c);

// The theme's button text size and its box's margins left and right of the text.
constexpr float BUTTON_FONT_SIZE = 32.0f;
// Counts once for each side, so _layout takes it twice from a button's width.
constexpr float BUTTON_TEXT_MARGIN = 26.0f;

}  // namespace

// Just keeps references: the session and the board belong to others and must outlive the screen.
// The widgets are made in build().
GameScreen::GameScreen(Navigator& nav, GameSession& game_session, BoardView& board_view)
    : Screen(nav), session(game_session), board(board_view) {}

GameScreen::~GameScreen() {
    // The handlers capture this and use the labels and strips, so they are disconnected before any
    // member is destroyed.
    _board_links.clear();
    links.clear();
}

// ---------------------------------------------------------------- opening

void GameScreen::build() {
    // The screen's own node lets presses through, as the overlays below do, so that they aren't
    // taken from the board.
    mouse_filter = MouseFilter::IGNORE;

    top_strip = add<PlayerStrip>("TopStrip");
    bottom_strip = add<PlayerStrip>("BottomStrip");

    history_panel = add<PanelContainer>("HistoryPanel");
    history_panel->theme_type_variation = "DarkPanel";
    history = history_panel->add<MoveList>("MoveList");

    actions = add<HBoxContainer>("Actions", GAP);
    // Makes one button of the action row. The width set here is a start value; _layout gives the
    // buttons equal shares later.
    auto make = [this](const char* text, const char* name, UiKit::Action fn) {
        Button* b = actions->add_child(UiKit::button(text, std::move(fn)));
        b->set_name(name);
        b->h_flags = SizeFlags::EXPAND_FILL;
        b->set_min_size({0, ACTIONS_H});
        return b;
    };
    menu_button = make("Menu", "MenuButton", [this] { _open_menu(); });
    undo_button = make("Undo", "UndoButton", [this] { _undo(); });
    moves_button = make("Moves", "MovesButton", [this] { _toggle_moves(); });

    banner = add<Label>("", "Banner");
    banner->theme_type_variation = "TitleLabel";
    banner->add_font_size_override("font_size", 64);
    banner->h_align = HAlign::CENTER;
    banner->v_align = VAlign::CENTER;
    banner->mouse_filter = MouseFilter::IGNORE;
    // The banner is hidden by its alpha rather than by hide(), because _show_banner fades that
    // same value in and out.
    banner->modulate.a = 0.0f;

    _typed_panel = add<PanelContainer>("TypedMove");
    _typed_panel->theme_type_variation = "DarkPanel";
    _typed_panel->mouse_filter = MouseFilter::IGNORE;
    _typed_label = _typed_panel->add<Label>("", "TypedMoveText");
    _typed_label->add_font_size_override("font_size", 34);
    _typed_label->h_align = HAlign::CENTER;
    _typed_label->v_align = VAlign::CENTER;
    _typed_panel->hide();

    _look_panel = add<PanelContainer>("LookBack");
    _look_panel->theme_type_variation = "DarkPanel";
    _look_panel->mouse_filter = MouseFilter::IGNORE;
    _look_label = _look_panel->add<Label>("", "LookBackText");
    _look_label->add_font_size_override("font_size", 28);
    _look_label->add_color_override("font_color", UiTheme::GOLD_LIGHT);
    _look_label->h_align = HAlign::CENTER;
    _look_label->v_align = VAlign::CENTER;
    _look_panel->hide();

    // Events of the session and the board, the keyboard's typed text.
    links += session.move_played.connect(
        [this](int32_t m, const std::string& san, int captured) { _on_move_played(m, san, captured); });
    links += session.undone.connect([this](int plies) { _on_undone(plies); });
    // The refresh comes at once, the queued move 0.02 s after the reply's animation. _play_premove
    // checks its conditions again then, as the player may have cancelled it or opened a dialog
    // meanwhile.
    links += session.turn_started.connect([this](int) {
        _refresh();
        // The player's turn has come: a queued move plays once the reply is shown.
        if (has_premove() && session.is_human_turn())
            _after(std::max(0.0, double(_last_anim)) + 0.02, [this] { _play_premove(); });
    });
    links += session.thinking_changed.connect([this](bool) { _refresh(); });
    links += session.game_ended.connect([this](const Dict& summary) { _on_game_ended(summary); });
    _board_links += board.square_pressed.connect([this](int sq) { _on_square(sq); });
    _board_links += board.drag_released.connect([this](int from, int to) { _on_drag(from, to); });
    if (UiRoot* r = root()) links += r->key_input.connect([this](const InputEvent& e) { _on_key(e); });
    // Counterpart of leaving(), which switches the board's input off again.
    board.input_enabled = true;

    const Vec2 view = visible_size();
    // The move list starts open on a tall window. At a width of 1080 the limit is 2052: a height
    // of 2400 opens it, 1920 doesn't.
    history_open = view.y > 1.9f * view.x;

    _setup_players();
    // The board view comes from outside and may still show something else, so it gets this game's
    // position and last move before it is turned without animation.
    board.sync(session.game.pos);
    board.set_last_move(session.game.last_move());
    _orient(false);
    // Screen calls resized() once after build: that lays the screen out.
}

// Steps through the game's past. _look is the number of moves shown, or -1 for the game as it
// stands, which counts here as all of them. With 40 moves played, Left shows 39, and Right from
// there asks for 40, which _show_look takes as the return to the game. True means that the key was
// used.
bool GameScreen::on_key(const InputEvent& e) {
    const int plies = int(session.game.moves.size());
    const int at = _look < 0 ? plies : _look;
    switch (e.type) {
        case EventType::KEY_LEFT:
            _show_look(std::max(0, at - 1));
            return true;
        case EventType::KEY_RIGHT:
            _show_look(at + 1);
            return true;
        case EventType::KEY_HOME:
            _show_look(0);
            return true;
        case EventType::KEY_END:
            _show_look(plies);
            return true;
        default:
            return false;
    }
}

void GameScreen::_show_look(int plies) {
    const int total = int(session.game.moves.size());
    // Asking for all moves or more ends the looking back. If the game is already shown as it
    // stands, as with Right at the end or Home before the first move, nothing happens.
    if (plies >= total) {
        if (_look < 0) return;
        _look = -1;
        _look_panel->hide();
        board.sync(session.game.pos);
        board.set_last_move(session.game.last_move());
        _refresh();
        return;
    }
    // Entering the past drops the selection and the queued move, whose marks belong to the current
    // position.
    if (_look < 0) {
        _deselect();
        _cancel_premove();
    }
    _look = std::max(0, plies);
    // The past position is replayed from the start into a game of its own, so session.game stays
    // untouched. A start other than the usual one works too, since start_fen is used.
    ChessGame past;
    past.reset(session.game.start_fen);
    for (int i = 0; i < _look; ++i) past.play(session.game.moves[size_t(i)]);
    board.sync(past.pos);
    // After n moves the last one has index n - 1; at the start there is none, and 0 clears the
    // mark.
    board.set_last_move(_look > 0 ? session.game.moves[size_t(_look - 1)] : 0);
    // Taken from the replayed position: the side to move there may be in check while the current
    // one isn't.
    board.set_check(past.pos.in_check() ? past.pos.king_sq[past.pos.side] : -1);
    // Each side's move counts by itself here, so "after 3" means two moves by the first side and
    // one by the other.
    _look_label->set_text("Looking back · after " + std::to_string(_look) + " of " + std::to_string(total) +
                          " moves · End returns");
    _look_panel->show();
}

// Compares the session's pause flag with the value last shown and refreshes just when it changed,
// so the strips follow a pause set anywhere.
void GameScreen::process(double) {
    if (session.paused == _shown_paused) return;
    _shown_paused = session.paused;
    _refresh();
}

// Gives the shared board back without this screen's traces: input off, the tall fill off, no
// selection. The connections go too, so later events of the board or the session don't reach a
// screen that is on its way out.
void GameScreen::leaving() {
    board.input_enabled = false;
    board.set_fill_tall(false);
    board.set_selection(-1, {});
    _board_links.clear();
    links.clear();
}

// ---------------------------------------------------------------- layout

void GameScreen::resized(Vec2) {
    _layout();
}

void GameScreen::_layout() {
    // The strips exist from build() on; a resize before that has nothing to place.
    if (!top_strip) return;
    const LayoutFrame f = layout_frame();
    const float w = f.w, L = f.left, T = f.top, R = f.right, B = f.bottom;
    _landscape = f.landscape;
    Rect2 area;
    if (_landscape) {
        // The side column takes 36% of the width within limits: 1280 gives 460.8, 1920 would give
        // 691.2 and is held at 680.
        const float S = std::clamp(0.36f * w, 440.0f, 680.0f);
        const float x = R - S;
        place(top_strip, x, T, S, STRIP_H);
        place(actions, x, B - ACTIONS_H, S, ACTIONS_H);
        const float bottom_y = B - ACTIONS_H - GAP - STRIP_H;
        place(bottom_strip, x, bottom_y, S, STRIP_H);
        const float list_y = T + STRIP_H + GAP;
        // The list gets whatever height is left between the two strips and their gaps.
        place(history_panel, x, list_y, S, bottom_y - GAP - list_y);
        history_panel->show();
        moves_button->hide();
        area = {L, T, R - S - GAP - L, B - T};
    } else {
        place(top_strip, L, T, R - L, STRIP_H);
        place(actions, L, B - ACTIONS_H, R - L, ACTIONS_H);
        const float bottom_y = B - ACTIONS_H - GAP - STRIP_H;
        place(bottom_strip, L, bottom_y, R - L, STRIP_H);
        const float top = T + STRIP_H + GAP;
        // Lower edge of the board's area. An open move list takes its height and a gap from it
        // below, so the board shrinks to make room.
        float bottom = bottom_y - GAP;
        if (history_open) {
            // 30% of the free height within limits: 1000 gives 300, 400 would give 120 and is
            // raised to 160, 1600 would give 480 and is held at 420.
            const float list_h = std::clamp(0.3f * (bottom - top), 160.0f, 420.0f);
            place(history_panel, L, bottom - list_h, R - L, list_h);
            history_panel->show();
            bottom = bottom - list_h - GAP;
        } else {
            history_panel->hide();
        }
        moves_button->show();
        moves_button->set_text(history_open ? "Hide Moves" : "Moves");
        area = {L, top, R - L, bottom - top};
    }
    // The action buttons share the row equally, whatever their texts.
    const int shown = moves_button->visible() ? 3 : 2;
    // Depends on the row having been placed and on the Moves button being shown or hidden above.
    // With three buttons, two gaps are taken off before dividing.
    const float bw = std::max(0.0f, (actions->size().x - GAP * float(shown - 1)) / float(shown));
    // One font size for the row, the button's own unless the longest text needs less
    // (three buttons on a narrow window, "Hide Moves").
    float font_size = BUTTON_FONT_SIZE;
    // Without a font to measure with, the row keeps the usual size.
    if (auto font = menu_button->theme_font()) {
        const float room = bw - 2.0f * BUTTON_TEXT_MARGIN;
        // The size carries over from one button to the next, so the final one fits all visible
        // texts. A share of 240 leaves 188 for the text. The loop stops at the theme's small size
        // even if a text is still too wide; text_overrun below is set for that case.
        for (Button* b : {menu_button, undo_button, moves_button})
            while (font_size > UiTheme::SMALL_FONT_SIZE && b->visible() &&
                   font->measure(b->text(), font_size) > room)
                font_size -= 1.0f;
    }
    for (Button* b : {menu_button, undo_button, moves_button}) {
        b->set_min_size({bw, ACTIONS_H});
        b->text_overrun = true;
        b->add_font_size_override("font_size", font_size);
    }
    // In a very small window the strips and gaps can add up to more than the window, which would
    // make the size negative.
    area.w = std::max(0.0f, area.w);
    area.h = std::max(0.0f, area.h);
    _board_rect = area;
    board.set_fill_tall(!_landscape);
    board.fit_to_rect(area);

    place(banner, area.x, area.y + 0.06f * area.h, area.w, 90.0f);
    // The typed-move line sits low in the board's area, centred.
    // Wide enough for a refusal's reason.
    const float tw = std::min(area.w, 660.0f);
    // Placed 84 above the lower edge and 72 high, which leaves 12 beneath it.
    place(_typed_panel, area.x + (area.w - tw) * 0.5f, area.bottom() - 84.0f, tw, 72.0f);
    const float lw = std::min(area.w, 620.0f);
    place(_look_panel, area.x + (area.w - lw) * 0.5f, area.y + 8.0f, lw, 64.0f);
}

// In landscape the list is shown whatever history_open says; the value takes effect in portrait.
void GameScreen::_toggle_moves() {
    history_open = !history_open;
    _layout();
}

// ---------------------------------------------------------------- players

int GameScreen::_bottom_color() const {
    // First the usual side: White in a local game, the side to move if the board turns by itself,
    // the player's colour against the computer. Turning the board swaps that, so a player with
    // Black sees White at the bottom after it.
    int usual = Chess::WHITE;
    if (session.mode != GameSession::MODE_LOCAL)
        usual = session.human_color;
    else if (_setting_on("auto_rotate_local"))
        usual = session.game.side_to_move();
    return session.board_turned ? Chess::other(usual) : usual;
}

void GameScreen::_setup_players() {
    const int bottom = _bottom_color();
    // The colours are set before the names, because _name_strip reads the strip's colour to choose
    // its text.
    bottom_strip->color = bottom;
    top_strip->color = Chess::other(bottom);
    _name_strip(bottom_strip);
    _name_strip(top_strip);
}

void GameScreen::_name_strip(PlayerStrip* strip) {
    std::string name;
    if (session.mode == GameSession::MODE_LOCAL)
        name = strip->color == Chess::WHITE ? "White" : "Black";
    else
        name = strip->color == session.human_color ? "You"
                                                   : "Computer · " + Difficulty::label(session.difficulty);
    strip->setup(strip->color, name);
}

// The strips change colour with the board, so the statuses, captured pieces and leads are worked
// out again for their new places.
void GameScreen::_orient(bool animate) {
    board.set_orientation(_bottom_color() == Chess::WHITE, animate);
    _setup_players();
    _refresh();
}

// Derives the strips, the Undo button, the move list, the opening and the board's marks afresh
// from the session, keeping no state between calls. Any change to the game or to a setting shown
// here therefore just needs another call.
void GameScreen::_refresh() {
    if (!top_strip) return;
    ChessGame& game = session.game;
    const bool over = game.is_over();
    const int side = game.side_to_move();
    const bool ai = session.mode != GameSession::MODE_LOCAL;
    const bool check = game.pos.in_check();

    // Strips: who is to move, and what they are doing.
    for (PlayerStrip* strip : {top_strip, bottom_strip}) {
        // Once the game is over neither strip is active, and both get an empty status.
        const bool active = !over && strip->color == side;
        std::string status;
        bool thinking = false;
        if (active) {
            if (session.paused) {
                status = "Paused";  // the menu is open or the window is in the background
            } else if (ai && strip->color != session.human_color) {
                status = "Thinking…";
                thinking = session.is_computer_thinking();
            } else {
                status = ai ? "Your move" : "To move";
                if (check) status += " · in check";
            }
        }
        strip->thinking = thinking;
        strip->set_active(active, status);
    }

    // Captured pieces by the player who took them; the material lead is what stands
    // on the board, so that promotions count.
    int first = Chess::WHITE;
    // A game may start from a position with Black to move. White is assumed if the start can't be
    // read.
    if (auto start = ChessPosition::from_fen(game.start_fen)) first = start->side;
    std::vector<int> taken[2];
    // The index is the move's number from the start, and 0 means that nothing was taken. With
    // Black moving first, entry 3 is odd and so a capture by White.
    for (size_t i = 0; i < game.captured.size(); ++i) {
        const int piece = game.captured[i];
        if (piece == 0) continue;
        const int mover = (i % 2 == 0) ? first : Chess::other(first);
        taken[mover].push_back(piece);
    }
    // Counted from the pieces on the board: a pawn that became a queen raises its side's sum from
    // 1 to 9. The masks keep the indices within the two arrays.
    int value[2] = {0, 0};
    for (int piece : game.pos.board)
        if (piece != 0) value[Chess::piece_color(piece) & 1] += MATERIAL[Chess::piece_type(piece) & 7];
    for (PlayerStrip* strip : {top_strip, bottom_strip}) {
        const int c = strip->color & 1;
        // c ^ 1 is the other colour, so the two strips get opposite leads: 39 against 36 gives 3
        // and -3.
        strip->set_captured(taken[c], value[c] - value[c ^ 1]);
    }

    undo_button->set_disabled(!session.can_undo());
    history->show_moves(game.san, game.start_fen);
    const OpeningName opening = Openings::shared().name_game(game);
    // An unknown opening sets an empty text, which also removes a name left from before an undo.
    history->set_opening(opening.known() ? opening.eco + " " + opening.name : "");
    board.set_check(check ? game.pos.king_sq[side] : -1);
    board.show_legal_moves = _setting_on("show_legal_moves");
    board.show_last_move = _setting_on("show_last_move");
    board.set_last_move(game.last_move());
}

// ---------------------------------------------------------------- board input

bool GameScreen::_can_input() const {
    // The gate for moves played at once. It knows the three dialogs the screen keeps pointers to;
    // confirmations are covered by _dialog_open.
    return session.is_human_turn() && !_result_dialog.get() && !_menu_dialog.get() && !_promo_dialog.get();
}

// Searches the screen's children, which also finds confirmations nobody keeps a pointer to. A
// dialog that is closing or waiting to be deleted no longer counts, so input returns without
// waiting for it to leave the tree.
bool GameScreen::_dialog_open() const {
    for (const auto& child : children())
        if (auto* d = dynamic_cast<const Dialog*>(child.get());
            d && !d->closing() && !d->is_queued_for_deletion())
            return true;
    return false;
}

bool GameScreen::_can_type() const {
    // Typing has no overlay to stop it: every dialog on the screen (a confirmation
    // too) closes the way for typed moves.
    return !_dialog_open() && (_can_input() || _can_premove());
}

bool GameScreen::_can_premove() const {
    // Queuing a move makes sense just while the computer is to move in a running, unpaused game
    // with no dialog open, and with the setting on.
    return session.mode != GameSession::MODE_LOCAL && !session.game.is_over() && !session.is_human_turn() &&
           !session.paused && !_dialog_open() && _setting_on("premoves");
}

// If the opponent is to move, a null move passes the turn to the player without moving a piece.
// The legal moves found there are those the player would have if the opponent did nothing. It
// works on a copy, so the game isn't changed.
ChessPosition GameScreen::_ahead_position() const {
    ChessPosition p = session.game.pos.copy();
    if (p.side != session.human_color) p.make_null();
    return p;
}

// Taps during the computer's turn. The first tap on an own piece selects it, a second on another
// own piece changes the selection, on the same piece drops it, and anywhere else queues the move.
void GameScreen::_on_premove_square(int sq) {
    if (has_premove()) _cancel_premove();  // a tap elsewhere drops the queued move
    const int piece = sq >= 0 && sq < 64 ? session.game.pos.board[sq] : 0;
    const bool own = piece != 0 && Chess::piece_color(piece) == session.human_color;
    // The move is queued without a check against the rules, since the reply may make it legal;
    // _play_premove decides when the turn comes.
    if (selected >= 0 && sq != selected && !own) {
        const int from = selected;
        _deselect();
        _queue_premove(from, sq, "");
        return;
    }
    if (selected >= 0 && sq == selected) {
        _deselect();
        return;
    }
    if (!own) return;
    // The squares the piece could reach if it were the player's turn now.
    selected = sq;
    // Left empty on purpose here: its moves are for playing at once, and nothing may be played
    // now. The reply deselects the piece in _on_move_played, so the empty list isn't used for a
    // real turn.
    _targets.clear();
    std::vector<std::pair<int, bool>> marks;
    ChessPosition ahead = _ahead_position();
    for (int32_t m : ahead.legal_moves()) {
        if (Chess::move_from(m) != sq) continue;
        const int to = Chess::move_to(m);
        auto same = [to](const std::pair<int, bool>& p) { return p.first == to; };
        // One mark per square, though a promotion gives several moves to it. The capture flag
        // stays false, as the reply may change what stands there.
        if (std::none_of(marks.begin(), marks.end(), same)) marks.emplace_back(to, false);
    }
    board.set_selection(sq, marks);
    _play("select");
}

// Tapped and dragged moves carry an empty text and are found again by their squares; a typed one
// keeps its text. Squares off the board and a move to its own square are ignored.
void GameScreen::_queue_premove(int from, int to, const std::string& typed) {
    if (from < 0 || to < 0 || from == to) return;
    _premove = {true, from, to, typed};
    board.set_premove(from, to);
}

void GameScreen::_cancel_premove() {
    _premove = {};
    board.set_premove(-1, -1);
}

void GameScreen::_play_premove() {
    // Runs from a timer, so the turn and the dialogs are checked again. If the check fails, the
    // move stays queued.
    if (!has_premove() || !_can_input()) return;
    // Copied first, because cancelling empties _premove.
    const Premove p = _premove;
    _cancel_premove();
    int32_t m = 0;
    if (!p.typed.empty()) {
        // Read again in the position after the reply, where the same text may mean another move or
        // none.
        m = parse_typed_move(session.game.pos, p.typed);
    } else {
        // A pawn reaching the last rank becomes a queen, as a quick move ahead expects.
        for (int32_t c : session.game.legal_moves())
            if (Chess::move_from(c) == p.from && Chess::move_to(c) == p.to &&
                (Chess::move_promo(c) == 0 || Chess::move_promo(c) == Chess::QUEEN))
                m = c;
    }
    _deselect();
    if (m != 0 && session.submit_human_move(m)) return;
    _play("error");  // no longer legal: dropped
}

void GameScreen::_on_square(int sq) {
    if (App* app = App::get(); app && app->audio) app->audio->start_music();
    // The square tapped belongs to a past position, so this tap just brings the game back and
    // isn't taken for a move.
    if (_look >= 0) {
        _show_look(int(session.game.moves.size()));  // any move returns to the game first
        return;
    }
    if (!_can_input()) {
        if (_can_premove()) _on_premove_square(sq);
        return;
    }
    // A legal target comes first, then a tap on the selected piece itself, which drops it. What
    // follows below selects another own piece or, on any other square, drops the selection with
    // the error sound.
    if (selected >= 0) {
        std::vector<int32_t> cands;
        for (int32_t m : _targets)
            if (Chess::move_to(m) == sq) cands.push_back(m);
        if (!cands.empty()) {
            _try_move(cands);
            return;
        }
        if (sq == selected) {
            _deselect();
            return;
        }
    }
    // A press can carry a square off the board, which is read as empty instead of indexing outside
    // the array.
    const int piece = sq >= 0 && sq < 64 ? session.game.pos.board[sq] : 0;
    if (piece != 0 && Chess::piece_color(piece) == session.game.side_to_move()) {
        _select(sq);
    } else if (selected >= 0) {
        _deselect();
        _play("error");
    }
}

// Relies on the press that began the drag having selected the piece in _on_square; a drag from any
// other square is ignored.
void GameScreen::_on_drag(int from, int to) {
    // Unlike a tap, a drag may end on an own piece. That allows a recapture to be queued, in case
    // the opponent takes that piece.
    if (!_can_input() && _can_premove() && from == selected && to >= 0 && to != from) {
        _deselect();
        _cancel_premove();
        _queue_premove(from, to, "");
        return;
    }
    // The test for a negative selection is needed too: with nothing selected, a drag from -1 would
    // otherwise match it.
    if (!_can_input() || from != selected || selected < 0) return;
    std::vector<int32_t> cands;
    for (int32_t m : _targets)
        if (Chess::move_to(m) == to) cands.push_back(m);
    // A drop on a square out of reach leaves the piece selected, so the move can still be made
    // with a tap.
    if (!cands.empty()) _try_move(cands);
}

// _targets keeps whole moves and the marks just squares: a pawn on e7 with e8 free has four
// promotions in _targets but one mark on e8.
void GameScreen::_select(int sq) {
    selected = sq;
    _targets.clear();
    for (int32_t m : session.game.legal_moves())
        if (Chess::move_from(m) == sq) _targets.push_back(m);
    std::vector<std::pair<int, bool>> marks;
    for (int32_t m : _targets) {
        const int to = Chess::move_to(m);
        auto same = [to](const std::pair<int, bool>& p) { return p.first == to; };
        if (std::none_of(marks.begin(), marks.end(), same)) marks.emplace_back(to, Chess::is_capture(m));
    }
    board.set_selection(sq, marks);
    _play("select");
    _vibrate(10);
}

// The selected square, its moves and the board's marks are cleared together, so that no old move
// can be played by a later tap.
void GameScreen::_deselect() {
    selected = -1;
    _targets.clear();
    board.set_selection(-1, {});
}

void GameScreen::_try_move(const std::vector<int32_t>& cands) {
    // All candidates share start and target, so more than one means that they differ in the
    // promotion piece.
    if (cands.size() > 1) {
        _ask_promotion(cands);
        return;
    }
    // This empties _targets. The candidates are the callers' own vectors, so they are still valid
    // on the next line; passing _targets itself would not work.
    _deselect();
    session.submit_human_move(cands.front());
}

void GameScreen::_ask_promotion(const std::vector<int32_t>& cands) {
    auto row = UiKit::hbox(10);
    row->alignment = BoxContainer::Alignment::CENTER;
    const int color = session.game.side_to_move();
    struct Choice {
        int type;
        const char* name;
    };
    const Choice choices[] = {{Chess::QUEEN, "PromoteQ"},
                              {Chess::ROOK, "PromoteR"},
                              {Chess::BISHOP, "PromoteB"},
                              {Chess::KNIGHT, "PromoteN"}};
    std::vector<std::pair<Button*, int32_t>> buttons;
    for (const Choice& c : choices) {
        int32_t move = 0;
        for (int32_t m : cands)
            if (Chess::move_promo(m) == c.type) move = m;
        // A piece without a matching legal move gets no button.
        if (move == 0) continue;
        auto* b = row->add<Button>("", c.name);
        b->theme_type_variation = "ChipButton";
        b->set_min_size({120, 132});
        auto* icon = b->add<PieceIcon>(Chess::make_piece(color, c.type), 96.0f);
        icon->set_full_rect(10.0f);
        icon->mouse_filter = MouseFilter::IGNORE;
        buttons.emplace_back(b, move);
    }
    Dialog* dlg = Dialog::open(this, "Promote Pawn", "Choose the new piece.",
                               {{"Cancel", [this] { _deselect(); }, "QuietButton"}}, std::move(row));
    dlg->set_name("PromotionDialog");
    // While the chooser is open _can_input is false, so taps on the board can't play another move
    // beneath it. Cancel drops the selection and leaves the game as it was.
    _promo_dialog = Guarded<Dialog>(dlg, dlg->lifetime());
    links += dlg->closed.connect([this] { _promo_dialog.reset(); });
    for (auto& [b, move] : buttons) {
        // A plain copy for the lambda: capturing a structured binding isn't allowed before C++20.
        const int32_t chosen = move;
        links += b->pressed.connect([this, chosen] {
            // The chooser is closed and the selection dropped before the move goes out, so neither
            // is in the way when the session reports it.
            if (Dialog* d = _promo_dialog.get()) d->close();
            _deselect();
            session.submit_human_move(chosen);
        });
    }
}

void GameScreen::_undo() {
    // The result is how many moves were taken back. The screen itself changes in _on_undone, when
    // the session reports the undo.
    if (session.undo() == 0) _play("error");
}

// ---------------------------------------------------------------- typed moves

void GameScreen::_on_key(const InputEvent& e) {
    switch (e.type) {
        case EventType::TEXT_INPUT: {
            if (!_can_type()) return;
            const uint32_t c = e.codepoint;
            // Capital H asks for a hint (no move's text starts with it; a small h is a file).
            if (c == 'H' && _typed.empty()) {
                hint();
                return;
            }
            if (c <= 32 || c >= 127) return;   // moves are plain ASCII; blanks are dropped
            if (c == 'F' && _typed.empty()) {  // no move starts with a capital F
                _turn_board();
                return;
            }
            // After a refusal _typed holds its reason, so the next character starts a new text
            // instead of being added to it.
            if (_typed_error) _clear_typed();
            if (_typed.size() >= TYPED_MAX) return;
            _typed.push_back(static_cast<char>(c));
            _show_typed();
            return;
        }
        case EventType::KEY_BACKSPACE:
            // A shown reason is removed as a whole; a text being typed loses just its last
            // character.
            if (_typed_error) {
                _clear_typed();
            } else if (!_typed.empty()) {
                _typed.pop_back();
                _show_typed();
            }
            return;
        case EventType::KEY_ENTER:
            _submit_typed();
            return;
        default:
            return;
    }
}

// Builds the spellings to try in order of preference, and the first one ChessNotation::from_san
// can read in this position wins. The result is 0 if none can be read.
int32_t GameScreen::parse_typed_move(const ChessPosition& position, const std::string& text) {
    // As typed first; then forgiving the case of a piece letter ("nf3"), of castling
    // ("o-o") and of a promotion piece ("e8q"). A pawn move read as typed wins over
    // a piece ("bxc3" is the b-pawn).
    std::vector<std::string> tries = {text};
    // The test for an empty text matters, as text[0] would be the terminator, which std::strchr
    // finds in any string.
    if (!text.empty() && std::strchr("nbrqk", text[0])) {
        std::string t = text;
        t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
        tries.push_back(t);
    }
    if (text == "o-o" || text == "o-o-o") {
        std::string t = text;
        std::replace(t.begin(), t.end(), 'o', 'O');
        tries.push_back(t);
    }
    // A first letter from a to h marks a pawn's move, so the last letter can be the promotion
    // piece: "e8q" is also tried as "e8Q".
    if (text.size() >= 3 && text[0] >= 'a' && text[0] <= 'h' && std::strchr("qrbn", text.back())) {
        std::string t = text;
        t.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(t.back())));
        tries.push_back(t);
    }
    ChessPosition pos = position;
    for (const std::string& t : tries)
        if (int32_t m = ChessNotation::from_san(pos, t)) return m;
    return 0;
}

// Turns notation into words by taking suffixes off the end. For "exd8=Q+", the check goes first,
// then the promotion, which leaves "exd8": "Pawn takes d8, promotes to queen, check".
std::string GameScreen::spoken_move(const std::string& san) {
    static const char* const NAMES[] = {"King", "Queen", "Rook", "Bishop", "Knight"};
    static const char LETTERS[] = "KQRBN";
    std::string s = san, tail;
    if (!s.empty() && s.back() == '#') tail = ", checkmate", s.pop_back();
    if (!s.empty() && s.back() == '+') tail = ", check", s.pop_back();
    if (s == "O-O") return "Castles kingside" + tail;
    if (s == "O-O-O") return "Castles queenside" + tail;
    std::string promo;
    if (auto eq = s.find('='); eq != std::string::npos && eq + 1 < s.size()) {
        // NAMES and LETTERS must keep the same order, since the position of the letter picks the
        // name.
        if (const char* p = std::strchr(LETTERS, s[eq + 1])) {
            std::string name = NAMES[p - LETTERS];
            name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
            promo = ", promotes to " + name;
        }
        s = s.substr(0, eq);
    }
    std::string piece = "Pawn";
    // The test of *p keeps the end of LETTERS from counting as a match, which would index past
    // NAMES.
    if (!s.empty())
        if (const char* p = std::strchr(LETTERS, s[0]); p && *p) piece = NAMES[p - LETTERS];
    const bool takes = s.find('x') != std::string::npos;
    // With the suffixes gone the target square is the last two characters. A letter that tells two
    // pieces apart isn't spoken: "Nbd7" becomes "Knight to d7".
    const std::string to = s.size() >= 2 ? s.substr(s.size() - 2) : s;
    return piece + (takes ? " takes " : " to ") + to + promo + tail;
}

// Explains why a text isn't a legal move, or returns "" if it is one. It goes from the form of the
// text to the position: castling, then the squares and piece named, then the legal moves that fit,
// and last the moves that just the king's safety forbids.
std::string GameScreen::typed_move_refusal(const ChessPosition& position, const std::string& raw) {
    if (parse_typed_move(position, raw) != 0) return "";
    static const char* const NAMES[7] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};
    std::string text = raw;
    while (!text.empty() && std::strchr("+#!?", text.back())) text.pop_back();
    // Letters and zeros are made alike, so "0-0" and "o-o" are both known as castling.
    std::string castle = text;
    for (char& c : castle)
        if (c == 'o' || c == '0') c = 'O';
    if (castle == "O-O" || castle == "O-O-O") return "Castling isn't possible now";

    ChessPosition pos = position.copy();
    int type = Chess::PAWN, to = -1, from = -1, file = -1, rank = -1, promo = 0;
    static const std::regex uci("^([a-h][1-8])([a-h][1-8])([qrbnQRBN]?)$");
    static const std::regex san("^([NBRQKnbrqk]?)([a-h]?)([1-8]?)x?([a-h][1-8])(=?([QRBNqrbn]))?$");
    std::smatch g;
    // Tried before the other pattern, which would match two squares as well but take them for a
    // pawn's move: "g1f3" has to take its piece from g1.
    if (std::regex_match(text, g, uci)) {
        from = Chess::parse_square(g[1].str());
        to = Chess::parse_square(g[2].str());
        // From an empty square the type stays a pawn. No move starts there, so the text ends in
        // "No move from" below.
        if (from >= 0 && position.board[from] != 0) type = Chess::piece_type(position.board[from]);
    } else if (std::regex_match(text, g, san)) {
        const std::string letter = g[1].str();
        // A lone lower-case "b" before a file is the b-pawn ("bxc3"); before a square
        // it is read as the bishop ("bc3" can be nothing else).
        const bool bishop_b = letter == "b" && g[2].str().empty() && g[3].str().empty();
        if (!letter.empty() && (letter != "b" || bishop_b)) {
            const char up = char(std::toupper(static_cast<unsigned char>(letter[0])));
            // The place in "PNBRQK" plus one is the piece type: N is at index 1 and gives 2, the
            // knight in NAMES.
            type = int(std::strchr("PNBRQK", up) - "PNBRQK") + 1;
        } else if (letter == "b") {
            file = 1;  // the b-pawn
        }
        if (!g[2].str().empty()) file = g[2].str()[0] - 'a';
        if (!g[3].str().empty()) rank = g[3].str()[0] - '1';
        to = Chess::parse_square(g[4].str());
        if (g[6].matched) promo = int(std::strchr("PNBRQK", std::toupper(g[6].str()[0])) - "PNBRQK") + 1;
    } else {
        return "Not a move: " + raw;
    }
    // Compares a move with what the text told. -1, or 0 for the promotion, means not told and fits
    // anything, so a pawn's step to the last rank without a piece fits all its promotions.
    auto fits = [&](int32_t m) {
        const int f = Chess::move_from(m);
        if (Chess::move_to(m) != to || Chess::piece_type(pos.board[f]) != type) return false;
        if (from >= 0 && f != from) return false;
        if (file >= 0 && Chess::file_of(f) != file) return false;
        if (rank >= 0 && Chess::rank_of(f) != rank) return false;
        return promo == 0 || Chess::move_promo(m) == promo;
    };
    std::vector<int32_t> found;
    for (int32_t m : pos.legal_moves())
        if (fits(m)) found.push_back(m);
    if (found.size() > 1) {
        std::string list;
        // Joins the moves as "Nbd2 or Nfd2", with commas before the last pair if there are more.
        // Check and mate signs are taken off, as they don't help to choose.
        for (size_t i = 0; i < found.size(); ++i) {
            if (i > 0) list += i + 1 == found.size() ? " or " : ", ";
            list += ChessNotation::to_san(pos, found[i]);
            while (!list.empty() && (list.back() == '+' || list.back() == '#')) list.pop_back();
        }
        return "Ambiguous: " + list;
    }
    // This reading is looser than parse_typed_move, so it can find the one legal move the text
    // came close to.
    if (found.size() == 1) return "Did you mean " + ChessNotation::to_san(pos, found[0]) + "?";
    // A piece that could go there but may not: its king.
    std::vector<int32_t> pseudo;
    // gen_moves also gives moves that leave the king in check. One that fits here wasn't among the
    // legal ones above, so the king is the reason.
    pos.gen_moves(pseudo);
    for (int32_t m : pseudo)
        if (fits(m)) return pos.in_check() ? "Your king is in check" : "That would leave your king in check";
    // A text with two squares is answered with both, other texts with the piece and its target.
    if (from >= 0) return "No move from " + Chess::square_name(from) + " to " + Chess::square_name(to);
    return std::string("No ") + NAMES[type] + " can reach " + Chess::square_name(to);
}

void GameScreen::_submit_typed() {
    if (_typed.empty() || _typed_error || !_can_type()) return;
    std::string reason;
    if (!_can_input()) {
        // The computer's turn: queued for the player's, marked where it can be read now.
        reason = "Not your turn";
        // Read as if the opponent had passed. If that gives no move, the squares are -1 and the
        // board shows no mark, but the text stays queued and is read again when the turn comes.
        const int32_t ahead = parse_typed_move(_ahead_position(), _typed);
        _cancel_premove();
        _deselect();
        _premove = {true, ahead ? Chess::move_from(ahead) : -1, ahead ? Chess::move_to(ahead) : -1, _typed};
        board.set_premove(_premove.from, _premove.to);
    } else {
        const int32_t m = parse_typed_move(session.game.pos, _typed);
        if (m != 0) {
            const std::string text = _typed;
            // Cleared before the move goes out, with a copy kept: if the session turns the move
            // down, the text is needed again for the reason below.
            _clear_typed();
            _deselect();
            if (session.submit_human_move(m)) return;
            _typed = text;
        }
        reason = typed_move_refusal(session.game.pos, _typed);
        // The refusal is empty when the text reads as a legal move but the session didn't take it,
        // so a general text stands in.
        if (reason.empty()) reason = "Not a move now: " + _typed;
        _play("error");
    }
    // Shown in red for a moment with the reason, nothing else changes.
    _typed = reason;
    _typed_error = true;
    _show_typed();
    // Each refusal and each clearing raises the counter, so an old timer can't remove newer text.
    // A refusal numbered 5, cleared as 6 and followed by refusal 7, leaves the timer of 5 without
    // effect.
    const uint64_t gen = ++_typed_gen;
    _after(TYPED_ERROR_SECONDS, [this, gen] {
        if (gen == _typed_gen && _typed_error) _clear_typed();
    });
}

void GameScreen::_clear_typed() {
    _typed.clear();
    _typed_error = false;
    ++_typed_gen;
    _show_typed();
}

// The line is visible exactly while there is text, so clearing the text also hides the panel.
void GameScreen::_show_typed() {
    if (!_typed_panel) return;
    _typed_label->set_text(_typed);
    if (_typed_error)
        _typed_label->add_color_override("font_color", TYPED_ERROR_COLOR);
    else
        _typed_label->add_color_override("font_color", UiTheme::TEXT_ON_DARK);
    _typed_panel->set_visible(!_typed.empty());
}

// ---------------------------------------------------------------- session events

void GameScreen::_on_move_played(int32_t move, const std::string& san, int captured) {
    if (_look >= 0) {
        // Back to the game, shown as it was before this move, which then animates.
        _look = -1;
        _look_panel->hide();
        ChessGame before;
        before.reset(session.game.start_fen);
        // The session's list already holds the new move, so the replay stops one short: with 11
        // moves it plays 10.
        for (size_t i = 0; i + 1 < session.game.moves.size(); ++i) before.play(session.game.moves[i]);
        board.sync(before.pos);
    }
    // A hint was found for the position before this move, so the next request has to search again.
    _hint_move = 0;
    _hint_stage = 0;
    Os::announce(spoken_move(san));
    _deselect();
    if (!_typed.empty()) _clear_typed();  // a half-typed move was meant for the position before
    // Read before the animation starts, while the board still has the piece on its old square. For
    // a promotion this is the pawn.
    const int moving = board.piece_at(Chess::move_from(move));
    board.animations = _setting_on("animations");
    // The length of the animation is kept because the later steps are timed by it: the check
    // sound, the turn of the board, a queued move and the results.
    _last_anim = board.animate_move(move, captured, moving);
    board.set_last_move(move);

    // The first match decides: a pawn that takes and promotes sounds as a promotion, without the
    // capture's vibration.
    if (Chess::move_promo(move) != 0) {
        _play("promote");
    } else if (move & Chess::FLAG_CASTLE) {
        _play("castle");
    } else if (captured != 0) {
        _play("capture");
        _vibrate(25);
    } else {
        _play("move");
    }

    const bool over = session.game.is_over();
    if (session.game.pos.in_check() && !over) {
        _show_banner("Check");
        // The sound comes at 80% of the animation, as the piece is about to land: 0.30 s gives
        // 0.24 s. With animations off it still waits 0.05 s.
        _after(std::max(0.05, 0.8 * double(_last_anim)), [] {
            _play("check", 0.0f);
            _vibrate(40);
        });
    }

    // The move that ends the game leaves the saved game to the end of the game,
    // which records the statistics first and only then removes it: deleted here, a
    // kill before the statistics were written would lose the game from both.
    if (!over) SavedGame::save(session);

    // The board turns for the other player a quarter of a second after the piece has arrived, and
    // not at all once the game is over.
    if (session.mode == GameSession::MODE_LOCAL && _setting_on("auto_rotate_local") && !over)
        _after(double(_last_anim) + 0.25, [this] { _orient(true); });

    _refresh();
}

void GameScreen::_on_undone(int) {
    _cancel_premove();  // meant for a position that is gone
    if (_look >= 0) {
        _look = -1;
        _look_panel->hide();
    }
    // As after a move, the stored hint no longer fits the position.
    _hint_move = 0;
    _hint_stage = 0;
    _deselect();
    if (!_typed.empty()) _clear_typed();
    // Set at once without animation, whether or not the board showed a past position.
    board.sync(session.game.pos);
    board.set_last_move(session.game.last_move());
    // Saved again, as the saved game would otherwise still contain the moves taken back.
    SavedGame::save(session);
    if (session.mode == GameSession::MODE_LOCAL && _setting_on("auto_rotate_local")) _orient(true);
    _refresh();
}

// ---------------------------------------------------------------- feedback

void GameScreen::_show_banner(const std::string& text) {
    UiRoot* r = root();
    if (!banner || !r) return;
    banner->set_text(text);
    banner->modulate.a = 0.0f;
    // A new banner replaces one still fading: the old tween ends with its owner.
    _banner_life = std::make_unique<Lifetime>();
    Label* b = banner;
    // Fades in for 0.15 s, stays for 0.9 s and fades out for 0.4 s, 1.45 s in all. The tween
    // belongs to _banner_life, so replacing that object is what stops an earlier one from writing
    // the same alpha.
    r->tweens()
        .create(*_banner_life)
        .value<float>(&b->modulate.a, 0.0f, 1.0f, 0.15)
        .interval(0.9)
        .value<float>(&b->modulate.a, 1.0f, 0.0f, 0.4);
}

void GameScreen::_play(const char* sound, float pitch_jitter) {
    // Without an app or its audio the sound is left out, so callers needn't check.
    if (App* app = App::get(); app && app->audio) app->audio->play(sound, pitch_jitter);
}

void GameScreen::_vibrate(int ms) {
    if (App* app = App::get()) app->vibrate(ms);
}

// No app, an unknown key and a value that isn't a boolean all count as off.
bool GameScreen::_setting_on(const char* key) {
    App* app = App::get();
    if (!app) return false;
    const Dict v = app->setting(key);
    return v.is_boolean() && v.get<bool>();
}

// Runs a step later on the screen's behalf. Without a UI root nothing is scheduled, the step is
// dropped and the id is 0.
TimerId GameScreen::_after(double seconds, std::function<void()> fn) {
    UiRoot* r = root();
    if (!r) return 0;
    // Owned by the screen: a step that comes due after the screen has gone does nothing.
    return r->timers().after(seconds, lifetime(), [this, fn = std::move(fn)] {
        // A screen that still exists but is hidden skips the step too, so no sound, banner or
        // dialog comes up behind another screen.
        if (is_visible_in_tree()) fn();
    });
}

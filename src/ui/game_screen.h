// The screen shown while a game is played: the two player strips, the move list
// and the action row around the 3D board. It turns taps, drags and typed moves
// into moves for the game session, asks which piece a pawn promotes to, and
// answers the session's events with move animation, sounds, vibration, banners,
// saving and, for two players, turning the board. Its game menu and results
// dialog live in game_menu.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/dict.h"
#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/window/events.h"
#include "ui/screen.h"

class BoardView;
class ChessPosition;
class Dialog;
class GameSession;
class MoveList;
class PlayerStrip;

class GameScreen : public Screen {
public:
    static constexpr float STRIP_H = 96.0f;    // height of a player strip
    static constexpr float ACTIONS_H = 96.0f;  // height of the action row
    static constexpr float GAP = 10.0f;        // space between blocks
    // The typed-move line: longest text it takes, and how long a refused text stays.
    static constexpr size_t TYPED_MAX = 12;
    static constexpr double TYPED_ERROR_SECONDS = 2.0;

    GameScreen(Navigator& nav, GameSession& session, BoardView& board);
    ~GameScreen() override;

    void build() override;
    void resized(Vec2 visible_size) override;
    void leaving() override;
    // Opens the game menu, unless the menu or the results dialog is open (false).
    // A line being typed is cleared first, without opening the menu.
    bool go_back() override;
    // Follows the session's pause (set from outside, by focus loss too) on the strips.
    void process(double delta) override;
    // Left and Right step back and forward through the moves (the board shows that
    // position, marked as a look back), Home to the start, End back to the game.
    bool on_key(const InputEvent& event) override;
    // Plies shown while looking back, -1 when the board shows the game.
    int look_back() const { return _look; }
    PanelContainer* look_panel() const { return _look_panel; }
    // A move's SAN in words, for a screen reader: "Knight takes e5, check".
    static std::string spoken_move(const std::string& san);

    // "Victory", "Defeat", "White Wins", "Black Wins" or "Draw" by the summary's outcome.
    static std::string result_title(const Dict& summary);
    // The results dialog's text for a reason key (resignation excepted).
    static std::string reason_text(const std::string& reason);
    // The legal move of `position` that a typed text names (SAN or UCI, forgiving
    // the letter case of pieces, castling and promotions), or 0.
    static int32_t parse_typed_move(const ChessPosition& position, const std::string& text);
    // Why a typed text names no legal move of `position`, in the player's words
    // ("No knight can reach f5", "Ambiguous: Nbd2 or Nfd2"); "" when it names one.
    static std::string typed_move_refusal(const ChessPosition& position, const std::string& text);

    GameSession& session;
    BoardView& board;

    // ---- Widgets ----
    PlayerStrip* top_strip = nullptr;
    PlayerStrip* bottom_strip = nullptr;
    PanelContainer* history_panel = nullptr;
    MoveList* history = nullptr;
    bool history_open = false;
    HBoxContainer* actions = nullptr;
    Button* menu_button = nullptr;
    Button* undo_button = nullptr;
    Button* moves_button = nullptr;
    Label* banner = nullptr;

    // ---- Selection ----
    int selected = -1;
    const std::vector<int32_t>& targets() const { return _targets; }

    // ---- State the tests and the page look at ----
    bool landscape() const { return _landscape; }
    Rect2 board_rect() const { return _board_rect; }
    Dialog* menu_dialog() const { return _menu_dialog.get(); }
    Dialog* result_dialog() const { return _result_dialog.get(); }
    Dialog* promo_dialog() const { return _promo_dialog.get(); }
    float last_anim() const { return _last_anim; }
    // The typed-move line: the text being typed, and whether it shows a refused text.
    const std::string& typed_text() const { return _typed; }
    bool typed_error() const { return _typed_error; }
    PanelContainer* typed_panel() const { return _typed_panel; }
    Label* typed_label() const { return _typed_label; }
    // Open only on a local human's turn with no dialog of this screen open.
    bool can_input() const { return _can_input(); }
    // A move made while the computer thinks, queued for the turn: its squares
    // ({-1, -1} for none) and, when it was typed, its text.
    bool has_premove() const { return _premove.queued; }
    std::pair<int, int> premove_squares() const { return {_premove.from, _premove.to}; }
    const std::string& premove_text() const { return _premove.typed; }

private:
    // ---- Building and layout ----
    void _layout();
    void _toggle_moves();
    int _bottom_color() const;
    void _setup_players();
    void _name_strip(PlayerStrip* strip);
    void _orient(bool animate);
    void _refresh();

    // ---- Board input ----
    bool _can_input() const;
    bool _can_type() const;
    void _on_square(int sq);
    void _on_drag(int from, int to);
    void _select(int sq);
    void _deselect();
    void _try_move(const std::vector<int32_t>& cands);
    void _ask_promotion(const std::vector<int32_t>& cands);
    void _undo();

    // ---- Moves ahead (while the computer thinks) ----
    bool _can_premove() const;
    bool _dialog_open() const;
    void _on_premove_square(int sq);
    void _queue_premove(int from, int to, const std::string& typed);
    void _cancel_premove();
    void _play_premove();
    // The position as it would be on the player's turn if the computer passed: where
    // a piece could go, as far as can be known now.
    ChessPosition _ahead_position() const;

    // ---- Typed moves ----
    void _on_key(const InputEvent& event);
    void _submit_typed();
    void _clear_typed();
    void _show_typed();

    // ---- Session events ----
    void _on_move_played(int32_t move, const std::string& san, int captured);
    void _on_undone(int plies);
    void _on_game_ended(const Dict& summary);

    // ---- Feedback ----
    void _show_banner(const std::string& text);
    static void _play(const char* sound, float pitch_jitter = 0.04f);
    static void _vibrate(int ms);
    static bool _setting_on(const char* key);
    TimerId _after(double seconds, std::function<void()> fn);

    // ---- Game menu and results (game_menu.cpp) ----
    void _open_menu();
    void _show_results(const Dict& summary);
    void _confirm_resign();
    void _copy_pgn();
    // Opens the review of the archived game `id`.
    void _review(const std::string& id);
    // The hint (against the computer, on the person's turn): the first call marks the
    // piece to move, the next its move; the game then counts as assisted.
public:
    void hint();
    int32_t hint_move() const { return _hint_move; }
    int hint_stage() const { return _hint_stage; }

private:
    int32_t _hint_move = 0;
    int _hint_stage = 0;
    // White's and Black's names as the PGN and the archive give them.
    std::pair<std::string, std::string> _player_names() const;
    // The last finished game could not be written to the archive.
    bool _archive_failed = false;
    void _play_again();
    void _turn_board();

    std::vector<int32_t> _targets;
    bool _landscape = false;
    Rect2 _board_rect;
    Guarded<Dialog> _result_dialog, _menu_dialog, _promo_dialog;
    float _last_anim = 0.0f;
    std::unique_ptr<Lifetime> _banner_life;  // replaced per banner: a new one ends the old fade

    struct Premove {
        bool queued = false;
        int from = -1, to = -1;  // -1: not known yet (a typed move that can't be read now)
        std::string typed;       // a typed move is read again in the position it meets
    };
    Premove _premove;

    std::string _typed;
    bool _typed_error = false;
    uint64_t _typed_gen = 0;
    PanelContainer* _typed_panel = nullptr;
    Label* _typed_label = nullptr;

    Connections _board_links;
    bool _shown_paused = false;
    int _look = -1;
    PanelContainer* _look_panel = nullptr;
    Label* _look_label = nullptr;
    void _show_look(int plies);
};

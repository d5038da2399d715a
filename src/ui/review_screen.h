// The review of an archived game: the game on the 3D board stepped move by move
// (buttons, arrow keys, a swipe over the board, a tap on a move or on the graph),
// each move's mark in the list, the evaluation graph, the shown move's evaluation
// before and after with its label and the best move marked on the board, and each
// side's accuracy and counts. The analysis runs in time slices across frames while
// the screen is shown and is stored with the game once complete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/window/events.h"
#include "review/game_analyser.h"
#include "ui/screen.h"

class BoardView;
class Button;
class ColorRect;
class EvalGraph;
class HBoxContainer;
class Label;
class MoveList;
class PanelContainer;

class ReviewScreen : public Screen {
public:
    // Search time per frame while analysing: well inside a 60 Hz frame.
    static constexpr int64_t SLICE_USEC = 5000;
    static constexpr float GAP = 12.0f;
    static constexpr float BUTTON_H = 84.0f;
    static constexpr float GRAPH_H = 130.0f;
    // Room for two lines on the move (or the retry) and the two sides' lines.
    static constexpr float INFO_H = 156.0f;
    // A horizontal drag this long over the board steps one move.
    static constexpr float SWIPE_MIN = 60.0f;

    // The archived game the next review shows (by its id); set before showing it.
    static void open_next(std::string game_id);
    static const std::string& next_game_id();

    explicit ReviewScreen(Navigator& nav, BoardView& board);
    ~ReviewScreen() override;

    void build() override;
    void resized(Vec2 visible_size) override;
    void leaving() override;
    void process(double delta) override;
    // While the analysis or a retried move's judgement runs.
    bool working() const override { return (_game && !_analyser.done()) || _judging; }
    // Back to the Games list.
    bool go_back() override;
    bool on_key(const InputEvent& e) override;

    // ---- Stepping ----
    // Shows the position after `ply` moves (0: the start), held within the game.
    void show_ply(int ply);
    int ply() const { return _ply; }
    void first() { show_ply(0); }
    void back() { show_ply(_ply - 1); }
    void forward() { show_ply(_ply + 1); }
    void last() { show_ply(_plies()); }

    // ---- State (tests and the tour) ----
    bool has_game() const { return _game.has_value(); }
    const GameAnalyser& analyser() const { return _analyser; }
    // The game with every known evaluation, glyph and both accuracies.
    std::string annotated_pgn() const;
    // "Analysing… 40%" while the analysis runs, "" once it is complete.
    std::string progress_text() const;
    // The line on the shown move ("12. Nf3 · Mistake · +0.4 → -1.2 · Best: Qd2").
    std::string move_text() const;
    // The two sides' lines: accuracy and counts.
    std::string accuracy_text() const;
    EvalGraph* graph() const { return _graph; }

    // ---- Retrying the mistakes ----
    // The plies of the mistakes and blunders to retry: the person's side against
    // the computer, both sides of a two-player game. Known once analysed.
    std::vector<int> retry_plies() const;
    // Starts (or goes on to the next mistake, or ends) the retry: the position
    // before the mistake, waiting for a move on the board.
    void retry_next();
    bool retrying() const { return _retry_at >= 0; }
    // Tries `m` as the better move of the mistake shown; judged over the next frames.
    void try_move(int32_t m);
    // "Find a better move", "Try again", "Well found", ... for the mistake shown.
    const std::string& retry_text() const { return _retry_text; }
    int tries() const { return _tries; }
    // Whether the mistake shown is settled (found, or the best move shown).
    bool retry_settled() const { return _settled; }
    MoveList* move_list() const { return _moves; }

private:
    int _plies() const { return _game ? static_cast<int>(_game->moves.size()) : 0; }
    void _layout();
    void _refresh_analysis();
    void _refresh_ply();
    void _store_analysis();
    void _on_retry_square(int sq);
    void _judge_retry(double chances_after);
    void _show_retry_text();

    BoardView& _board;
    std::string _id;
    std::optional<ChessGame> _game;
    Dict _entry;
    GameAnalyser _analyser;
    int _known = -1;
    int _revision = -1;
    int _ply = 0;
    bool _stored = false;
    bool _landscape = false;

    Label* _title = nullptr;
    Label* _progress = nullptr;
    ColorRect* _progress_fill = nullptr;
    ColorRect* _progress_track = nullptr;
    EvalGraph* _graph = nullptr;
    PanelContainer* _info_panel = nullptr;
    Label* _info = nullptr;
    Label* _accuracy = nullptr;
    HBoxContainer* _nav = nullptr;
    MoveList* _moves = nullptr;
    PanelContainer* _moves_panel = nullptr;
    HBoxContainer* _actions = nullptr;
    Control* _swipe = nullptr;
    Button* _retry_button = nullptr;
    int _retry_at = -1;  // index into retry_plies(), -1 while not retrying
    int _tries = 0;
    bool _settled = false;
    bool _judging = false;
    int _retry_from = -1;  // the square selected on the board
    std::string _retry_text;
    ChessSearch _retry_search;
    ChessPosition _retry_pos;
    Connections _retry_links;
    float _swipe_from = 0.0f;
    bool _swiping = false;
};

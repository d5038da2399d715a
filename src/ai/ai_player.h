// The computer player. Per turn it draws a noise seed, then decides its move one of
// two ways, stepped in time slices by its owner:
//  - the plain search of the game's position (the strong levels, the engine);
//  - the human-like model (the weaker levels): every legal move is scored by a short
//    search of the position it leads to, a target loss is drawn for this move from
//    the level's distribution (larger in complex positions and under threats, small
//    in a simple recapture), and the move whose loss comes nearest the target without
//    passing it is played. A style drawn once per game shifts how each kind of move
//    is judged, so the same kinds of mistakes recur through a game.
// Its time budget counts only the time spent inside step(), so neither the frame rate
// nor a pause between slices changes how much it searches; with cpu_time, only the
// processor time its thread got there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/search.h"
#include "common/dict.h"
#include "common/rng.h"
#include "core/game.h"

// The human-like model's settings, read from a level map (absent keys: defaults).
struct HumanModel {
    // Mean of the ordinary target loss in centipawns; 0 turns the model off.
    double loss_mean = 0.0;
    // Chance per move of a real mistake (scaled by the position's complexity), and
    // the range its target loss is drawn from.
    double mistake_chance = 0.0;
    int mistake_min = 150, mistake_max = 400;
    // Plies searched below each candidate move.
    int scan_depth = 1;
    // Always plays a mate in one, and a sound recapture of the piece just taken.
    bool sees_tactics = true;
    // How far (centipawns) the game's style may shift one kind of move.
    double style = 0.0;

    bool enabled() const { return loss_mean > 0.0 || mistake_chance > 0.0; }
    static HumanModel from(const Dict& cfg);
};

// The reply time a player would take, in milliseconds of running game time.
struct ThinkTime {
    int min_ms = 0, max_ms = 0;
    // Quick replies: the only legal move, an obvious recapture.
    static constexpr int ONLY_MOVE_MIN_MS = 400, ONLY_MOVE_MAX_MS = 700;
    static constexpr int RECAPTURE_MIN_MS = 500, RECAPTURE_MAX_MS = 1000;

    // "think_ms": [min, max]; {0, 0} when absent or malformed.
    static ThinkTime from(const Dict& cfg);
    // The time for one move: `complexity` as ChessAI measures it (0.5 .. 3), `quick`
    // for an only move or obvious recapture, `opening` for the first moves, `u` a
    // uniform draw in [0, 1). Within min_ms .. max_ms (the quick ranges for quick
    // moves, never above max_ms); 0 when the level sets none.
    int reply_ms(double complexity, bool quick, bool only_move, bool opening, double u) const;
};

// How far a clock's target stretches with the course of the search, fed with each
// completed iteration of one turn. A best move that keeps changing, or a score that
// falls below the iterations before, asks for more time; a best move that has held
// for a few iterations, the plain share. Nothing is judged before an iteration of
// MIN_DEPTH completes (the shallow ones still count towards the move's stability).
struct ClockPace {
    static constexpr int MIN_DEPTH = 4;
    static constexpr double MIN_SCALE = 1.0, MAX_SCALE = 2.0;

    void reset() { *this = ClockPace(); }
    // One completed iteration: its depth, best move and score (for the side to move).
    void completed(int depth, int32_t best_move, int score);
    // The factor on the target's soft share, within MIN_SCALE .. MAX_SCALE; 1 until
    // an iteration of MIN_DEPTH has completed.
    double scale() const;

    int32_t move = 0;
    int stable = 0;       // iterations since the best move last changed
    int scores[3] = {};   // the last iterations' scores, the latest first
    int seen = 0;         // iterations completed (scores known), up to 3
    bool judged = false;  // an iteration of MIN_DEPTH or more has completed
};

class ChessAI {
public:
    // A seed of 0 or more makes the player's random draws repeatable; any other
    // value seeds them unpredictably.
    explicit ChessAI(const std::string& level_id = "medium", int64_t seed = -1);

    // ---- Level ----
    // Takes the level's map from Difficulty and configures the search with it (and
    // its node limit with the level's "nodes", 0 or absent for none).
    void set_level(const std::string& level_id);
    // Plays with an explicit level map (the engine front end's full strength).
    void set_config(const Dict& cfg);
    // Empties the search's tables and draws a new style for the game.
    void new_game();

    // ---- One turn ----
    // Starts deciding the move for the side to move in `game`. The search time
    // budget is the search's time_ms as configured at this call.
    void begin(const ChessGame& game);
    // Thinks for about `slice_usec` microseconds; true once the move is decided (or
    // no turn is under way); chosen_move then holds it.
    bool step(int64_t slice_usec = 8000);
    // Ends the thinking now with the best move found so far (the wall-clock cap of
    // the owner); no effect when no turn is under way.
    void finish_now();
    // Abandons the turn: chosen_move becomes 0 and thinking false.
    void cancel();
    // begin, then step in one-second slices until decided; returns chosen_move.
    int32_t choose(const ChessGame& game);

    // ---- State ----
    std::string level = "medium";
    Dict config = Dict::object();
    HumanModel model;
    ThinkTime think;
    ChessSearch search;
    Rng rng;
    int32_t chosen_move = 0;
    bool thinking = false;
    // Count the budget in the thread's processor time (the game, where other work
    // shares the device) rather than wall time inside step() (the engine, whose
    // budget is a share of a clock).
    bool cpu_time = false;
    // A clock's hard limit for the plain search, in milliseconds (0: none). With it
    // the budget is a target: no iteration begins once SOFT_SHARE of it is spent,
    // and the search ends wherever it stands at the limit, the first iteration
    // included. The soft share is scaled by `pace` (see ClockPace). Without the
    // limit an iteration begins only before half the budget and the first may run
    // past it (see step). Read at begin.
    int64_t time_limit_ms = 0;
    static constexpr double SOFT_SHARE = 0.6;
    // The plain search's course this turn, when a clock limits it.
    ClockPace pace;

    // ---- This turn (valid once decided) ----
    struct Candidate {
        int32_t move = 0;
        int score = 0;      // for the side to move, from the candidate's short search
        double bias = 0.0;  // how much better than its score the game's style judges it
    };
    // The human-like model's scored moves, best first (empty for the plain search).
    std::vector<Candidate> candidates;
    int target_loss = 0;
    // How hard the position looks: about 1 normally, 0.5 simple, up to 3.
    double complexity = 1.0;
    // The move played was forced (only legal move) or recaptures the piece just taken.
    bool quick = false;
    // The reply time the think-time model drew for the move (0 when none).
    int reply_ms = 0;
    // Search time spent and nodes searched this turn, over every search it ran.
    int64_t search_usec = 0;
    int64_t nodes = 0;

    // The turn's search time budget in milliseconds (the search's time_ms at begin).
    int64_t budget_ms() const { return _budget_usec / 1000; }

    // Complexity of `pos` for its side to move (legal moves, check, threatened
    // pieces, captures on offer, material left), within 0.5 .. 3.
    static double complexity_of(ChessPosition& pos);

private:
    enum class Phase { IDLE, PLAIN, SCAN };
    void _decide_plain();
    void _start_candidate();
    bool _scan_step(int64_t slice_end);
    void _choose_from_candidates();
    void _finish(int32_t move);
    void _restore();
    void _draw_style();
    bool _over_budget() const;

    Phase _phase = Phase::IDLE;
    // The owner's per-iteration hook, held back while the candidates' searches run
    // (their lines belong to other positions).
    std::function<void(ChessSearch&)> _hook;
    int64_t _budget_usec = 0;
    int _configured_depth = 4;
    int _configured_time = 1000;
    int64_t _configured_nodes = 0;
    int64_t _limit_usec = 0;
    int _seen_depth = 0;  // the plain search's depth at the last check
    ChessPosition _root;
    std::vector<int64_t> _keys;   // repetition keys before the root
    std::vector<int32_t> _legal;  // the root's legal moves, in scan order
    size_t _next = 0;             // the candidate being scored
    int _forced_plies = 0;        // replies made because they were forced
    int _sign = 1;                // the scored position's side relative to the root's
    bool _scan_running = false;
    int32_t _recapture_square = -1;
    bool _styled = false;
    // Per game: the weight of each kind of move (capture, check, pawn push, retreat,
    // queen move, king move) in the style.
    std::array<double, 6> _style_weights{};
};

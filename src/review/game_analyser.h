// Analyses a finished game position by position with the computer's search at full
// strength, a fixed number of nodes per position, advanced in short time slices so
// that it can run across the frames of a screen (or to the end, for the command line).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/search.h"
#include "core/game.h"
#include "review/game_analysis.h"

class GameAnalyser {
public:
    // Nodes per position by default: a forty-move game in about 14 s of one core
    // (bench/review_bench), under the 20 s a review may take; more nodes agree
    // better with far deeper searches but keep the player waiting longer.
    static constexpr int64_t DEFAULT_NODES = 200000;

    explicit GameAnalyser(int64_t nodes_per_position = DEFAULT_NODES);

    // ---- Use ----
    // Begins analysing `game` (a copy is kept). Positions already known in `resume`
    // (an earlier, possibly partial analysis of the same game) are kept.
    void start(const ChessGame& game, const std::optional<GameAnalysis>& resume = std::nullopt);
    // Runs for about `slice_usec` microseconds; true once every position is known
    // (or nothing was started).
    bool step(int64_t slice_usec);
    // Steps until finished.
    void run_blocking();
    // Abandons the work; what is known stays readable.
    void cancel();

    // ---- State ----
    bool done() const { return _next < 0; }
    // Share of positions known, 0 .. 1.
    double progress() const;
    // Judged afresh after every position.
    const GameAnalysis& analysis() const { return _analysis; }
    const ChessGame& game() const { return _game; }
    int64_t nodes_per_position() const { return _nodes; }

    // ---- The same judgement elsewhere (retrying a mistake) ----
    // The analysis settings on another search object, stopping at `nodes`.
    static void configure_search(ChessSearch& search, int64_t nodes);
    // A finished search's result as an evaluation from White's side; `side` is the
    // colour to move in the searched position.
    static PositionEval eval_of(const ChessSearch& search, int side);

private:
    // Moves `_pos` to position `index` of the game (forward only from the start).
    void _seek(int index);
    // Finds the next unknown position from `from`, or -1, and starts its search.
    void _begin(int from);
    // Evaluations that can be set without a search: game over there, or one legal
    // move (its value then comes from the next position).
    bool _settle_without_search(int index);
    void _store_search_result();
    void _fill_forced(int index);
    // The repetition keys the search is given for position `index`.
    std::vector<int64_t> _history_before(int index) const;

    int64_t _nodes;
    ChessSearch _search;
    ChessGame _game;
    GameAnalysis _analysis;
    ChessPosition _pos;
    int _pos_index = 0;
    int _next = -1;
    bool _searching = false;
};

// Analyses a finished game position by position with the computer's search at full
// strength, advanced in short time slices so that it can run across the frames of a
// screen (or to the end, for the command line).
//
// Two passes, both back to front with one search whose table is kept throughout, so
// that what the game went on to show (a refutation played later) is in the table
// when the positions before it are searched. The first searches every position with
// a fixed number of nodes; a position is worth at least what the move played from it
// leads to, for its mover, so a strong reply found only in the next position counts
// against the move before it. The second goes over the moves where a mark is possible
// (a drop near the inaccuracy threshold or above, or a large swing) and searches, with
// several times the nodes, the position after the move, then the one before it, then
// the position the best move leads to: the table then holds the deeper result of the
// position after the move when the one before it is searched, so the played move is
// scored there by the same search as its "after", and the best move's own search
// gives it the depth the played move had. A position searched again is also the
// "after" of the move before it, which is then looked at in turn.
//
// Scores are turned into the win model's centipawns (WinModel::from_search_cp), and
// taken toward 0 where the material seldom wins (drawish_divisor).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/search.h"
#include "core/game.h"
#include "review/game_analysis.h"

class GameAnalyser {
public:
    // Nodes per position in the first pass by default, and the second pass's:
    // DEEP_FACTOR times as many. Chosen for a forty-move game within the 20 s of one
    // core a review may take (bench/review_bench: about 18 s here); more nodes agree
    // better with far deeper searches (against Stockfish at depth 14, Stockfish's
    // blunders marked over two sets of games, 231 blunders: 81.8% at 150k, 84.0% at
    // 300k, 85.3% at 450k, each give or take three) but keep the player waiting
    // longer (6, 12 and 18 s).
    static constexpr int64_t DEFAULT_NODES = 450000;
    static constexpr int64_t DEEP_FACTOR = 3;
    // A move whose drop in the first pass reaches this (the inaccuracy threshold; a
    // smaller drop seldom grows into a mistake on a deeper look), or whose chances
    // swing by SELECT_SWING either way, gets the second pass.
    static constexpr double SELECT_DROP = 0.1;
    static constexpr double SELECT_SWING = 0.2;
    // The way evaluations are made, kept with a stored analysis: 2 since the first
    // pass runs back to front and scores are in the win model's centipawns, 3 since
    // drawish material is scored nearer 0.
    static constexpr int VERSION = 3;

    // `deep_nodes` 0: DEEP_FACTOR x `nodes_per_position`. `select_drop` 0 or less
    // gives every move the second pass.
    explicit GameAnalyser(int64_t nodes_per_position = DEFAULT_NODES, int64_t deep_nodes = 0,
                          double select_drop = SELECT_DROP);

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
    // Share of the work done, 0 .. 1: the first pass, then the second.
    double progress() const;
    // Grows whenever the analysis changes (a screen redraws its graph and marks).
    int revision() const { return _revision; }
    // Judged afresh after every position.
    const GameAnalysis& analysis() const { return _analysis; }
    const ChessGame& game() const { return _game; }
    int64_t nodes_per_position() const { return _nodes; }
    int64_t deep_nodes() const { return _deep_nodes; }

    // ---- The same judgement elsewhere (retrying a mistake) ----
    // The analysis settings on another search object, stopping at `nodes`.
    static void configure_search(ChessSearch& search, int64_t nodes);
    // A finished search's result as an evaluation from White's side; `side` is the
    // colour to move in the searched position. Centipawns are divided by
    // drawish_divisor() of the searched position.
    static PositionEval eval_of(const ChessSearch& search, int side);
    // How far a score in `pos` is taken toward 0 for material that seldom wins
    // whatever the count says (our evaluation scores such endings by the count):
    // 4 without pawns where the side ahead leads by a minor piece or less (rook
    // against a minor, rook and minor against rook) or has two knights against a bare
    // king; 2 with a single pawn and the same pieces on both sides (rook and pawn
    // against rook); 1 otherwise, and for the bishop pair against a knight.
    static int drawish_divisor(const ChessPosition& pos);

private:
    // Moves `_pos` to position `index` of the game.
    void _seek(int index);
    // First pass: finds the next unknown position from `from` and starts its search;
    // once there is none, the second pass begins.
    void _begin(int from);
    // Second pass: from move `_move` down, the next position to search again, or the
    // end of the analysis.
    void _begin_deep();
    // Raises position `index`'s value for its mover to the played move's (the next
    // position's), where that is higher.
    void _bound_by_played(int index);
    // Whether move `i`'s first judgement leaves a mark possible.
    bool _needs_deep(int i) const;
    // The value of a position from the next one's, reached by `move` of `mover`.
    static PositionEval _before_move(const PositionEval& next, int mover, int32_t move);
    // Starts the search of position `index` at `nodes`.
    void _search_position(int index, int64_t nodes);
    // Evaluations that can be set without a search: game over there, or one legal
    // move (its value then comes from the next position).
    bool _settle_without_search(int index);
    void _store_search_result();
    // Positions with one legal move before `index` take the next position's value.
    // With `again`, known ones are valued afresh too (the next one was searched again).
    void _fill_forced(int index, bool again = false);
    // The repetition keys the search is given for position `index`.
    std::vector<int64_t> _history_before(int index) const;

    int64_t _nodes;
    int64_t _deep_nodes;
    double _select_drop;
    ChessSearch _search;
    ChessGame _game;
    GameAnalysis _analysis;
    ChessPosition _pos;
    int _pos_index = 0;
    // The position being searched (or next to look at), -1 once done.
    int _next = -1;
    bool _searching = false;
    std::vector<bool> _forced;
    bool _deep = false;
    // Second pass: the move being looked at, back to front.
    int _move = -1;
    // Whether the move `_move` was chosen, its "before" searched again, and the
    // running search is the one of the best move's position.
    bool _selected = false;
    bool _before_searched = false;
    bool _verifying = false;
    int _revision = 0;
};

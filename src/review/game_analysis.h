// The results of analysing one game: the evaluation and best move of every position
// reached, and what follows from them for every move (winning chances before and
// after, label, accuracy) and for each side. Also the compact stored form kept with
// an archived game, and the evaluation comments of annotated PGN.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/dict.h"
#include "core/game.h"
#include "review/win_model.h"

// One position's evaluation, from White's point of view.
struct PositionEval {
    bool known = false;
    // A forced mate: `mate_in` moves of the mating side (0: the side to move is
    // checkmated); `cp` is then +-WinModel::CP_CAP with the mating side's sign.
    bool is_mate = false;
    int mate_in = 0;
    int cp = 0;
    // The search's best move in the position (0: none, the game is over there).
    int32_t best_move = 0;

    static PositionEval centipawns(int white_cp, int32_t best = 0);
    // `white_mates`: whether White is the mating side.
    static PositionEval mate(bool white_mates, int moves, int32_t best = 0);

    // White's winning chances (-1 .. 1) and win percentage (0 .. 100).
    double chances() const { return WinModel::chances(cp, is_mate ? cp : 0); }
    double win_percent() const { return WinModel::win_percent(cp, is_mate ? cp : 0); }
    // "0.35", "-1.20", "#3", "#-2" (and "#0" / "#-0" for a position already mated,
    // by White / Black): the form of a PGN evaluation comment.
    std::string pgn_text() const;
    // The same text read back; an unknown evaluation for anything else.
    static PositionEval from_pgn_text(std::string_view text);
};

// One move of the game, judged from the evaluations before and after it.
struct MoveReview {
    bool known = false;
    int mover = 0;
    // The mover's winning chances (-1 .. 1) with the best move and after the move
    // played, and the drop between them (never negative).
    double chances_before = 0, chances_after = 0, drop = 0;
    WinModel::Label label = WinModel::GOOD;
    double accuracy = 100;
    int32_t best_move = 0;
};

// A side's figures over the game.
struct SideSummary {
    double accuracy = -1;         // -1 while no move of the side is known
    std::array<int, 4> counts{};  // by WinModel::Label
};

class GameAnalysis {
public:
    // Evaluations of the positions 0 .. plies (the start first), and the moves'
    // judgements 0 .. plies - 1; both sized by reset().
    std::vector<PositionEval> positions;
    std::vector<MoveReview> moves;
    std::array<SideSummary, 2> sides{};
    // The colour that made the first move.
    int first_mover = 0;
    // Nodes searched per position in the first pass, and in the deeper second pass
    // where a mark is possible (kept with the stored form, so a different budget can
    // tell an analysis apart).
    int64_t nodes_per_position = 0;
    int64_t deep_nodes = 0;
    // How the evaluations were made (GameAnalyser::VERSION); an analysis stored
    // without one reads as 1. One made another way is not resumed but made afresh.
    int version = 1;
    // Per position: whether the deeper pass has settled it (searched again, or found
    // not to need it). Sized with `positions`.
    std::vector<bool> refined;

    // ---- Set-up ----
    // Empty evaluations for a game of `plies` moves.
    void reset(int plies, int first_mover_color);
    // Recomputes moves and sides from the known positions; `played` are the game's
    // moves (a move equal to the best one is never marked).
    void judge(const std::vector<int32_t>& played);

    // ---- Queries ----
    int known_positions() const;
    bool complete() const;
    // White's win percentage per known position (unknown ones repeat the previous).
    std::vector<double> white_win_percent() const;

    // ---- Stored form ----
    // {"version", "nodes", "deep", "evals" (one token per position: PGN evaluation text or
    // "?"), "best" (one UCI move per position or "-"), "refined" (one '0' or '1' per
    // position)}. Without "deep" and "refined" (an analysis of one pass) every
    // position reads as not refined.
    Dict to_dict() const;
    // The analysis of `game` stored as `map`, judged again; none when the map does
    // not fit the game (another length, unreadable tokens, best moves not legal).
    static std::optional<GameAnalysis> from_dict(const Dict& map, const ChessGame& game);

    // ---- Annotated PGN ----
    // The game's PGN with an evaluation comment after every known move, the label's
    // glyph on marked moves and the two accuracy tags (beside `headers`).
    std::string annotated_pgn(const ChessGame& game, const Dict& headers = Dict::object()) const;
};

// How an evaluation turns into winning chances, a move's label and accuracy, and a
// side's accuracy over a whole game. Pure arithmetic on numbers the search gives;
// the search itself and the game record live elsewhere (game_analyser.h).
#pragma once

#include <vector>

// Static members only.
//
// The constants are those of the public win-probability model that online chess
// sites publish with their game reviews (a logistic curve fitted to the results of
// rated games against engine evaluations, and an exponential fit of accuracy to
// the loss of win percentage). Every other file reads them from here.
class WinModel {
public:
    // ---- Constants ----
    // winning chances = 2 / (1 + exp(-CHANCES_SLOPE * cp)) - 1, cp within +-CP_CAP.
    static constexpr double CHANCES_SLOPE = 0.00368208;
    // A mate counts as this many centipawns, and no score counts for more.
    static constexpr int CP_CAP = 1000;
    // The search's scores in the centipawns the constants were fitted on (a far
    // stronger engine's): SEARCH_CP_LIMIT * tanh(SEARCH_CP_SCALE * cp / SEARCH_CP_LIMIT).
    // Near equality that engine scores about 1.4 times what ours does; for large
    // advantages, where ours runs on higher, its scores level off. Fitted against
    // Stockfish at depth 14 over the 5,000 positions of 64 games (tools/review_agreement
    // prints the factor still missing, cp_scale_fit).
    static constexpr double SEARCH_CP_SCALE = 1.4;
    static constexpr double SEARCH_CP_LIMIT = 800;
    // accuracy = ACCURACY_SCALE * exp(-ACCURACY_DECAY * drop) + ACCURACY_OFFSET +
    // ACCURACY_BONUS, within 0 .. 100, drop in win-percentage points.
    static constexpr double ACCURACY_SCALE = 103.1668100711649;
    static constexpr double ACCURACY_DECAY = 0.04354415386753951;
    static constexpr double ACCURACY_OFFSET = -3.166924740191411;
    static constexpr double ACCURACY_BONUS = 1.0;
    // A drop in the mover's winning chances of at least these marks the move.
    static constexpr double INACCURACY_DROP = 0.1;
    static constexpr double MISTAKE_DROP = 0.2;
    static constexpr double BLUNDER_DROP = 0.3;
    // A move this close to the best one's winning chances counts as finding it
    // (retrying a mistake).
    static constexpr double RETRY_TOLERANCE = 0.04;
    // A hint is a move this close to the best one's winning chances.
    static constexpr double HINT_TOLERANCE = 0.1;
    // Game accuracy: windows of clamp(plies / WINDOW_DIVISOR, WINDOW_MIN, WINDOW_MAX)
    // win percentages, weighted by their standard deviation within WEIGHT_MIN .. WEIGHT_MAX.
    static constexpr int WINDOW_DIVISOR = 10;
    static constexpr int WINDOW_MIN = 2;
    static constexpr int WINDOW_MAX = 8;
    static constexpr double WEIGHT_MIN = 0.5;
    static constexpr double WEIGHT_MAX = 12.0;

    // ---- Labels ----
    enum Label { GOOD = 0, INACCURACY = 1, MISTAKE = 2, BLUNDER = 3 };
    // "inaccuracy", "mistake", "blunder"; "" for GOOD.
    static const char* label_key(Label label);
    // The PGN annotation glyph of a label: 6, 2, 4; 0 for GOOD.
    static int label_nag(Label label);

    // ---- Conversions ----
    // A search score (not a mate) in the model's centipawns, as above.
    static int from_search_cp(int search_cp);
    // Centipawns within +-CP_CAP; a mate (`mate` != 0, its sign the mating side's
    // from the same point of view) counts as +-CP_CAP.
    static int capped_cp(int cp, int mate = 0);
    // -1 .. 1 from the point of view the centipawns are given in.
    static double chances(int cp, int mate = 0);
    // 0 .. 100: 50 + 50 * chances.
    static double win_percent(int cp, int mate = 0);

    // ---- One move ----
    // The label of a drop (in winning chances, -1 .. 1 scale) of the mover's chances.
    static Label label_for_drop(double chances_drop);
    // The accuracy of a move that took the mover's win percentage from `before` to
    // `after`; a gain counts as no loss.
    static double move_accuracy(double win_percent_before, double win_percent_after);

    // ---- A whole game ----
    // `white_win_percent` holds White's win percentage in every position of the
    // game, the start first (plies + 1 values); `first_mover` made the first move.
    // The accuracy of `color`'s moves (0 White, 1 Black): the mean of their
    // volatility-weighted mean and their harmonic mean (0 when a move scored 0);
    // -1 when that side made no move.
    static double game_accuracy(const std::vector<double>& white_win_percent, int color, int first_mover = 0);
    // The window length used for a game of `plies` moves.
    static int window_size(int plies);
};

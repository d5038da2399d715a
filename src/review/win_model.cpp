/*
 * Converts engine scores into winning chances, and losses of chances into labels and accuracies.
 * Scores pass through capped_cp() into a logistic curve, which chances() gives as -1 to 1 and
 * win_percent() as 0 to 100. label_for_drop() works on the first scale and move_accuracy() on the
 * second, so a drop of 0.3 in chances is 15 points. game_accuracy() combines the accuracies of one
 * side's moves.
 */
#include "review/win_model.h"

#include <algorithm>
#include <cmath>

const char* WinModel::label_key(Label label) {
    switch (label) {
        case INACCURACY:
            return "inaccuracy";
        case MISTAKE:
            return "mistake";
        case BLUNDER:
            return "blunder";
        default:
            return "";
    }
}

int WinModel::label_nag(Label label) {
    switch (label) {
        case INACCURACY:
            return 6;
        case MISTAKE:
            return 2;
        case BLUNDER:
            return 4;
        default:
            return 0;
    }
}

// tanh keeps small scores nearly proportional, by SEARCH_CP_SCALE, and flattens large ones so that
// they never pass SEARCH_CP_LIMIT either way.
int WinModel::from_search_cp(int search_cp) {
    return static_cast<int>(
        std::lround(SEARCH_CP_LIMIT * std::tanh(SEARCH_CP_SCALE * search_cp / SEARCH_CP_LIMIT)));
}

// Only the sign of a non-zero `mate` counts, and it overrides `cp`.
int WinModel::capped_cp(int cp, int mate) {
    if (mate != 0) return mate > 0 ? CP_CAP : -CP_CAP;
    return std::clamp(cp, -CP_CAP, CP_CAP);
}

double WinModel::chances(int cp, int mate) {
    const double x = capped_cp(cp, mate);
    return 2.0 / (1.0 + std::exp(-CHANCES_SLOPE * x)) - 1.0;
}

double WinModel::win_percent(int cp, int mate) {
    return 50.0 + 50.0 * chances(cp, mate);
}

WinModel::Label WinModel::label_for_drop(double chances_drop) {
    // A small tolerance so that a drop computed as 0.29999999 from values that are
    // exactly 0.3 apart still gets its label.
    constexpr double EPS = 1e-9;
    // Tested from the largest threshold down, since a blunder's drop also passes the smaller ones.
    if (chances_drop + EPS >= BLUNDER_DROP) return BLUNDER;
    if (chances_drop + EPS >= MISTAKE_DROP) return MISTAKE;
    if (chances_drop + EPS >= INACCURACY_DROP) return INACCURACY;
    return GOOD;
}

double WinModel::move_accuracy(double win_percent_before, double win_percent_after) {
    const double drop = std::max(0.0, win_percent_before - win_percent_after);
    const double raw = ACCURACY_SCALE * std::exp(-ACCURACY_DECAY * drop) + ACCURACY_OFFSET + ACCURACY_BONUS;
    return std::clamp(raw, 0.0, 100.0);
}

int WinModel::window_size(int plies) {
    return std::clamp(plies / WINDOW_DIVISOR, WINDOW_MIN, WINDOW_MAX);
}

// Returns -1 when there are fewer than two positions or `color` made no move.
double WinModel::game_accuracy(const std::vector<double>& white_win_percent, int color, int first_mover) {
    const int positions = static_cast<int>(white_win_percent.size());
    const int plies = positions - 1;
    if (plies < 1) return -1;
    // No larger than the list, so a short game's window stays within it.
    const int k = std::min(window_size(plies), positions);
    double weighted_sum = 0, weight_total = 0, inverse_sum = 0;
    int count = 0;
    bool has_zero = false;
    for (int i = 0; i < plies; ++i) {
        if ((first_mover + i) % 2 != color) continue;
        // The window of move i: k win percentages ending with the position the
        // move reached (the first moves share the game's first window).
        const int first = std::max(0, i + 2 - k);
        double mean = 0;
        for (int j = first; j < first + k; ++j) mean += white_win_percent[static_cast<size_t>(j)];
        mean /= k;
        double variance = 0;
        for (int j = first; j < first + k; ++j) {
            const double d = white_win_percent[static_cast<size_t>(j)] - mean;
            variance += d * d;
        }
        // The weight is the window's standard deviation, so moves in turbulent stretches count
        // more, within the clamp.
        const double weight = std::clamp(std::sqrt(variance / k), WEIGHT_MIN, WEIGHT_MAX);
        // The mover's win percentage before and after.
        double before = white_win_percent[static_cast<size_t>(i)];
        double after = white_win_percent[static_cast<size_t>(i + 1)];
        if (color == 1) {
            before = 100.0 - before;
            after = 100.0 - after;
        }
        const double accuracy = move_accuracy(before, after);
        weighted_sum += accuracy * weight;
        weight_total += weight;
        // A zero would divide by zero below; it makes the harmonic mean 0 instead.
        if (accuracy <= 0) {
            has_zero = true;
        } else {
            inverse_sum += 1.0 / accuracy;
        }
        ++count;
    }
    if (count == 0) return -1;
    const double weighted = weighted_sum / weight_total;
    const double harmonic = has_zero ? 0.0 : count / inverse_sum;
    // The harmonic half pulls the result toward the worst moves: 100 and 50 at equal weight give
    // 75 and 66.7, so about 70.8.
    return (weighted + harmonic) / 2.0;
}

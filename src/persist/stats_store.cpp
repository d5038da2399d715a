/*
 * Holds the list of finished games and works out statistics from it. Entries come in through a
 * load or one at a time through recording, and both paths admit only known categories. Figures are
 * recomputed from the list at each request, so there are no running totals to keep in step.
 * Recording and resetting change memory only; a save must follow to keep the change.
 */
#include "persist/stats_store.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "persist/doc_fields.h"
#include "persist/storage.h"

using DocFields::bool_field;
using DocFields::int_field;
using DocFields::text_field;

namespace {

// Sums of hostile figures saturate instead of overflowing.
int64_t add_sat(int64_t a, int64_t b) {
    int64_t r;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

// total / count rounded to the nearest integer, halves away from zero; exact for
// every int64 total.
int64_t div_round_half_away(int64_t total, int64_t count) {
    // Division truncates toward zero and the remainder takes the sign of total: -7 / 2 gives q =
    // -3 and r = -1. The count must be above zero.
    int64_t q = total / count;
    int64_t r = total % count;
    // |r| < count, so 2 * |r| cannot overflow for any count of games held in memory.
    uint64_t twice_r = 2 * (r < 0 ? static_cast<uint64_t>(-(r + 1)) + 1 : static_cast<uint64_t>(r));
    // A remainder of at least half the count moves q one step away from zero. For -7 / 2, twice
    // the remainder is 2, which reaches the count, so -3 becomes -4; for 100 / 3 it is 2, below 3,
    // so 33 stays.
    if (twice_r >= static_cast<uint64_t>(count)) q += total < 0 ? -1 : 1;
    return q;
}

}  // namespace

bool StatsStore::is_category(std::string_view category) {
    return std::find(CATEGORIES.begin(), CATEGORIES.end(), category) != CATEGORIES.end();
}

bool StatsStore::is_ai_category(std::string_view category) {
    return std::find(AI_CATEGORIES.begin(), AI_CATEGORIES.end(), category) != AI_CATEGORIES.end();
}

// ---- Loading and saving ----

void StatsStore::load() {
    auto unchanged = [](Dict doc, int64_t) { return doc; };
    adopt(Storage::load_doc(DOC_NAME, DOC_VERSION, Dict{{"games", Dict::array()}}, unchanged, MAX_BYTES));
}

void StatsStore::adopt(const Dict& document) {
    // The copy leaves the caller's document intact while the other overload moves entries out of
    // its own.
    adopt(Dict(document));
}

void StatsStore::adopt(Dict&& document) {
    // Emptied before any check, so an unusable document leaves no games rather than the previous
    // ones.
    games = Dict::array();
    if (!document.is_object()) return;
    auto list = document.find("games");
    if (list == document.end() || !list->is_array()) return;
    // Moved, not copied: a long history is read at every start.
    for (Dict& entry : *list)
        if (entry.is_object() && entry.contains("id") && is_category(text_field(entry, "category")))
            games.push_back(std::move(entry));
}

bool StatsStore::save() const {
    return Storage::save_doc(DOC_NAME, Dict{{"games", games}}, DOC_VERSION);
}

// ---- Recording and resetting ----

bool StatsStore::has_game(std::string_view id) const {
    for (const Dict& g : games)
        if (text_field(g, "id") == id) return true;
    return false;
}

bool StatsStore::record(const Dict& summary) {
    if (!summary.is_object()) return false;
    std::string id = text_field(summary, "id");
    // Refusing a stored id means that recording the same game twice counts it once.
    if (id.empty() || has_game(id) || !is_category(text_field(summary, "category"))) return false;
    games.push_back(summary);
    return true;
}

void StatsStore::reset(std::string_view category) {
    Dict kept = Dict::array();
    // For "all" the loop is skipped and the empty list replaces everything.
    if (category != "all") {
        for (Dict& g : games) {
            std::string c = text_field(g, "category");
            // "overall" is never stored as a category, so it is tested as membership of the
            // computer levels; local games survive it.
            bool remove = category == "overall" ? is_ai_category(c) : c == category;
            if (!remove) kept.push_back(std::move(g));
        }
    }
    // Entries moved into kept leave empty shells in games, so the list must be replaced as a
    // whole.
    games = std::move(kept);
}

// ---- Figures ----

Dict StatsStore::games_in(std::string_view category) const {
    Dict out = Dict::array();
    for (const Dict& g : games) {
        std::string c = text_field(g, "category");
        // The same selection as in compute, but here the summaries are copied, so the result is
        // independent of later changes to games.
        if (category == "overall" ? is_ai_category(c) : c == category) out.push_back(g);
    }
    return out;
}

Dict StatsStore::compute(std::string_view category) const {
    // Sorting pointers keeps a compute of many games cheap: the summaries are not
    // copied.
    std::vector<std::pair<int64_t, const Dict*>> order;
    for (const Dict& g : games) {
        std::string c = text_field(g, "category");
        if (category == "overall" ? is_ai_category(c) : c == category)
            order.emplace_back(int_field(g, "ended_at"), &g);
    }
    // Streaks depend on order, so games are sorted by when they ended. The stable sort keeps those
    // with equal times in recording order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const bool local = category == "local";
    int64_t wins = 0, losses = 0, draws = 0, current = 0, best = 0, total_seconds = 0, total_moves = 0;
    int64_t as_white = 0, as_black = 0, assisted = 0, unassisted = 0, unassisted_wins = 0;
    int64_t white_wins = 0, black_wins = 0;
    for (const auto& [ended_at, g] : order) {
        // A missing outcome counts as a draw, and so does any text the branches below don't know.
        std::string outcome = text_field(*g, "outcome", "draw");
        total_seconds = add_sat(total_seconds, int_field(*g, "seconds"));
        total_moves = add_sat(total_moves, int_field(*g, "moves"));
        bool was_assisted = bool_field(*g, "assisted");
        ++(was_assisted ? assisted : unassisted);
        // A local game has no player's side to win or lose for: its outcome names the winning
        // colour, and the streak and side counts stay zero.
        if (local) {
            if (outcome == "white")
                ++white_wins;
            else if (outcome == "black")
                ++black_wins;
            else
                ++draws;
            continue;
        }
        // Only an absent side defaults to White; a side of another kind is not "white".
        const bool white = !g->contains("color") || text_field(*g, "color") == "white";
        ++(white ? as_white : as_black);
        if (outcome == "win") {
            ++wins;
            // The streak grows before it is compared, so the current win counts. Win, win, loss,
            // win ends with best 2 and current 1.
            best = std::max(best, ++current);
            if (!was_assisted) ++unassisted_wins;
        } else {
            ++(outcome == "loss" ? losses : draws);
            // A draw ends the streak just as a loss does.
            current = 0;
        }
    }

    const int64_t count = static_cast<int64_t>(order.size());
    double win_pct = 0.0;
    int64_t avg_seconds = 0;
    // With no games both figures stay zero instead of dividing by zero. The percentage is left
    // unrounded: 2 wins in 3 games give 66.66…
    if (count > 0) {
        avg_seconds = div_round_half_away(total_seconds, count);
        if (!local) win_pct = 100.0 * static_cast<double>(wins) / static_cast<double>(count);
    }
    // The same keys are returned for each category. Assisted and unassisted add up to games; so do
    // wins, losses and draws against the computer, or white_wins, black_wins and draws for local
    // games.
    return Dict{
        {"games", count},
        {"wins", wins},
        {"losses", losses},
        {"draws", draws},
        {"win_pct", win_pct},
        {"current_streak", current},
        {"best_streak", best},
        {"total_seconds", total_seconds},
        {"avg_seconds", avg_seconds},
        {"total_moves", total_moves},
        {"as_white", as_white},
        {"as_black", as_black},
        {"assisted", assisted},
        {"unassisted", unassisted},
        {"unassisted_wins", unassisted_wins},
        {"white_wins", white_wins},
        {"black_wins", black_wins},
    };
}

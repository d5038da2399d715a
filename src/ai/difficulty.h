// The playing levels of the computer opponent and the rating table, read once per
// process from the packaged data file data/difficulty.json. A level is a Dict whose
// keys configure both ChessAI (the human-like model, think time) and ChessSearch
// (depth, time, features).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/dict.h"

class Difficulty {
public:
    // ---- Levels ----
    // The ids offered and accepted, in the order they are offered.
    static constexpr std::array<const char*, 5> LEVELS = {"beginner", "easy", "medium", "hard", "master"};
    static bool is_level(const std::string& id);
    // A game at a rating rather than a named level has the id "rating:N" (N within
    // the rating table's range): get_level gives level_for_rating(N), label "About N".
    static std::string rated_id(int rating);
    // N of a well-formed "rating:N", else 0.
    static int rating_of(const std::string& id);
    // A named level or a rating id whose number lies in the range.
    static bool is_playable(const std::string& id);
    // The rating choices offered: the table's two ends and the multiples of `step`
    // between them, none closer than half a step to an end.
    static std::vector<int> rating_choices(int step = 100);

    // The level table (id -> level map); loads it on the first call that finds it empty.
    // A failed load leaves it empty, and every level then plays with the built-in defaults.
    static const Dict& all();
    // Level `id` (or a rating id's map), else "medium", else an empty map.
    static Dict get_level(const std::string& id);
    // The level's "label", else the id with its first letter in capitals.
    static std::string label(const std::string& id);
    // The level's "description", else "".
    static std::string description(const std::string& id);

    // ---- Ratings ----
    // A level's "rating" key: its measured strength on the rating scale of the
    // calibration (see tools/calibrate). The levels that have one, from the lowest
    // rating up.
    struct Rated {
        std::string id;
        int rating;
    };
    static std::vector<Rated> rated_levels();
    // The file's "ratings" array: points {"elo": N, "level": id} (that level's
    // settings) or {"elo": N, "settings": {...}}, with the calibration's "games",
    // "score" and "margin" beside them. Sorted by elo; a point without an elo in
    // 1 .. 5000 or settings, or whose elo repeats an earlier one, is left out. When
    // the file has no such array, the rated levels make the table.
    struct RatingPoint {
        int elo = 0;
        std::string level;  // "" for a point with its own settings
        Dict settings = Dict::object();
        int games = 0;
    };
    static std::vector<RatingPoint> rating_table();
    // The lowest and highest elo of the table; {0, 0} when it is empty.
    static std::pair<int, int> rating_range();
    // A level map that plays at `rating`: a point's own settings at its elo; between
    // two neighbouring points their numeric settings (and number pairs) interpolated
    // by where the rating lies between their elos (a node budget "nodes" on a
    // logarithmic scale), the rest from the nearer point;
    // outside the range the nearest end. An empty map when the table is empty.
    static Dict level_for_rating(int rating);

    // ---- Where the data file is ----
    // An explicit file path, tried before anything else. Setting it (or the root)
    // empties the table so that the next all() reads again.
    static void set_path(const std::string& path);
    // A directory holding data/difficulty.json (the browser build's preload root is "/").
    static void set_root(const std::string& dir);
    // The file all() will read: the explicit path; else root/data/difficulty.json; else
    // the first existing data/difficulty.json beside the working directory, the
    // executable or its parents, or the source tree. "" when none is found.
    static std::string resolve_path();
    // Replaces the table by the "levels" object of a JSON text; false (table emptied)
    // when the text is not such a document.
    static bool load_from_text(const std::string& text);
};

// The three playing levels of the computer opponent, read once per process from the
// packaged data file data/difficulty.json. A level is a Dict whose keys configure both
// ChessAI (blunder chance) and ChessSearch (depth, time, noise, features).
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
    static constexpr std::array<const char*, 3> LEVELS = {"easy", "medium", "hard"};

    // The level table (id -> level map); loads it on the first call that finds it empty.
    // A failed load leaves it empty, and every level then plays with the built-in defaults.
    static const Dict& all();
    // Level `id`, else "medium", else an empty map.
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
    // The lowest and highest rating of the rated levels; {0, 0} when none is rated.
    static std::pair<int, int> rating_range();
    // A level map that plays at `rating`: the rated level itself at its rating;
    // between two rated levels their numeric settings interpolated by where the
    // rating lies between theirs, the depth up to INTERPOLATED_DEPTH at most below
    // the upper level, and the switches of the nearer level; outside the range the
    // nearest end. An empty map when no level is rated.
    static Dict level_for_rating(int rating);
    // Between two levels the depth is interpolated towards no more than this, which
    // is about what a level limited by time alone reaches.
    static constexpr int INTERPOLATED_DEPTH = 8;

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

// The three playing levels of the computer opponent, read once per process from the
// packaged data file data/difficulty.json. A level is a Dict whose keys configure both
// ChessAI (blunder chance) and ChessSearch (depth, time, noise, features).
#pragma once

#include <array>
#include <string>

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

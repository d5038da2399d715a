// The computer player: per turn it draws a noise seed, may blunder (a random legal
// move, at the level's chance), otherwise runs the search on the game's position with
// the game's history, stepped in time slices by its owner.
#pragma once

#include <cstdint>
#include <string>

#include "ai/search.h"
#include "common/dict.h"
#include "common/rng.h"
#include "core/game.h"

class ChessAI {
public:
    // A seed of 0 or more makes the player's random draws repeatable; any other
    // value seeds them unpredictably.
    explicit ChessAI(const std::string& level_id = "medium", int64_t seed = -1);

    // ---- Level ----
    // Takes the level's map from Difficulty and configures the search with it.
    void set_level(const std::string& level_id);
    // Plays with an explicit level map (the engine front end's full strength).
    void set_config(const Dict& cfg);
    // Empties the search's tables.
    void new_game();

    // ---- One turn ----
    // Starts deciding the move for the side to move in `game`.
    void begin(const ChessGame& game);
    // True once the move is decided (or no turn is under way); chosen_move then holds it.
    bool step(int64_t slice_usec = 8000);
    // Abandons the turn: chosen_move becomes 0 and thinking false.
    void cancel();
    // begin, then step in one-second slices until decided; returns chosen_move.
    int32_t choose(const ChessGame& game);

    // ---- State ----
    std::string level = "medium";
    Dict config = Dict::object();
    ChessSearch search;
    Rng rng;
    int32_t chosen_move = 0;
    bool thinking = false;
};

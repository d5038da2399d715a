// Reading PGN text as people and programs write it: several games per text, tag
// pairs, move numbers, comments, variations, glyphs and annotation marks (all but the
// main line's moves are skipped). Each game's moves are played on a ChessGame, so a
// game that reads is a legal one; a game that does not is left out with a message
// naming it and the move where reading stopped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dict.h"
#include "core/game.h"

struct PgnRecord {
    // The game's tag pairs in their order (a "Result" from the termination marker
    // is added when the tags had none).
    std::vector<std::pair<std::string, std::string>> tags;
    // The main line played; a game its moves did not end carries the result of its
    // marker (or Result tag) as a resignation or an agreed draw.
    ChessGame game;
    // The termination marker ("1-0", "0-1", "1/2-1/2", "*"), "" when there was none.
    std::string result;

    // The tags as an ordered map (for ChessGame::to_pgn's headers).
    Dict headers() const;
    // The value of a tag, "" when absent.
    std::string tag(std::string_view name) const;
};

class PgnReader {
public:
    // Hostile texts are refused at these sizes rather than read on.
    static constexpr size_t MAX_PLIES = 2000;
    static constexpr size_t MAX_TAGS = 100;
    static constexpr size_t MAX_TAG_LENGTH = 1000;

    struct Result {
        std::vector<PgnRecord> games;
        // One line per game left out: "game 2 (Ann - Bob), move 14... Qxe5: not a
        // legal move in the position".
        std::vector<std::string> errors;
        // The number of games met, read or not.
        int games_seen = 0;
    };
    static Result read(std::string_view text);
};

// Names of chess openings (ECO code and "Family: Variation"), from the public-domain
// table packaged as data/openings.tsv. A game is named by the last position it
// reached that ends a row of the table, so transpositions find their name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/game.h"

struct OpeningName {
    std::string eco;   // "C60"; "" when no position of the game is named
    std::string name;  // "Ruy Lopez: Morphy Defense"
    // The ply after which the named position stood (0: the start position).
    int ply = -1;
    bool known() const { return !name.empty(); }
};

class Openings {
public:
    // ---- The table ----
    // The packaged table, read on first use (data/openings.tsv beside the level
    // file). A missing or unreadable file leaves it empty: no names, no failure.
    static const Openings& shared();
    // A table from TSV text: a header line, then eco <TAB> name <TAB> the position
    // the row's moves reach, as key_of gives it (tools/openings makes the file).
    // Rows without the three fields are skipped.
    static Openings from_text(std::string_view text);
    size_t size() const { return _by_key.size(); }

    // ---- Naming ----
    // The name of the game's last named position among its first `plies` moves
    // (all of them when negative). Starts from a set-up position are never named.
    OpeningName name_game(const ChessGame& game, int plies = -1) const;
    // The first three FEN fields of `pos`: placement, side to move, castling.
    static std::string key_of(const ChessPosition& pos);
    // No row of the table is longer than this, so naming looks no further.
    static constexpr int MAX_PLIES = 40;

private:
    struct Row {
        std::string eco, name;
    };
    std::vector<Row> _rows;
    std::unordered_map<std::string, size_t> _by_key;
};

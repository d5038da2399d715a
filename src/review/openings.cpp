/*
 * Loads a table of named positions and finds the last one that a game passed through. Rows and
 * lookups share the key made by key_of(), so both sides must keep the same form. shared() builds
 * its table once, and an empty table makes name_game() return an unknown name.
 */
#include "review/openings.h"

#include <algorithm>
#include <filesystem>

#include "ai/difficulty.h"
#include "common/text_file.h"

const Openings& Openings::shared() {
    static const Openings table = [] {
        const std::string levels = Difficulty::resolve_path();
        if (levels.empty()) return Openings{};
        const std::filesystem::path file = std::filesystem::path(levels).parent_path() / "openings.tsv";
        return from_text(read_whole_file(file.string()));
    }();
    return table;
}

Openings Openings::from_text(std::string_view text) {
    Openings t;
    size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        const size_t a = line.find('\t');
        const size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        // Skips a row without two tabs or with an empty name; the key is everything after the
        // second tab.
        if (b == std::string_view::npos || b == a + 1) continue;
        std::string key(line.substr(b + 1));
        // Of rows ending in the same position the first keeps it.
        if (key.empty() || t._by_key.count(key)) continue;
        // The index is taken before the push below, so it points at the row about to be added.
        t._by_key.emplace(std::move(key), t._rows.size());
        t._rows.push_back(Row{std::string(line.substr(0, a)), std::string(line.substr(a + 1, b - a - 1))});
    }
    return t;
}

std::string Openings::key_of(const ChessPosition& pos) {
    // Placement, side to move and castling rights: the first three FEN fields.
    const std::string fen = pos.to_fen();
    size_t cut = 0;
    // Each round finds the next space, starting one past the previous one. The en passant square
    // and move counters are cut off, so they cannot keep two move orders apart.
    for (int field = 0; field < 3 && cut != std::string::npos; ++field)
        cut = fen.find(' ', cut + (field ? 1 : 0));
    return cut == std::string::npos ? fen : fen.substr(0, cut);
}

OpeningName Openings::name_game(const ChessGame& game, int plies) const {
    OpeningName found;
    if (_rows.empty() || game.start_fen != Chess::START_FEN) return found;
    const int n = static_cast<int>(game.moves.size());
    // A negative `plies` means the whole game: 60 moves give 60, then cut to MAX_PLIES, 40.
    const int last = std::min(plies < 0 ? n : std::min(plies, n), MAX_PLIES);
    ChessPosition pos = ChessPosition::start();
    for (int i = 0; i < last; ++i) {
        pos.make_move(game.moves[static_cast<size_t>(i)]);
        const auto it = _by_key.find(key_of(pos));
        // An unnamed position keeps the name found earlier, and a later match replaces it.
        if (it == _by_key.end()) continue;
        found.eco = _rows[it->second].eco;
        found.name = _rows[it->second].name;
        found.ply = i + 1;
    }
    return found;
}

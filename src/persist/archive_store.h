// The archive of finished games, kept in the document "archive.json": per game its
// moves and start position, players, level, result and reason, date and duration,
// opening name and (once made) its analysis. Bounded to the newest MAX_GAMES.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dict.h"
#include "core/game.h"

// Entries are Dicts with these keys (readers look them up by name and keep keys they
// do not know, so that a later version's additions survive a save by this one):
//   "id", "mode" ("ai" or "local"), "level" ("" for two players), "human_color"
//   ("white" / "black"), "white", "black" (player names), "start_fen", "moves" (UCI
//   moves separated by blanks), "result", "reason", "plies", "started_at",
//   "ended_at" (seconds since 1970), "seconds" (time played), "assisted",
//   "eco", "opening", and "analysis" (the stored form of a GameAnalysis, optional).
class ArchiveStore {
public:
    static constexpr const char* DOC_NAME = "archive.json";
    static constexpr int64_t DOC_VERSION = 1;
    static constexpr size_t MAX_GAMES = 1000;

    // Oldest first, at most MAX_GAMES.
    Dict games = Dict::array();

    // ---- Loading and saving ----
    void load();
    // Takes over a document as read from disk: its valid entries (objects with a
    // non-empty text "id", a text "moves" and "start_fen"), the newest MAX_GAMES.
    void adopt(const Dict& document);
    bool save() const;

    // ---- Entries ----
    // The entry of a finished session: its summary (GameSession::summary) and game.
    static Dict make_entry(const Dict& summary, const ChessGame& game, const std::string& white,
                           const std::string& black);
    // Stores a valid entry (dropping the oldest beyond MAX_GAMES); false for an
    // invalid one or an id already stored.
    bool add(Dict entry);
    bool remove(std::string_view id);
    // The entry with `id`, or nullptr.
    const Dict* find(std::string_view id) const;
    // Sets (or replaces) an entry's "analysis"; false when there is no such entry.
    bool set_analysis(std::string_view id, const Dict& analysis);
    size_t size() const { return games.size(); }
    // Entry `i` counted from the newest (0) back.
    const Dict& newest(size_t i) const { return games[games.size() - 1 - i]; }

    // ---- Reading an entry ----
    static bool is_valid(const Dict& entry);
    // The game rebuilt from the entry, or none when its moves do not replay.
    static std::optional<ChessGame> game_of(const Dict& entry);
    // The tags its PGN carries (players, date, opening).
    static Dict pgn_headers(const Dict& entry);
};

/*
 * Holds the finished games as one array in memory and moves it to and from disk as a whole.
 * make_entry turns a finished session into an entry, add puts it at the end of the array, and load
 * replaces the array by way of adopt. add, remove and set_analysis change memory alone, so their
 * effect reaches the disk with the next save. game_of goes the other way and replays an entry's
 * moves into a game.
 */
#include "persist/archive_store.h"

#include <ctime>
#include <sstream>

#include "persist/doc_fields.h"
#include "persist/storage.h"

using DocFields::int_field;
using DocFields::text_field;

namespace {

// The local calendar date of a time stamp, as PGN writes it.
std::string pgn_date(int64_t unix_seconds) {
    // A missing or non-numeric time arrives here as 0 from int_field and gets PGN's form for an
    // unknown date.
    if (unix_seconds <= 0) return "????.??.??";
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "????.??.??";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buf;
}

}  // namespace

// ---- Loading and saving ----

void ArchiveStore::load() {
    auto unchanged = [](Dict doc, int64_t) { return doc; };
    adopt(Storage::load_doc(DOC_NAME, DOC_VERSION, Dict{{"games", Dict::array()}}, unchanged));
}

void ArchiveStore::adopt(const Dict& document) {
    games = Dict::array();
    const Dict& list = DocFields::field(document, "games");
    if (!list.is_array()) return;
    // With 1003 stored entries, first is 3 and indexes 3 to 1002 are looked at. The cut counts
    // entries before is_valid sees them, so fewer than MAX_GAMES may remain.
    const size_t first = list.size() > MAX_GAMES ? list.size() - MAX_GAMES : 0;
    for (size_t i = first; i < list.size(); ++i)
        if (is_valid(list[i])) games.push_back(list[i]);
}

bool ArchiveStore::save() const {
    return Storage::save_doc(DOC_NAME, Dict{{"games", games}}, DOC_VERSION);
}

// ---- Entries ----

bool ArchiveStore::is_valid(const Dict& entry) {
    // text_field answers "" for a missing or non-text id, so one test covers both. contains has to
    // come before [] because a const entry cannot take on a missing key. Empty moves text passes.
    return entry.is_object() && !text_field(entry, "id").empty() && entry.contains("moves") &&
           entry["moves"].is_string() && entry.contains("start_fen") && entry["start_fen"].is_string();
}

Dict ArchiveStore::make_entry(const Dict& summary, const ChessGame& game, const std::string& white,
                              const std::string& black) {
    std::string moves;
    for (const std::string& m : game.uci_moves()) {
        // The blank goes between moves, as in "e2e4 e7e5", which game_of splits again.
        if (!moves.empty()) moves += ' ';
        moves += m;
    }
    const std::string mode = text_field(summary, "mode");
    Dict e = Dict::object();
    e["id"] = text_field(summary, "id");
    e["mode"] = mode;
    e["level"] = mode == "local" ? std::string() : text_field(summary, "category");
    e["human_color"] = text_field(summary, "color", "white");
    e["white"] = white;
    e["black"] = black;
    e["start_fen"] = game.start_fen;
    e["moves"] = moves;
    e["result"] = game.result;
    e["reason"] = game.reason;
    e["plies"] = static_cast<int64_t>(game.moves.size());
    e["started_at"] = int_field(summary, "started_at");
    e["ended_at"] = int_field(summary, "ended_at");
    e["seconds"] = int_field(summary, "seconds");
    e["assisted"] = DocFields::bool_field(summary, "assisted");
    return e;
}

bool ArchiveStore::add(Dict entry) {
    if (!is_valid(entry) || find(text_field(entry, "id"))) return false;
    games.push_back(std::move(entry));
    // The new entry sits at the end, so trimming from the front cannot drop it.
    if (games.size() > MAX_GAMES) games.erase(games.begin(), games.begin() + (games.size() - MAX_GAMES));
    return true;
}

bool ArchiveStore::remove(std::string_view id) {
    for (size_t i = 0; i < games.size(); ++i) {
        if (text_field(games[i], "id") == id) {
            games.erase(games.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// The pointer leads into games: don't keep it across add, remove or load, which may move or
// destroy the entry.
const Dict* ArchiveStore::find(std::string_view id) const {
    for (const Dict& g : games)
        if (text_field(g, "id") == id) return &g;
    return nullptr;
}

bool ArchiveStore::set_analysis(std::string_view id, const Dict& analysis) {
    for (Dict& g : games) {
        if (text_field(g, "id") == id) {
            g["analysis"] = analysis;
            return true;
        }
    }
    return false;
}

// ---- Reading an entry ----

std::optional<ChessGame> ArchiveStore::game_of(const Dict& entry) {
    if (!is_valid(entry)) return std::nullopt;
    Dict record = Dict::object();
    record["start_fen"] = entry["start_fen"];
    Dict moves = Dict::array();
    // Reading with >> skips blanks, so empty moves text gives an empty array and not one empty
    // move.
    std::istringstream in(entry["moves"].get<std::string>());
    for (std::string m; in >> m;) moves.push_back(m);
    record["moves"] = moves;
    // The ends the moves do not make (resignation, agreement, a claim) come from the
    // stored result; an end that does not fit the moves leaves the game without one
    // rather than unreadable.
    const std::string result = text_field(entry, "result");
    record["result"] = result;
    record["reason"] = text_field(entry, "reason");
    // 0 stands for White and 1 for Black; a draw or an unknown result gives -1.
    record["winner"] = result == ChessGame::WHITE_WINS ? 0 : result == ChessGame::BLACK_WINS ? 1 : -1;
    if (std::optional<ChessGame> game = ChessGame::from_dict(record)) return game;
    record.erase("result");
    return ChessGame::from_dict(record);
}

Dict ArchiveStore::pgn_headers(const Dict& entry) {
    Dict h = Dict::object();
    h["Date"] = pgn_date(int_field(entry, "ended_at"));
    h["White"] = text_field(entry, "white", "White");
    h["Black"] = text_field(entry, "black", "Black");
    const std::string eco = text_field(entry, "eco"), opening = text_field(entry, "opening");
    // make_entry sets neither key, so these tags appear only once an entry has been given them.
    if (!eco.empty()) h["ECO"] = eco;
    if (!opening.empty()) h["Opening"] = opening;
    return h;
}

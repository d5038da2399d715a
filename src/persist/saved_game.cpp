#include "persist/saved_game.h"

#include <optional>

#include "core/game.h"
#include "persist/storage.h"

namespace {

// The saved game as this process last wrote or read it: the truth while the app
// runs. A save that failed, or one still with the writer, leaves the disk behind;
// answering from the file would bring back an older game.
struct Known {
    uint64_t generation = 0;  // Storage's directory this was of; 0: nothing known
    Dict record = Dict::object();
    std::optional<bool> present;  // whether `record` holds a game to continue, once checked
};
Known g_known;

bool known() {
    return g_known.generation == Storage::generation();
}

void remember(Dict record) {
    g_known.generation = Storage::generation();
    g_known.record = std::move(record);
    g_known.present.reset();
}

}  // namespace

bool SavedGame::save_record(const Dict& session_record, bool game_over) {
    if (game_over) {
        clear();
        return true;
    }
    remember(session_record);
    return Storage::save_doc(DOC_NAME, Dict{{"session", session_record}}, DOC_VERSION);
}

Dict SavedGame::check_document(const Dict& document) {
    if (!document.is_object()) return Dict::object();
    auto session = document.find("session");
    if (session == document.end() || !session->is_object()) return Dict::object();
    auto game = session->find("game");
    // A record without a game rebuilds as a new game from the start position.
    std::optional<ChessGame> rebuilt = ChessGame::from_dict(game != session->end() ? *game : Dict::object());
    if (!rebuilt || rebuilt->is_over()) return Dict::object();
    return *session;
}

Dict SavedGame::load_data() {
    if (!known()) {
        auto unchanged = [](Dict doc, int64_t) { return doc; };
        remember(check_document(Storage::load_doc(DOC_NAME, DOC_VERSION, Dict::object(), unchanged)));
    }
    return exists() ? g_known.record : Dict::object();
}

bool SavedGame::exists() {
    if (!known()) load_data();
    // Rebuilding the game replays its moves: done once per record.
    if (!g_known.present) g_known.present = !check_document(Dict{{"session", g_known.record}}).empty();
    return *g_known.present;
}

void SavedGame::clear(std::string_view after) {
    remember(Dict::object());
    Storage::delete_doc(DOC_NAME, after);
}

void SavedGame::forget() {
    g_known.generation = 0;
}

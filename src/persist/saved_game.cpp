#include "persist/saved_game.h"

#include "core/game.h"
#include "persist/storage.h"

bool SavedGame::save_record(const Dict& session_record, bool game_over) {
    if (game_over) {
        clear();
        return true;
    }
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
    auto unchanged = [](Dict doc, int64_t) { return doc; };
    return check_document(Storage::load_doc(DOC_NAME, DOC_VERSION, Dict::object(), unchanged));
}

bool SavedGame::exists() {
    return !load_data().empty();
}

void SavedGame::clear() {
    Storage::delete_doc(DOC_NAME);
}

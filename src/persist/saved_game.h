// The one game in progress, kept in the document "active_game.json" so that it
// survives leaving the game screen, pausing and restarting. The game as last saved
// or read is kept in memory and answers every later query: the file may lag
// behind (a save with the writer thread, or one that failed) and is never read
// back over a newer game.
#pragma once

#include <string_view>

#include "common/dict.h"

// Static operations only. The document is {"session": <session record>, "version": 1};
// the session record is written and restored by the game session, and this class
// only checks that its game record rebuilds into a game that is not over.
class SavedGame {
public:
    static constexpr const char* DOC_NAME = "active_game.json";
    static constexpr int64_t DOC_VERSION = 1;

    // ---- Saving ----
    // Stores the session's game in progress; when its game is over, deletes the
    // saved game instead and answers true. `Session` is the game session (anything
    // with `game.is_over()` and `to_dict()`).
    template <class Session>
    static bool save(const Session& session) {
        return save_record(session.to_dict(), session.game.is_over());
    }
    static bool save_record(const Dict& session_record, bool game_over);

    // ---- Reading ----
    // The stored session record when a saved game is present, else an empty map.
    static Dict load_data();
    // Whether a saved game is present; rebuilds its game.
    static bool exists();
    // The session record of a document as read from disk when it holds a game that
    // rebuilds and is not over, else an empty map.
    static Dict check_document(const Dict& document);

    // ---- Removing ----
    // Removes the saved game; with `after`, only once that document's last write is
    // on the disk (see Storage::delete_doc).
    static void clear(std::string_view after = {});
    // Drops what is known in memory: the next query reads the file.
    static void forget();
};

// The saved game: which documents count as a game in progress, and saving a
// finished game removing the document.
#include "persist/saved_game.h"

#include <gtest/gtest.h>

#include "persist/settings_store.h"
#include "persist/stats_store.h"
#include "support/temp_dir.h"

namespace {

// Builds the session record these tests share: a game from the normal starting position plus the
// session's own settings. With the defaults, result and reason are empty, so the record describes
// an unfinished game. The winner stays -1 even when a result is passed, so a resignation shows
// only in result and reason.
Dict record_with_moves(Dict moves, const char* result = "", const char* reason = "") {
    return Dict{{"game",
                 {{"start_fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
                  {"moves", std::move(moves)},
                  {"result", result},
                  {"reason", reason},
                  {"winner", -1}}},
                {"mode", "ai"},
                {"difficulty", "easy"},
                {"human_color", 0},
                {"game_id", "6553f100-0000000100000002"},
                {"started_at", 1700000000},
                {"play_seconds", 12.5},
                {"undo_used", false}};
}

// Each row wraps one session value in a document, and check_document must answer with that session
// or with an empty Dict. A session without a game record still counts, as a new game, but a game
// record that is present has to replay.
TEST(SavedGameDocument, OnlyAReplayableUnfinishedGameCounts) {
    struct Case {
        const char* name;
        Dict document;
        bool present;
    };
    // These four moves end in checkmate while the record's result stays empty, so the row passes
    // only if the end is found by replaying the moves.
    const Dict fools_mate = {"f2f3", "e7e5", "g2g4", "d8h4"};
    const Case cases[] = {
        {"a game in progress", {{"session", record_with_moves({"e2e4", "e7e5"})}}, true},
        {"no game record: a new game", {{"session", {{"mode", "local"}}}}, true},
        {"an illegal move", {{"session", record_with_moves({"e2e4", "e2e4"})}}, false},
        {"no move text", {{"session", record_with_moves({"e2e9"})}}, false},
        {"a checkmate", {{"session", record_with_moves(fools_mate)}}, false},
        {"a resignation", {{"session", record_with_moves({"e2e4"}, "1-0", "resignation")}}, false},
        {"session is no map", {{"session", "e2e4"}}, false},
        {"no session", {{"version", 1}}, false},
        {"game is no map", {{"session", {{"game", 3}}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict got = SavedGame::check_document(c.document);
        EXPECT_EQ(!got.empty(), c.present);
        if (c.present) {
            EXPECT_EQ(got, c.document["session"]);  // as stored, not rebuilt
        }
    }
}

class SavedGameTest : public TempDirTest {};

// Has just what save() needs from a session here: game.is_over() and to_dict(). A test can end the
// game by setting a flag, without playing it out.
struct FakeSession {
    struct {
        bool over = false;
        bool is_over() const { return over; }
    } game;
    Dict record;
    Dict to_dict() const { return record; }
};

TEST_F(SavedGameTest, SaveLoadAndClear) {
    FakeSession session;
    session.record = record_with_moves({"d2d4"});
    ASSERT_TRUE(SavedGame::save(session));
    EXPECT_EQ(json(SavedGame::DOC_NAME), (Dict{{"session", session.record}, {"version", 1}}));
    EXPECT_TRUE(SavedGame::exists());
    EXPECT_EQ(SavedGame::load_data(), session.record);

    ASSERT_TRUE(SavedGame::save(session));  // now with a backup
    // The record still holds the unfinished d2d4 game; only the flag changes, so is_over() decides
    // that this save removes the files.
    session.game.over = true;
    EXPECT_TRUE(SavedGame::save(session));
    EXPECT_FALSE(has(SavedGame::DOC_NAME));
    EXPECT_FALSE(has(std::string(SavedGame::DOC_NAME) + ".bak"));
    EXPECT_FALSE(SavedGame::exists());
    EXPECT_TRUE(SavedGame::load_data().empty());
}

TEST_F(SavedGameTest, UnreplayableGameOnDiskCountsAsAbsent) {
    // After e2e4 the pawn on e7 can't reach e4, so replay fails at the second move although the
    // text is valid JSON.
    put(SavedGame::DOC_NAME,
        Storage::to_text({{"session", record_with_moves({"e2e4", "e7e4"})}, {"version", 1}}));
    EXPECT_FALSE(SavedGame::exists());
    EXPECT_TRUE(SavedGame::load_data().empty());
    // The rejected file is still removed by clear(), even though exists() answers false for it.
    SavedGame::clear();
    EXPECT_FALSE(has(SavedGame::DOC_NAME));
}

// The three documents live side by side and never disturb each other.
TEST_F(SavedGameTest, DocumentsAreIndependent) {
    SettingsStore settings;
    settings.set_value("camera", "top");
    ASSERT_TRUE(settings.save());
    StatsStore stats;
    stats.record({{"id", "x"}, {"category", "easy"}, {"outcome", "win"}});
    ASSERT_TRUE(stats.save());
    ASSERT_TRUE(SavedGame::save_record(record_with_moves({"e2e4"}), false));
    SavedGame::clear();

    // Fresh stores read back from disk; the first two would still hold their values in memory even
    // if clear() had removed their files.
    SettingsStore settings2;
    settings2.load();
    StatsStore stats2;
    stats2.load();
    EXPECT_EQ(settings2.get_value("camera"), "top");
    EXPECT_TRUE(stats2.has_game("x"));
}

}  // namespace

// The archive of finished games: entries from a session, the bound of 1,000 games,
// corrupt files and entries, and documents of other versions.
#include <gtest/gtest.h>

#include "persist/archive_store.h"
#include "support/temp_dir.h"

namespace {

// "g17" and the like, built in two steps: GCC 12 warns wrongly about "g" + std::to_string(i).
std::string numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

Dict entry(const std::string& id, const char* moves = "e2e4 e7e5", const char* result = "",
           const char* reason = "") {
    return Dict{{"id", id},
                {"mode", "ai"},
                {"level", "hard"},
                {"human_color", "white"},
                {"white", "Player"},
                {"black", "Computer"},
                {"start_fen", Chess::START_FEN},
                {"moves", moves},
                {"result", result},
                {"reason", reason},
                {"ended_at", 1767052800}};
}

using ArchiveTest = TempDirTest;

TEST_F(ArchiveTest, AFinishedSessionIsKeptWithEverythingItNeeds) {
    ChessGame g;
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) ASSERT_TRUE(g.play_uci(m));
    const Dict summary{{"id", "g1"},
                       {"category", "medium"},
                       {"mode", "ai"},
                       {"color", "black"},
                       {"seconds", 42},
                       {"assisted", true},
                       {"started_at", 1767052000},
                       {"ended_at", 1767052042}};
    ArchiveStore a;
    ASSERT_TRUE(a.add(ArchiveStore::make_entry(summary, g, "Computer (Medium)", "Player")));
    ASSERT_TRUE(a.save());

    ArchiveStore b;
    b.load();
    ASSERT_EQ(b.size(), 1u);
    const Dict& e = b.newest(0);
    EXPECT_EQ(e["moves"], "f2f3 e7e5 g2g4 d8h4");
    EXPECT_EQ(e["level"], "medium");
    EXPECT_EQ(e["human_color"], "black");
    EXPECT_EQ(e["white"], "Computer (Medium)");
    EXPECT_EQ(e["result"], "0-1");
    EXPECT_EQ(e["reason"], "checkmate");
    EXPECT_EQ(e["seconds"], 42);
    EXPECT_EQ(e["assisted"], true);
    EXPECT_EQ(e["started_at"], 1767052000);
    const std::optional<ChessGame> back = ArchiveStore::game_of(e);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->moves, g.moves);
    EXPECT_EQ(back->reason, "checkmate");
    const Dict tags = ArchiveStore::pgn_headers(e);
    EXPECT_EQ(tags["White"], "Computer (Medium)");
    EXPECT_EQ(tags["Date"].get<std::string>().size(), 10u);

    // The analysis joins the entry later and is kept with it.
    EXPECT_TRUE(b.set_analysis("g1", Dict{{"evals", "0.1"}}));
    EXPECT_FALSE(b.set_analysis("nope", Dict{{"evals", "0.1"}}));
    ASSERT_TRUE(b.save());
    ArchiveStore c;
    c.load();
    EXPECT_EQ(c.find("g1")->at("analysis")["evals"], "0.1");
}

TEST_F(ArchiveTest, EndsOnRequestComeBackFromTheStoredResult) {
    struct Case {
        const char* result;
        const char* reason;
        int winner;
    };
    const Case cases[] = {{"1-0", "resignation", 0}, {"0-1", "resignation", 1}, {"1/2-1/2", "agreement", -1}};
    for (const Case& c : cases) {
        const std::optional<ChessGame> g = ArchiveStore::game_of(entry("x", "e2e4", c.result, c.reason));
        ASSERT_TRUE(g);
        EXPECT_EQ(g->result, c.result);
        EXPECT_EQ(g->reason, c.reason);
        EXPECT_EQ(g->winner, c.winner);
    }
    // A stored end that the moves contradict leaves a readable game without it;
    // moves that do not replay leave none.
    const std::optional<ChessGame> odd = ArchiveStore::game_of(entry("x", "e2e4", "1-0", "checkmate"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->is_over());
    EXPECT_FALSE(ArchiveStore::game_of(entry("x", "e2e4 e2e4")));
}

TEST_F(ArchiveTest, KeepsTheNewestThousandGames) {
    ArchiveStore a;
    for (int i = 0; i < 1005; ++i) ASSERT_TRUE(a.add(entry(numbered("g", i))));
    EXPECT_EQ(a.size(), ArchiveStore::MAX_GAMES);
    EXPECT_EQ(a.newest(0)["id"], "g1004");
    EXPECT_EQ(a.newest(999)["id"], "g5");
    EXPECT_FALSE(a.find("g4"));
    EXPECT_FALSE(a.add(entry("g1004")));  // already stored
    ASSERT_TRUE(a.save());

    // A document holding more (written by hand, or by a version with a larger bound)
    // is read down to the newest thousand.
    Dict big = Dict::array();
    for (int i = 0; i < 1200; ++i) big.push_back(entry(numbered("h", i)));
    ArchiveStore b;
    b.adopt(Dict{{"games", big}});
    EXPECT_EQ(b.size(), 1000u);
    EXPECT_EQ(b.newest(999)["id"], "h200");

    EXPECT_TRUE(b.remove("h500"));
    EXPECT_FALSE(b.remove("h500"));
    EXPECT_EQ(b.size(), 999u);
}

TEST_F(ArchiveTest, CorruptFilesAndEntriesLoseNoMoreThanTheyMust) {
    ArchiveStore a;
    ASSERT_TRUE(a.add(entry("first")));
    ASSERT_TRUE(a.save());
    ASSERT_TRUE(a.add(entry("second")));
    ASSERT_TRUE(a.save());

    // A torn main file: the backup (one save behind) is read, and the torn file set aside.
    put(ArchiveStore::DOC_NAME, "{\"version\": 1, \"games\": [{\"id\": \"sec");
    ArchiveStore b;
    b.load();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b.newest(0)["id"], "first");
    EXPECT_TRUE(has(std::string(ArchiveStore::DOC_NAME) + ".corrupt"));

    // Entries that are not games are dropped one by one; the others stay.
    Dict games = Dict::array();
    games.push_back(entry("ok1"));
    games.push_back(42);
    games.push_back(Dict{{"id", "no moves"}, {"start_fen", Chess::START_FEN}});
    games.push_back(Dict{{"id", ""}, {"moves", ""}, {"start_fen", Chess::START_FEN}});
    games.push_back(Dict{{"id", "bad kinds"}, {"moves", 3}, {"start_fen", Chess::START_FEN}});
    games.push_back(entry("ok2"));
    put(ArchiveStore::DOC_NAME, Storage::to_text(Dict{{"version", 1}, {"games", games}}));
    ArchiveStore c;
    c.load();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.newest(0)["id"], "ok2");
    EXPECT_EQ(c.newest(1)["id"], "ok1");

    put(ArchiveStore::DOC_NAME, Storage::to_text(Dict{{"version", 1}, {"games", "not a list"}}));
    ArchiveStore d;
    d.load();
    EXPECT_EQ(d.size(), 0u);
}

TEST_F(ArchiveTest, OtherVersionsAreReadOrKeptAside) {
    // Keys this version does not know (a later one's) survive a load and a save.
    Dict later = entry("a");
    later["rating_change"] = 12;
    put(ArchiveStore::DOC_NAME,
        Storage::to_text(Dict{{"version", 1}, {"games", Dict::array({later})}, {"extra", true}}));
    ArchiveStore a;
    a.load();
    ASSERT_EQ(a.size(), 1u);
    ASSERT_TRUE(a.save());
    EXPECT_EQ(json(ArchiveStore::DOC_NAME)["games"][0]["rating_change"], 12);

    // A document of a newer version is not overwritten: it is set aside for that
    // version, and this one starts a fresh archive.
    put(ArchiveStore::DOC_NAME,
        Storage::to_text(Dict{{"version", 7}, {"games", Dict::array({entry("future")})}}));
    std::remove(file(std::string(ArchiveStore::DOC_NAME) + ".bak").c_str());
    ArchiveStore b;
    b.load();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(has(std::string(ArchiveStore::DOC_NAME) + ".newer"));
    EXPECT_EQ(json(std::string(ArchiveStore::DOC_NAME) + ".newer")["games"][0]["id"], "future");
}

}  // namespace

// The document logic on strings: what a file's text amounts to, how the settings
// are repaired, and the statistics figures and their bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "persist/settings_store.h"
#include "persist/stats_store.h"
#include "persist/storage.h"

namespace {

// ---- Reading a document's text ----

TEST(ReadText, ClassifiesEachKindOfText) {
    struct Case {
        const char* text;
        Storage::Reading::Kind kind;
    };
    // Every text is read for version 1. Only a text that is one whole JSON object can be OK or
    // NEWER; an array, a bare number, blanks or trailing words make it CORRUPT. A version below 2
    // is accepted, with 1.9 and -4 among them. The last two versions lie beyond int64_t and must
    // still count as NEWER: 18446744073709551615 wrapped into a signed 64-bit number would be -1
    // and pass for an old document.
    const Case cases[] = {
        {"", Storage::Reading::CORRUPT},
        {"   ", Storage::Reading::CORRUPT},
        {"[]", Storage::Reading::CORRUPT},
        {"[{\"version\": 1}]", Storage::Reading::CORRUPT},
        {"3", Storage::Reading::CORRUPT},
        {"{\"a\": 1", Storage::Reading::CORRUPT},
        {"{\"a\": 1} trailing", Storage::Reading::CORRUPT},
        {"{}", Storage::Reading::OK},
        {"{\"version\": 1}", Storage::Reading::OK},
        {"{\"version\": 1.9}", Storage::Reading::OK},
        {"{\"version\": -4}", Storage::Reading::OK},
        {"{\"version\": \"2\"}", Storage::Reading::OK},  // no number: version 0
        {"{\"version\": 2}", Storage::Reading::NEWER},
        {"{\"version\": 1e300}", Storage::Reading::NEWER},
        {"{\"version\": 18446744073709551615}", Storage::Reading::NEWER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Storage::Reading r = Storage::read_text(c.text, 1, nullptr);
        EXPECT_EQ(r.kind, c.kind);
        // Whatever version the text named, or none at all, an accepted document comes back stamped
        // with the current one. The version -4 and the string "2" both end as 1 here, even with no
        // migration function given.
        if (r.kind == Storage::Reading::OK) {
            EXPECT_EQ(r.document["version"], 1);
        }
    }
}

// Regression: a document nested far deeper than any the app writes used to be
// taken, and copying or writing it back overflowed the stack.
TEST(ReadText, DeeplyNestedTextIsUnreadable) {
    // The brackets are balanced, so the text is well-formed JSON and only its depth can get it
    // refused.
    const size_t depth = 200000;
    std::string deep = "{\"games\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_EQ(Storage::read_text(deep, 1, nullptr).kind, Storage::Reading::CORRUPT);
    // The outer object is itself one level, so MAX_DEPTH - 1 arrays inside it nest exactly
    // MAX_DEPTH deep. That is still accepted, which guards the limit against an off-by-one.
    std::string fine = "{\"a\": " + std::string(Storage::MAX_DEPTH - 1, '[') +
                       std::string(Storage::MAX_DEPTH - 1, ']') + "}";
    EXPECT_EQ(Storage::read_text(fine, 1, nullptr).kind, Storage::Reading::OK);
    // Brackets in strings, escaped quotes among them, are text, not nesting.
    std::string in_text = "{\"a\": \"\\\"" + std::string(depth, '[') + "\", \"b\": [[1]]}";
    // The string starts with an escaped quote. A depth count that took it for the end of the
    // string would see 200000 open brackets and refuse the text.
    EXPECT_EQ(Storage::read_text(in_text, 1, nullptr).kind, Storage::Reading::OK);
}

TEST(ReadText, DocumentWithoutVersionIsMigratedFromZero) {
    // Starts at a value other than the expected 0, so a migration that is never called fails the
    // check below.
    int64_t seen = -1;
    // The migration gets the document and the version it was read as, and what it returns becomes
    // the result.
    auto r = Storage::read_text(R"({"a": 1})", 1, [&](Dict d, int64_t v) {
        seen = v;
        d["b"] = 2;
        return d;
    });
    EXPECT_EQ(seen, 0);
    // The migration adds only "b"; the version is stamped by read_text, so a migration need not
    // set it.
    EXPECT_EQ(r.document, (Dict{{"a", 1}, {"b", 2}, {"version", 1}}));
}

TEST(ReadText, TextRoundTripsThroughTheDiskForm) {
    // Covers what a text form can easily lose: a character outside ASCII, quotes inside a string,
    // and the difference between whole numbers, reals and booleans. The version is already 1, so
    // reading adds nothing and the two documents can be compared whole.
    Dict doc = {{"s", "caf\u00e9 \"quoted\""}, {"list", {1, 2.5, false}}, {"version", 1}};
    EXPECT_EQ(Storage::read_text(Storage::to_text(doc), 1, nullptr).document, doc);
}

// ---- Settings ----

SettingsStore settings_from(const std::string& text) {
    SettingsStore s;
    // Going through read_text means the store adopts a document that already carries a version,
    // even when the text names none.
    s.adopt(Storage::read_text(text, 1, nullptr).document);
    return s;
}

TEST(Settings, WrongKindsFallBackOneKeyAtATime) {
    SettingsStore s = settings_from(R"({
        "vibration": 1, "master_volume": 1, "music_volume": "loud", "sfx_volume": 0.25,
        "music_enabled": false, "animations": "false", "camera": "fisheye",
        "last_color": null, "show_coordinates": false, "unknown": 3, "version": 1})");
    struct Case {
        const char* key;
        Dict value;
    };
    // Each key is judged alone, so one bad value costs only its own setting. The last key is
    // absent from the text and answers its default.
    const Case cases[] = {
        {"vibration", true},          // 1 is no boolean
        {"master_volume", 1},         // any number serves for a volume
        {"music_volume", 0.5},        // a string does not
        {"sfx_volume", 0.25},         // kept
        {"music_enabled", false},     // kept
        {"animations", true},         // "false" is no boolean
        {"camera", "fisheye"},        // texts are not checked against a list
        {"last_color", "white"},      // null is no text
        {"show_coordinates", false},  // kept
        {"last_difficulty", "medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.get_value(c.key), c.value);
    }
    // JSON numbers compare by value, so the 1 in the table would match an integer as well as a
    // real. The kind therefore needs its own check.
    EXPECT_DOUBLE_EQ(s.get_value("master_volume").get<double>(), 1.0);
    // A whole number read for a volume is a real like any other volume: it goes
    // back to the file (and to the web page state) as 1.0.
    EXPECT_TRUE(s.get_value("master_volume").is_number_float());
    // Unlike archive entries, settings do not carry unknown keys along: adopting rebuilds the data
    // from the known keys plus the version.
    EXPECT_FALSE(s.data.contains("unknown"));
    EXPECT_EQ(s.data.size(), SettingsStore::defaults().size() + 1);  // + "version"
}

TEST(Settings, RepairedDataFollowsTheDefaultsOrder) {
    // The text names two settings, lacks the rest and has no version, so the order found below
    // cannot come from the text.
    SettingsStore s = settings_from(R"({"last_color": "black", "master_volume": 0.1})");
    std::vector<std::string> keys, expected;
    for (auto& [k, v] : s.data.items()) keys.push_back(k);
    for (auto& [k, v] : SettingsStore::defaults().items()) expected.push_back(k);
    expected.push_back("version");
    EXPECT_EQ(keys, expected);
}

TEST(Settings, GetValueOfNoSettingIsNone) {
    SettingsStore s;
    // A name that is no setting answers null, which tells it apart from a known setting whose
    // value is missing.
    EXPECT_TRUE(s.get_value("volume").is_null());
    s.data = Dict::object();  // a store whose data lacks a key answers its default
    EXPECT_EQ(s.get_value("camera"), "angled");
    s.set_value("camera", "top");
    EXPECT_EQ(s.get_value("camera"), "top");
}

// ---- Statistics ----

Dict game(const std::string& id, const std::string& category, const std::string& outcome, int64_t ended_at,
          Dict extra = Dict::object()) {
    Dict g = {{"id", id}, {"category", category}, {"outcome", outcome}, {"ended_at", ended_at}};
    // Extras are written last, so one that repeats a base key replaces its value.
    for (auto& [k, v] : extra.items()) g[k] = v;
    return g;
}

TEST(Stats, RecordRefusesDuplicatesAndUnknownCategories) {
    StatsStore s;
    EXPECT_TRUE(s.record(game("a", "easy", "win", 1)));
    // The id alone decides: another category, outcome and end time do not make it a new game.
    EXPECT_FALSE(s.record(game("a", "hard", "loss", 2)));
    // "overall" and "all" name groups of games for queries and resets, so no single game may be
    // filed under them. "Easy" shows that case counts.
    for (const char* bad : {"", "overall", "all", "Easy"})
        EXPECT_FALSE(s.record(game("b", bad, "win", 1))) << bad;
    // An id must be a non-empty string; the lines below try a missing one, a number, and a summary
    // that is no object.
    EXPECT_FALSE(s.record(game("", "easy", "win", 1)));
    EXPECT_FALSE(s.record(Dict{{"category", "easy"}}));
    EXPECT_FALSE(s.record(Dict{{"id", 5}, {"category", "easy"}}));
    EXPECT_FALSE(s.record(Dict::array()));
    EXPECT_EQ(s.games.size(), 1u);
    EXPECT_TRUE(s.has_game("a"));
    EXPECT_FALSE(s.has_game("b"));
}

TEST(Stats, RecordKeepsTheWholeSummary) {
    StatsStore s;
    // "plies" and "reason" feed none of the computed figures, yet they must be stored unchanged.
    Dict g = game("a", "local", "white", 5, {{"plies", 9}, {"reason", "checkmate"}});
    s.record(g);
    EXPECT_EQ(s.games[0], g);
}

TEST(Stats, LoadKeepsOnlyValidEntriesInOrder) {
    StatsStore s;
    s.adopt(Storage::read_text(R"({"games": [
        {"id": "1", "category": "easy"}, 7, {"category": "hard"}, {"id": "2", "category": "overall"},
        {"id": "3"}, {"id": "4", "category": 3}, {"id": "5", "category": "local", "x": [1]}], "version": 1})",
                               1, nullptr)
                .document);
    // Of the seven entries only "1" and "5" have both a text id and a known category. Neither has
    // an outcome, so a missing outcome does not disqualify an entry.
    ASSERT_EQ(s.games.size(), 2u);
    EXPECT_EQ(s.games[0]["id"], "1");
    EXPECT_EQ(s.games[1], (Dict{{"id", "5"}, {"category", "local"}, {"x", {1}}}));
    // Adopting replaces the games held before, and a "games" value that is no list leaves none.
    s.adopt(Dict{{"games", "none"}});
    EXPECT_TRUE(s.games.empty());
}

TEST(Stats, ResetByCategory) {
    struct Case {
        const char* category;
        std::vector<std::string> kept;
    };
    // "overall" clears the three computer levels but spares two-player games; only "all" clears
    // both. An unknown name removes nothing.
    const Case cases[] = {
        {"all", {}},
        {"overall", {"l"}},
        {"easy", {"m", "h", "l"}},
        {"local", {"e", "m", "h"}},
        {"nothing", {"e", "m", "h", "l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        StatsStore s;
        for (auto [id, cat] : {std::pair{"e", "easy"}, {"m", "medium"}, {"h", "hard"}, {"l", "local"}})
            s.record(game(id, cat, "win", 1));
        s.reset(c.category);
        std::vector<std::string> kept;
        for (auto& g : s.games) kept.push_back(g["id"]);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(Stats, GamesInOverallAreTheComputerGamesInRecordingOrder) {
    StatsStore s;
    s.record(game("h", "hard", "win", 3));
    s.record(game("l", "local", "draw", 1));
    s.record(game("e", "easy", "win", 2));
    // "h" ended after "e" but was recorded first and stays first: this list is not sorted by end
    // time, though the streaks in compute are.
    Dict overall = s.games_in("overall");
    ASSERT_EQ(overall.size(), 2u);
    EXPECT_EQ(overall[0]["id"], "h");
    EXPECT_EQ(overall[1]["id"], "e");
    EXPECT_EQ(s.games_in("local").size(), 1u);
}

// Each case records games (in the listed order) and checks some figures of one
// category; figures not listed are checked against 0.
struct FigureCase {
    const char* name;
    std::vector<Dict> games;
    const char* category;
    Dict figures;
};

// Streaks are counted after sorting by end time. In the first case with games that gives win, win,
// draw, win: the best streak is 2, the current one 1, and win_pct is 3 of 4, or 75. Outcomes that
// do not fit the category count as draws: "resigned" for a computer game, "win" or a missing
// outcome for a local one.
TEST(Stats, ComputeFigures) {
    // A missing colour counts as White, while a present value other than "white" counts as Black,
    // as "purple", null, 0 and "" do in the cases below. Local games count for neither side.
    const Dict as_black = {{"color", "black"}};
    // An assisted win still counts in wins and streaks but not in unassisted_wins: two wins with
    // one assisted give 1. Games without the key are unassisted.
    const Dict assisted = {{"assisted", true}};
    // clang-format off
    const std::vector<FigureCase> cases = {
        {"no games", {}, "overall", Dict::object()},
        {"streaks follow the end time, not the recording order",
         {game("4", "easy", "win", 40), game("2", "easy", "win", 20), game("1", "easy", "win", 10),
          game("3", "easy", "draw", 30)},
         "easy",
         {{"games", 4}, {"wins", 3}, {"draws", 1}, {"win_pct", 75.0}, {"current_streak", 1},
          {"best_streak", 2}, {"as_white", 4}, {"unassisted", 4}, {"unassisted_wins", 3}}},
        {"a loss breaks the streak; overall merges the levels by end time",
         {game("a", "easy", "win", 1), game("b", "hard", "loss", 2), game("c", "medium", "win", 3),
          game("d", "hard", "win", 4), game("l", "local", "white", 5)},
         "overall",
         {{"games", 4}, {"wins", 3}, {"losses", 1}, {"win_pct", 75.0}, {"current_streak", 2},
          {"best_streak", 2}, {"as_white", 4}, {"unassisted", 4}, {"unassisted_wins", 3}}},
        {"sides, assistance and unknown outcomes",
         {game("a", "medium", "win", 1, as_black), game("b", "medium", "win", 2, assisted),
          game("c", "medium", "resigned", 3, {{"color", "purple"}}), game("d", "medium", "loss", 4)},
         "medium",
         {{"games", 4}, {"wins", 2}, {"losses", 1}, {"draws", 1}, {"win_pct", 50.0}, {"best_streak", 2},
          {"as_white", 2}, {"as_black", 2}, {"assisted", 1}, {"unassisted", 3}, {"unassisted_wins", 1}}},
        {"a side that is present but no text is not White",
         {game("a", "easy", "win", 1, {{"color", nullptr}}), game("b", "easy", "loss", 2, {{"color", 0}}),
          game("c", "easy", "draw", 3, {{"color", ""}}), game("d", "easy", "draw", 4)},
         "easy",
         {{"games", 4}, {"wins", 1}, {"losses", 1}, {"draws", 2}, {"win_pct", 25.0}, {"best_streak", 1},
          {"as_white", 1}, {"as_black", 3}, {"unassisted", 4}, {"unassisted_wins", 1}}},
        {"two-player games count only their own figures",
         {game("a", "local", "white", 1, {{"seconds", 30}, {"moves", 20}}),
          game("b", "local", "black", 2, {{"seconds", 31}, {"moves", 5}, {"color", "black"}}),
          game("c", "local", "win", 3, assisted), Dict{{"id", "d"}, {"category", "local"}}},
         "local",
         {{"games", 4}, {"draws", 2}, {"white_wins", 1}, {"black_wins", 1}, {"total_seconds", 61},
          {"avg_seconds", 15}, {"total_moves", 25}, {"assisted", 1}, {"unassisted", 3}}},
        {"average of 10, 11, 11 seconds",
         {game("a", "hard", "loss", 1, {{"seconds", 10}}), game("b", "hard", "loss", 2, {{"seconds", 11}}),
          game("c", "hard", "loss", 3, {{"seconds", 11}})},
         "hard",
         {{"games", 3}, {"losses", 3}, {"total_seconds", 32}, {"avg_seconds", 11}, {"as_white", 3},
          {"unassisted", 3}}},
        {"average of 10 and 11 seconds rounds the half up",
         {game("a", "hard", "loss", 1, {{"seconds", 10}}), game("b", "hard", "loss", 2, {{"seconds", 11}})},
         "hard",
         {{"games", 2}, {"losses", 2}, {"total_seconds", 21}, {"avg_seconds", 11}, {"as_white", 2},
          {"unassisted", 2}}},
        {"negative halves round away from zero; reals truncate",
         {game("a", "easy", "draw", 1, {{"seconds", -10.9}, {"moves", 2.7}}),
          game("b", "easy", "draw", 2, {{"seconds", -11}, {"moves", "many"}})},
         "easy",
         {{"games", 2}, {"draws", 2}, {"total_seconds", -21}, {"avg_seconds", -11}, {"total_moves", 2},
          {"as_white", 2}, {"unassisted", 2}}},
        {"hostile sums saturate",
         {game("a", "easy", "draw", 1, {{"seconds", 1e300}}), game("b", "easy", "draw", 2, {{"seconds", 1e300}})},
         "easy",
         {{"games", 2}, {"draws", 2}, {"total_seconds", INT64_MAX}, {"avg_seconds", INT64_MAX / 2 + 1},
          {"as_white", 2}, {"unassisted", 2}}},
    };
    // clang-format on
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatsStore s;
        // A refused game would leave the figures describing fewer games than the case lists, so
        // the case stops there.
        for (const Dict& g : c.games) ASSERT_TRUE(s.record(g));
        // Seconds are cut to whole numbers before summing, and the average is rounded afterwards:
        // -10.9 and -11 give -10 - 11 = -21, and -10.5 rounds to -11. Values too large for int64_t
        // are clamped, as is their sum. INT64_MAX is odd, so half of it ends in .5 and rounds up
        // to INT64_MAX / 2 + 1.
        Dict got = s.compute(c.category);
        // The loop below visits only the figures that are present, so a missing one would go
        // unnoticed without this count.
        ASSERT_EQ(got.size(), 17u);
        // The comparison below turns both sides into doubles and would hide an integer here. The
        // kind must hold with no games too, when the value is 0.
        EXPECT_TRUE(got["win_pct"].is_number_float());
        for (auto& [key, value] : got.items()) {
            SCOPED_TRACE(key);
            // The figures are const, and reading an absent key of a const JSON object is
            // undefined, hence the contains check. Dict(0) needs parentheses, since braces would
            // build a list holding 0.
            Dict want = c.figures.contains(key) ? c.figures[key] : Dict(0);
            EXPECT_DOUBLE_EQ(value.get<double>(), want.get<double>());
        }
    }
}

TEST(Stats, OneWinInThreeGames) {
    StatsStore s;
    s.record(game("a", "easy", "win", 1));
    s.record(game("b", "easy", "loss", 2));
    s.record(game("c", "easy", "draw", 3));
    // The percentage keeps its fraction; it is not rounded to a whole number or to fixed decimals.
    EXPECT_DOUBLE_EQ(s.compute("easy")["win_pct"].get<double>(), 100.0 / 3.0);
}

TEST(Stats, FiguresKeepTheirDocumentedOrder) {
    const std::vector<std::string> expected = {
        "games",       "wins",          "losses",          "draws",       "win_pct",   "current_streak",
        "best_streak", "total_seconds", "avg_seconds",     "total_moves", "as_white",  "as_black",
        "assisted",    "unassisted",    "unassisted_wins", "white_wins",  "black_wins"};
    std::vector<std::string> keys;
    // An empty store still gives every figure, so the order can be checked without games. items()
    // only refers to its object, so the figures are held by name during the loop.
    const Dict figures = StatsStore().compute("overall");
    for (auto& [k, v] : figures.items()) keys.push_back(k);
    EXPECT_EQ(keys, expected);
}

}  // namespace

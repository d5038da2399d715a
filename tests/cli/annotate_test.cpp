// `torvane-engine annotate`: the same games out with evaluations, glyphs and
// accuracy tags, read back to the same moves; bad input answered in words.
#include "cli/annotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/pgn_reader.h"
#include "support/temp_dir.h"

namespace {

constexpr int64_t TEST_NODES = 20000;

const char* const GAMES =
    "[Event \"Club\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
    "1. e4 {book} e5 (1... c5) 2. Nf3 $1 Qg5?! 3. Nxg5 1-0\n\n"
    "[Event \"Broken\"]\n\n1. e4 e5 2. Ke3 *\n\n"
    "[Event \"Mate\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# 1-0\n";

TEST(Annotate, GamesComeBackWithEvaluationsGlyphsAndAccuracy) {
    std::ostringstream out, err;
    const int rc = Annotate::run_text(GAMES, "games.pgn", TEST_NODES, out, err);
    EXPECT_EQ(rc, 1);  // one game could not be read
    EXPECT_EQ(err.str(), "annotate: games.pgn: game 2, move 2. Ke3: not a legal move in the position\n");
    std::string text = out.str();

    const PgnReader::Result back = PgnReader::read(text);
    EXPECT_TRUE(back.errors.empty());
    ASSERT_EQ(back.games.size(), 2u);
    const PgnReader::Result original = PgnReader::read(GAMES);
    EXPECT_EQ(back.games[0].game.moves, original.games[0].game.moves);
    EXPECT_EQ(back.games[1].game.moves, original.games[1].game.moves);
    EXPECT_EQ(back.games[1].game.start_fen, original.games[1].game.start_fen);
    // The games' tags stay; missing required ones are unknown, not made up.
    EXPECT_EQ(back.games[0].tag("White"), "Ann");
    EXPECT_EQ(back.games[0].tag("Date"), "????.??.??");
    EXPECT_EQ(back.games[0].tag("Result"), "1-0");
    EXPECT_FALSE(back.games[0].tag("WhiteAccuracy").empty());
    EXPECT_FALSE(back.games[0].tag("BlackAccuracy").empty());
    // Black made no move in the mate game: no accuracy for Black there.
    EXPECT_TRUE(back.games[1].tag("BlackAccuracy").empty());

    // One evaluation per move; the queen's loss is a blunder; the old glyphs are gone.
    const std::regex eval(R"(\{ \[%eval (#-?\d+|-?\d+\.\d\d)\] \})");
    const auto evals =
        std::distance(std::sregex_iterator(text.begin(), text.end(), eval), std::sregex_iterator());
    EXPECT_EQ(evals, 5 + 1);
    std::replace(text.begin(), text.end(), '\n', ' ');  // the move text is wrapped
    EXPECT_NE(text.find("Qg5 $4 { [%eval"), std::string::npos) << text;
    EXPECT_EQ(text.find("$1"), std::string::npos);
    EXPECT_EQ(text.find("book"), std::string::npos);
    EXPECT_NE(text.find("Ra8# { [%eval #0] } 1-0"), std::string::npos) << text;
}

TEST(Annotate, ArgumentsAndFilesAreAnsweredInWords) {
    const std::string dir = temp_dir("annotate");
    const std::string good = dir + "/one.pgn";
    std::ofstream(good) << "1. e4 e5 *\n";
    const std::string empty = dir + "/empty.pgn";
    std::ofstream(empty) << "\n";
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* err;  // the start of standard error
    };
    const Case cases[] = {
        {{good, "--nodes", "5000"}, 0, ""},
        {{}, 2, "usage: torvane-engine annotate"},
        {{good, "more.pgn"}, 2, "usage:"},
        {{"--nodes", "x", good}, 2, "annotate: --nodes takes a number"},
        {{"--nodes", "10", good}, 2, "annotate: --nodes takes a number"},
        {{"--deep-nodes", "20000", "--select-drop", "0", "--nodes", "5000", good}, 0, ""},
        {{"--deep-nodes", "-5", good}, 2, "annotate: --deep-nodes takes a number"},
        {{"--select-drop", "1.5", good}, 2, "annotate: --select-drop takes a number"},
        {{"--select-drop", "nan", good}, 2, "annotate: --select-drop takes a number"},
        {{good, "--select-drop"}, 2, "usage:"},
        {{dir + "/missing.pgn"}, 1, "annotate: can't open "},
        {{dir}, 1, "annotate: "},  // "... is a folder, not a PGN file"
        {{empty}, 1, "annotate: "},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(Annotate::run(c.args, out, err), c.rc) << err.str();
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
        if (c.args.size() == 1 && c.args[0] == dir) {
            EXPECT_EQ(err.str(), "annotate: " + dir + " is a folder, not a PGN file\n");
        }
        if (c.rc == 0) {
            EXPECT_NE(out.str().find("1. e4 { [%eval"), std::string::npos);
        }
    }
    remove_temp_dir(dir);
}

}  // namespace

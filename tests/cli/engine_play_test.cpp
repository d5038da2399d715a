// The playing commands of torvane-engine: go in all its forms, stop, the Level
// option, ucinewgame and bench, driven through the command loop with string streams,
// and one scripted conversation with the real binary.
#include "cli/engine_play.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/uci.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A command loop with the playing commands attached, fed one line at a time.
struct Engine {
    std::istringstream in;
    std::ostringstream out;
    UciEngine uci{in, out};
    EnginePlay play{[this](std::string_view line) { uci.send(line); }};

    Engine() { play.attach(uci); }

    void say(const std::string& line) { uci.handle(line); }
    // The output so far (only once no search is running).
    std::vector<std::string> output() {
        play.wait();
        return lines_of(out.str());
    }
    std::vector<std::string> with_prefix(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& l : output())
            if (starts_with(l, prefix)) found.push_back(l);
        return found;
    }
};

TEST(GoLimits, ParsesWordsAndSkipsMalformedOnes) {
    struct Case {
        const char* args;
        int depth;
        int64_t movetime, wtime, btime, winc, binc;
        int movestogo;
        bool infinite;
    };
    const Case cases[] = {
        {"depth 5", 5, -1, -1, -1, -1, -1, -1, false},
        {"movetime 250", -1, 250, -1, -1, -1, -1, -1, false},
        {"wtime 60000 btime 50000 winc 1000 binc 900 movestogo 20", -1, -1, 60000, 50000, 1000, 900, 20,
         false},
        {"infinite", -1, -1, -1, -1, -1, -1, -1, true},
        {"depth x movetime", -1, -1, -1, -1, -1, -1, -1, false},
        {"depth -3 movestogo 0 wtime -50", -1, -1, 0, -1, -1, -1, -1, false},
        {"depth 99999999999999999999 movetime 12abc", -1, -1, -1, -1, -1, -1, -1, false},
        {"ponder searchmoves e2e4 depth 2", 2, -1, -1, -1, -1, -1, -1, false},
        {"depth 1000", ChessSearch::MAXP - 8, -1, -1, -1, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        const GoLimits g = GoLimits::parse(c.args);
        EXPECT_EQ(g.depth, c.depth) << c.args;
        EXPECT_EQ(g.movetime, c.movetime) << c.args;
        EXPECT_EQ(g.wtime, c.wtime) << c.args;
        EXPECT_EQ(g.btime, c.btime) << c.args;
        EXPECT_EQ(g.winc, c.winc) << c.args;
        EXPECT_EQ(g.binc, c.binc) << c.args;
        EXPECT_EQ(g.movestogo, c.movestogo) << c.args;
        EXPECT_EQ(g.infinite, c.infinite) << c.args;
    }
}

TEST(GoLimits, ClockShareIsSensible) {
    // No clock: no budget. A fixed move time is kept, a little under.
    EXPECT_EQ(GoLimits::parse("depth 4").budget_ms(Chess::WHITE), -1);
    EXPECT_NEAR(static_cast<double>(GoLimits::parse("movetime 1000").budget_ms(Chess::WHITE)), 1000.0, 20.0);
    // Each side reads its own clock.
    const GoLimits g = GoLimits::parse("wtime 60000 btime 6000 winc 0 binc 0");
    EXPECT_GT(g.budget_ms(Chess::WHITE), 1000);
    EXPECT_LT(g.budget_ms(Chess::WHITE), 4000);
    EXPECT_LT(g.budget_ms(Chess::BLACK), 400);
    // Few moves to the control: a larger share, never more than a quarter of the clock.
    EXPECT_GT(GoLimits::parse("wtime 60000 movestogo 2").budget_ms(Chess::WHITE), 10000);
    EXPECT_LE(GoLimits::parse("wtime 60000 movestogo 1").budget_ms(Chess::WHITE), 15000);
    // Increment counts; a nearly empty clock still gives a positive budget.
    EXPECT_GT(GoLimits::parse("wtime 10000 winc 2000").budget_ms(Chess::WHITE),
              GoLimits::parse("wtime 10000").budget_ms(Chess::WHITE) + 1000);
    EXPECT_GE(GoLimits::parse("wtime 0").budget_ms(Chess::WHITE), 1);
}

TEST(EnginePlay, UciListsTheLevelOption) {
    Engine e;
    e.say("uci");
    const std::vector<std::string> out = e.output();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), "uciok");
    EXPECT_EQ(out[out.size() - 2], EnginePlay::LEVEL_OPTION);
}

TEST(EnginePlay, GoDepthAnswersWithInfoAndALegalMove) {
    Engine e;
    e.say("position startpos moves e2e4 e7e5 g1f3");
    e.say("go depth 4");
    const std::vector<std::string> info = e.with_prefix("info depth");
    ASSERT_EQ(info.size(), 4u);
    EXPECT_TRUE(starts_with(info[3], "info depth 4 score cp ")) << info[3];
    EXPECT_NE(info[3].find(" nodes "), std::string::npos);
    EXPECT_NE(info[3].find(" nps "), std::string::npos);
    EXPECT_NE(info[3].find(" time "), std::string::npos);
    EXPECT_NE(info[3].find(" pv "), std::string::npos);
    const std::vector<std::string> best = e.with_prefix("bestmove ");
    ASSERT_EQ(best.size(), 1u);
    EXPECT_NE(e.uci.game().pos.move_from_uci(best[0].substr(9)), 0) << best[0];
}

TEST(EnginePlay, MateScoresAndNoMove) {
    Engine e;
    e.say("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.say("go depth 5");
    EXPECT_EQ(e.with_prefix("bestmove ").back(), "bestmove a1a8");
    EXPECT_NE(e.with_prefix("info depth").back().find("score mate 1 "), std::string::npos);
    // Checkmated: nothing to play.
    e.say("position startpos moves f2f3 e7e5 g2g4 d8h4");
    e.say("go movetime 100");
    EXPECT_EQ(e.with_prefix("bestmove ").back(), "bestmove 0000");
}

TEST(EnginePlay, StopEndsInfiniteSearchPromptly) {
    Engine e;
    e.say("position startpos");
    e.say("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(e.play.searching());
    const auto t0 = std::chrono::steady_clock::now();
    e.say("stop");
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_FALSE(e.play.searching());
    // Generous: only a hang should fail here; the real figure is a few ms.
    EXPECT_LT(waited, std::chrono::seconds(2));
    ASSERT_EQ(e.with_prefix("bestmove ").size(), 1u);
}

TEST(EnginePlay, InfiniteSearchHoldsItsMoveUntilStop) {
    Engine e;
    e.say("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.say("go infinite");
    // The mate is found at once, but the answer waits for "stop".
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(e.play.searching());
    e.say("isready");
    e.say("stop");
    EXPECT_EQ(e.with_prefix("bestmove ").back(), "bestmove a1a8");
    EXPECT_EQ(e.with_prefix("readyok").size(), 1u);
}

TEST(EnginePlay, LevelOptionAndMalformedOptions) {
    Engine e;
    e.say("setoption name Level value easy");
    EXPECT_EQ(e.play.level(), "easy");
    e.say("position startpos");
    e.say("go movetime 2000");
    // The level's own depth limit applies.
    const std::vector<std::string> info = e.with_prefix("info depth");
    ASSERT_FALSE(info.empty());
    EXPECT_TRUE(starts_with(info.back(), "info depth 2 ")) << info.back();
    e.say("setoption name Level value impossible");
    e.say("setoption name Hash value 64");
    e.say("setoption");
    e.say("setoption name");
    e.say("setoption value easy");
    EXPECT_EQ(e.play.level(), "easy");
    e.say("setoption name level value FULL");
    EXPECT_EQ(e.play.level(), "");
    EXPECT_EQ(e.with_prefix("info string unknown level").size(), 1u);
    EXPECT_EQ(e.with_prefix("info string unknown option").size(), 4u);
}

TEST(EnginePlay, BenchIsADeterministicSignature) {
    Engine e;
    e.say("bench 4");
    e.say("bench 4");
    e.say("bench 0");
    e.say("bench deep");
    const std::vector<std::string> totals = e.with_prefix("Nodes searched: ");
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(e.with_prefix("info string invalid bench depth").size(), 2u);
}

TEST(EnginePlay, ManyRoundsStayCorrect) {
    Engine e;
    const char* const openings[] = {"e2e4 e7e5", "d2d4 d7d5 c2c4", "g1f3", "e2e4 c7c5 g1f3 d7d6"};
    for (int round = 0; round < 200; ++round) {
        if (round % 50 == 0) e.say("ucinewgame");
        e.say(std::string("position startpos moves ") + openings[round % 4]);
        e.say("go depth 2");
        e.play.wait();
    }
    const std::vector<std::string> best = e.with_prefix("bestmove ");
    ASSERT_EQ(best.size(), 200u);
    for (const std::string& b : best) EXPECT_NE(b, "bestmove 0000");
}

// The real binary, with a script that includes malformed commands.
TEST(EngineBinary, ScriptedConversation) {
    const std::string script = ::testing::TempDir() + "engine_script.txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "uci\n"
            "isready\n"
            "setoption name Level value medium\n"
            "setoption name Level value nonsense\n"
            "ucinewgame\n"
            "position startpos moves e2e4 e7e5 e1e8\n"
            "go depth\n"
            "go wtime 3000 btime 3000 winc 100 binc 100\n"
            "isready\n"
            "position fen not a fen\n"
            "garbage command here\n"
            "go infinite\n"
            "stop\n"
            "quit\n",
            f);
        std::fclose(f);
    }
    const std::string command = std::string(TORVANE_ENGINE_PATH) + " < " + script;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    const std::vector<std::string> out = lines_of(text);
    int bestmoves = 0, readyoks = 0;
    bool uciok = false;
    for (const std::string& l : out) {
        bestmoves += starts_with(l, "bestmove ") ? 1 : 0;
        readyoks += l == "readyok" ? 1 : 0;
        uciok = uciok || l == "uciok";
    }
    EXPECT_TRUE(uciok);
    EXPECT_EQ(readyoks, 2);
    // "go depth" without a number is a plain go; with the clock; and the stopped infinite one.
    EXPECT_EQ(bestmoves, 3) << text;
    EXPECT_NE(text.find("info string unknown level nonsense"), std::string::npos);
}

}  // namespace

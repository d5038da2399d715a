// The playing commands of torvane-engine: go in all its forms, stop, the Level
// option, ucinewgame and bench, driven through the command loop with string streams,
// and one scripted conversation with the real binary.
#include "cli/engine_play.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ai/difficulty.h"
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

TEST(GoLimits, SearchmovesNodesAndMate) {
    const GoLimits g = GoLimits::parse("searchmoves e2e4 d2d4 nodes 5000 mate 3 searchmoves g1f3");
    EXPECT_EQ(g.searchmoves, (std::vector<std::string>{"e2e4", "d2d4", "g1f3"}));
    EXPECT_EQ(g.nodes, 5000);
    EXPECT_EQ(g.mate, 3);
    // A keyword ends the list; bad counts are absent.
    const GoLimits h = GoLimits::parse("searchmoves infinite nodes -1 mate 0 mate x");
    EXPECT_TRUE(h.searchmoves.empty());
    EXPECT_TRUE(h.infinite);
    EXPECT_EQ(h.nodes, -1);
    EXPECT_EQ(h.mate, -1);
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

TEST(GoLimits, ClockLimitIsAFewSharesSafelyInsideTheClock) {
    struct Case {
        const char* args;
        int color;
        int64_t at_least, at_most;  // the limit's bounds, besides never below the budget
    };
    const Case cases[] = {
        {"depth 4", Chess::WHITE, -1, -1},
        {"movetime 1000", Chess::WHITE, 980, 1000},  // the budget itself
        {"wtime 10000 btime 10000 winc 100 binc 100", Chess::WHITE, 700, 3300},
        {"wtime 60000 btime 900 winc 0 binc 0", Chess::BLACK, 1, 290},
        {"wtime 60000 movestogo 1", Chess::WHITE, 15000, 19990},
        {"wtime 300 winc 100", Chess::WHITE, 60, 90},
        {"wtime 0", Chess::WHITE, 1, 1},
    };
    for (const Case& c : cases) {
        const GoLimits g = GoLimits::parse(c.args);
        const int64_t limit = g.limit_ms(c.color);
        EXPECT_GE(limit, c.at_least) << c.args;
        EXPECT_LE(limit, c.at_most) << c.args;
        EXPECT_GE(limit, g.budget_ms(c.color)) << c.args;
    }
}

// Whatever the clock, the move's hard limit leaves two thirds of it (less the
// reply's overhead) on the clock: a low clock with a large increment or a control
// one move away included.
TEST(GoLimits, NoClockSituationRisksTheFlag) {
    for (int64_t left : {0, 1, 30, 31, 60, 100, 300, 1000, 10000, 600000})
        for (int64_t inc : {0, 100, 2000})
            for (int togo : {0, 1, 2, 40}) {
                std::string args = "wtime " + std::to_string(left) + " winc " + std::to_string(inc);
                if (togo > 0) args += " movestogo " + std::to_string(togo);
                const GoLimits g = GoLimits::parse(args);
                const int64_t budget = g.budget_ms(Chess::WHITE), limit = g.limit_ms(Chess::WHITE);
                EXPECT_GE(budget, 1) << args;
                EXPECT_GE(limit, budget) << args;
                EXPECT_LE(limit, std::max<int64_t>(1, (left - 30) / 3)) << args;
            }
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
    for (const char* id : Difficulty::LEVELS) {
        e.say(std::string("setoption name Level value ") + id);
        EXPECT_EQ(e.play.level(), id);
        EXPECT_NE(std::string(EnginePlay::LEVEL_OPTION).find(std::string(" var ") + id), std::string::npos)
            << id;
    }
    e.say("setoption name Level value easy");
    e.say("setoption name Level value impossible");
    e.say("setoption name Threads value 4");
    e.say("setoption");
    e.say("setoption name");
    e.say("setoption value easy");
    EXPECT_EQ(e.play.level(), "easy");
    e.say("setoption name level value FULL");
    EXPECT_EQ(e.play.level(), "");
    EXPECT_EQ(e.with_prefix("info string unknown level").size(), 1u);
    EXPECT_EQ(e.with_prefix("info string unknown option").size(), 4u);
}

TEST(EnginePlay, StrengthLimitPlaysAtTheRating) {
    const auto [low, high] = Difficulty::rating_range();
    ASSERT_GT(low, 0) << "the packaged levels carry their ratings";
    ASSERT_LT(low, high);
    Engine e;
    e.say("uci");
    const std::string range = " min " + std::to_string(low) + " max " + std::to_string(high);
    EXPECT_EQ(e.with_prefix("option name UCI_Elo type spin default ").at(0).find(range) != std::string::npos,
              true);
    EXPECT_EQ(e.with_prefix(EnginePlay::LIMIT_STRENGTH_OPTION).size(), 1u);
    // Below the range: held at the weakest level, which scores every move by a
    // search of its own depth and reports the one it picked.
    e.say("setoption name UCI_LimitStrength value true");
    e.say("setoption name UCI_Elo value " + std::to_string(low - 300));
    EXPECT_TRUE(e.play.limit_strength());
    EXPECT_EQ(e.play.elo(), low);
    e.say("position startpos");
    e.say("go movetime 3000");
    const Dict weakest = Difficulty::level_for_rating(low);
    for (const char* key : {"loss_mean", "mistake_chance", "scan_depth", "time_ms"})
        EXPECT_EQ(weakest[key], Difficulty::get_level("beginner")[key]) << key;
    const std::string depth = std::to_string(weakest.value("scan_depth", 0) + 1);
    ASSERT_EQ(e.with_prefix("info depth").size(), 1u);
    EXPECT_TRUE(starts_with(e.with_prefix("info depth").back(), "info depth " + depth + " "))
        << e.with_prefix("info depth").back();
    const std::string best = e.with_prefix("bestmove ").back().substr(9);
    EXPECT_NE(e.with_prefix("info depth").back().find(" pv " + best), std::string::npos);
    // Limit off: the Level (full strength here) plays again.
    e.say("setoption name UCI_LimitStrength value false");
    e.say("go depth 5");
    EXPECT_TRUE(starts_with(e.with_prefix("info depth").back(), "info depth 5 "));
    // Above the range: held at the strongest point.
    e.say("setoption name UCI_Elo value " + std::to_string(high + 400));
    EXPECT_EQ(e.play.elo(), high);
    e.say("setoption name UCI_Elo value " + std::to_string(low));
    e.say("setoption name UCI_Elo value strong");
    e.say("setoption name UCI_LimitStrength value maybe");
    EXPECT_EQ(e.with_prefix("info string invalid value").size(), 2u);
    EXPECT_EQ(e.play.elo(), low);
}

TEST(EnginePlay, HashSizesTheTableAtFullStrengthOnly) {
    Engine e;
    e.say("uci");
    EXPECT_EQ(e.with_prefix("option name Hash ").at(0), EnginePlay::hash_option());
    e.say("position startpos moves e2e4");
    struct Case {
        const char* value;
        int hash_mb;   // as set
        int table_mb;  // as the next full-strength search has it
    };
    const Case cases[] = {
        {"64", 64, 64},
        {"48", 48, 32},  // between powers of two: rounded down
        {"1", 1, 1},
        {"0", 1, 1},  // held within range
        {"-5", 1, 1},
        {"4096", EnginePlay::MAX_HASH_MB, EnginePlay::MAX_HASH_MB},
        {"lots", EnginePlay::MAX_HASH_MB, EnginePlay::MAX_HASH_MB},  // not a number: unchanged
    };
    for (const Case& c : cases) {
        e.say(std::string("setoption name Hash value ") + c.value);
        EXPECT_EQ(e.play.hash_mb(), c.hash_mb) << c.value;
        if (c.table_mb == EnginePlay::MAX_HASH_MB) continue;  // no need to touch a GiB
        e.say("go depth 3");
        e.play.wait();
        EXPECT_EQ(e.play.table_mb(), c.table_mb) << c.value;
    }
    EXPECT_EQ(e.with_prefix("info string invalid value").size(), 1u);
    // A level plays with the table it was rated with, whatever Hash says.
    e.say("setoption name Hash value 64");
    e.say("setoption name Level value hard");
    e.say("go depth 3");
    e.play.wait();
    EXPECT_EQ(e.play.table_mb(), 1 << (ChessSearch::TT_BITS - 16));
    e.say("setoption name Level value full");
    e.say("go depth 3");
    e.play.wait();
    EXPECT_EQ(e.play.table_mb(), 64);
    EXPECT_EQ(e.with_prefix("bestmove ").size(), 7u);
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

// ---- Sessions with the real binary ----

using Clk = std::chrono::steady_clock;

// torvane-engine on a pair of pipes, with lines read under a deadline. Timing
// limits in the cases below are generous for a loaded machine; they only tell a
// prompt answer from one that waits for a search, a clock or a hang.
class EngineProcess {
public:
    EngineProcess() {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            execl(TORVANE_ENGINE_PATH, TORVANE_ENGINE_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        _in = to_child[1];
        _out = from_child[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~EngineProcess() {
        close_input();
        if (_pid > 0 && !_exited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) close(_out);
    }
    bool started() const { return _pid > 0; }

    void send(const std::string& text) {
        size_t done = 0;
        while (_in >= 0 && done < text.size()) {
            const ssize_t n = write(_in, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    void close_input() {
        if (_in >= 0) close(_in);
        _in = -1;
    }
    // The first line from now on that starts with `prefix`, within `ms`; none on
    // timeout or end of output. Every line read is kept in `seen`.
    std::optional<std::string> expect(const std::string& prefix, int ms) {
        const auto deadline = Clk::now() + std::chrono::milliseconds(ms);
        for (;;) {
            while (_next < seen.size()) {
                const std::string& line = seen[_next++];
                if (starts_with(line, prefix)) return line;
            }
            if (!_read_some(deadline)) return std::nullopt;
        }
    }
    // True when the process ends within `ms` (its output is drained meanwhile).
    bool exits_within(int ms) {
        const auto deadline = Clk::now() + std::chrono::milliseconds(ms);
        while (_read_some(deadline)) {
        }
        while (Clk::now() < deadline) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _exited = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::vector<std::string> seen;

private:
    // Reads what is there (waiting until `deadline`); false at the deadline or the end.
    bool _read_some(Clk::time_point deadline) {
        if (_out < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clk::now()).count();
        if (left <= 0) return false;
        pollfd fd{_out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
        char buf[65536];
        const ssize_t n = read(_out, buf, sizeof buf);
        if (n <= 0) {
            close(_out);
            _out = -1;
            return false;
        }
        _partial.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = _partial.find('\n')) != std::string::npos;) {
            seen.push_back(_partial.substr(0, nl));
            _partial.erase(0, nl + 1);
        }
        return true;
    }

    pid_t _pid = -1;
    int _in = -1, _out = -1;
    bool _exited = false;
    size_t _next = 0;
    std::string _partial;
};

// A position given as "fen <FEN> [moves ...]" or "startpos [moves ...]", built with
// plain make_move (no game rules), and whether `uci` is a legal move there.
bool legal_in(const std::string& position, const std::string& uci) {
    std::istringstream in(position);
    std::string word, fen;
    in >> word;
    if (word == "startpos") {
        fen = Chess::START_FEN;
        in >> word;
    } else {
        while (in >> word && word != "moves") fen += (fen.empty() ? "" : " ") + word;
    }
    std::optional<ChessPosition> pos = ChessPosition::from_fen(fen);
    if (!pos) return false;
    while (in >> word) {
        const int32_t m = pos->move_from_uci(word);
        if (m == 0 || !pos->is_legal(m)) return false;
        pos->make_move(m);
    }
    const int32_t m = pos->move_from_uci(uci);
    return m != 0 && pos->is_legal(m);
}

std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

const char* const MANY_QUEENS = "fen rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1";
// Black mates in three with ...Bc5+; after one ply the engine prefers another move.
const char* const MATE_IN_THREE = "fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1";

TEST(EngineSession, QuitAndEndOfInputEndAnySearchAtOnce) {
    struct Case {
        const char* name;
        const char* go;
        bool quit;  // else the input ends
    };
    const Case cases[] = {
        {"quit during movetime 5000", "go movetime 5000", true},
        {"quit during depth 1000000", "go depth 1000000", true},
        {"quit during a clock of ten minutes", "go wtime 600000 btime 600000", true},
        {"quit during infinite", "go infinite", true},
        {"end of input during movetime 5000", "go movetime 5000", false},
        {"end of input during depth 1000000", "go depth 1000000", false},
        {"end of input during a clock of ten minutes", "go wtime 600000 btime 600000", false},
    };
    for (const Case& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(e.started());
        e.send(std::string("position startpos moves e2e4\n") + c.go + "\n");
        // Thinking has begun.
        ASSERT_TRUE(e.expect("info depth 2 ", 5000)) << c.name;
        const auto t0 = Clk::now();
        if (c.quit) {
            e.send("quit\n");
        } else {
            e.close_input();
            // The stopped search's move is still given.
            const std::optional<std::string> best = e.expect("bestmove ", 1000);
            ASSERT_TRUE(best) << c.name;
            EXPECT_TRUE(legal_in("startpos moves e2e4", best->substr(9))) << c.name << ": " << *best;
        }
        EXPECT_TRUE(e.exits_within(1000)) << c.name;
        EXPECT_LT(Clk::now() - t0, std::chrono::milliseconds(1000)) << c.name;
    }
}

TEST(EngineSession, EveryPositionWithALegalMoveGetsOne) {
    struct Case {
        const char* name;
        std::string position;
        std::string go;
        int within_ms;
    };
    const std::string shuffle = repeated(" g1f3 g8f6 f3g1 f6g8", 4);
    const Case cases[] = {
        // The clock holds in the first iteration too.
        {"many queens, movetime 300", MANY_QUEENS, "go movetime 300", 1000},
        {"many queens, a 300 ms clock", MANY_QUEENS, "go wtime 300 btime 300", 1000},
        {"many queens, movetime 1000", MANY_QUEENS, "go movetime 1000", 3000},
        // Positions a game would have ended, which the other side still plays on.
        {"bare kings", "fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "go depth 3", 10000},
        {"lone bishop", "fen 4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "go depth 3", 10000},
        {"lone knight", "fen 4k3/8/8/8/8/8/8/2N1K3 b - - 0 1", "go movetime 200", 10000},
        {"halfmove clock 150", "fen 4k3/8/8/8/8/8/4P3/4K3 w - - 150 200", "go depth 4", 10000},
        {"halfmove clock 100", "fen r3k3/8/8/8/8/8/8/4K2R b - - 100 90", "go depth 4", 10000},
        {"after a fivefold repetition", "startpos moves" + shuffle, "go depth 3", 10000},
        {"a move after the fivefold repetition", "startpos moves" + shuffle + " e2e4", "go depth 3", 10000},
        {"a thousand plies of repetitions",
         "startpos moves" + repeated(" g1f3 g8f6 f3g1 f6g8", 250) + " d2d4", "go depth 3", 10000},
        // Twenty thousand plies without a capture, far past any real game.
        {"twenty thousand plies of repetitions", "startpos moves" + repeated(" g1f3 g8f6 f3g1 f6g8", 5000),
         "go depth 3", 30000},
    };
    for (const Case& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(e.started());
        e.send("position " + c.position + "\n" + c.go + "\n");
        const std::optional<std::string> best = e.expect("bestmove ", c.within_ms);
        ASSERT_TRUE(best) << c.name;
        EXPECT_TRUE(legal_in(c.position, best->substr(9))) << c.name << ": " << *best;
        // The history is taken whole, and the display and the PGN still work on it.
        e.send("d\npgn\n");
        ASSERT_TRUE(e.expect("Legal: ", 5000)) << c.name;
        EXPECT_TRUE(e.expect("[Result \"*\"]", 5000)) << c.name;
        for (const std::string& l : e.seen)
            EXPECT_FALSE(starts_with(l, "info string illegal")) << c.name << l;
        e.send("quit\n");
        EXPECT_TRUE(e.exits_within(5000)) << c.name;
    }
}

TEST(EngineSession, GoLimitsAndCommandsDuringASearch) {
    struct Step {
        std::string send;
        const char* expect;  // a line starting with this, or nullptr
        int within_ms;
        std::vector<std::string> allowed;  // when not empty: the bestmove must be one of these
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"searchmoves limits the root",
         {{"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 4 searchmoves g1f1 g1h1 a1a2\n",
           "bestmove ",
           10000,
           {"g1f1", "g1h1", "a1a2"}},
          {"go depth 4 searchmoves a1a8 e7e5\n", "bestmove a1a8", 10000, {}}}},
        {"nodes ends a search that nothing else would",
         {{"position startpos\ngo nodes 20000\n", "bestmove ", 10000, {}}}},
        {"mate 3 ends at the mate",
         {{std::string("position ") + MATE_IN_THREE + "\ngo mate 3\n", "bestmove f8c5", 10000, {}}}},
        {"a go behind a running go waits for it",
         {{std::string("position ") + MATE_IN_THREE + "\ngo depth 6\ngo depth 6\n",
           "bestmove f8c5",
           10000,
           {}},
          {"", "bestmove f8c5", 10000, {}}}},
        {"position, isready and stop during go infinite",
         {{"position startpos\ngo infinite\nposition startpos moves e2e4\nsetoption name Level value "
           "easy\nisready\n",
           "readyok",
           1000,
           {}},
          {"stop\n", "bestmove ", 1000, {}},
          {"d\n", "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 5000, {}}}},
        {"isready, stop and quit during go perft 7",
         {{"position startpos\ngo perft 7\nisready\n", "readyok", 1000, {}},
          {"stop\n", "info string perft stopped", 1000, {}},
          {"go perft 7\nquit\n", nullptr, 0, {}}}},
        {"a 2 MiB line is refused and the next command answered",
         {{repeated("e2e4 ", (2 << 20) / 5) + "\nisready\n", "info string line too long", 10000, {}},
          {"", "readyok", 5000, {}}}},
    };
    for (const Case& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(e.started());
        for (const Step& step : c.steps) {
            e.send(step.send);
            if (!step.expect) continue;
            const std::optional<std::string> line = e.expect(step.expect, step.within_ms);
            ASSERT_TRUE(line) << c.name << ": no " << step.expect;
            if (!step.allowed.empty()) {
                const std::string move = line->substr(9);
                EXPECT_NE(std::find(step.allowed.begin(), step.allowed.end(), move), step.allowed.end())
                    << c.name << ": " << *line;
            }
        }
        e.send("quit\n");
        EXPECT_TRUE(e.exits_within(1000)) << c.name;
    }
}

TEST(EngineSession, NodeLimitIsKeptClosely) {
    EngineProcess e;
    ASSERT_TRUE(e.started());
    e.send("position startpos\ngo nodes 20000\n");
    ASSERT_TRUE(e.expect("bestmove ", 10000));
    // Completed depths report their node count; none may pass the limit by more than
    // one batch of the search's dispatches.
    for (const std::string& l : e.seen) {
        const size_t at = l.find(" nodes ");
        if (!starts_with(l, "info depth") || at == std::string::npos) continue;
        EXPECT_LE(std::stoll(l.substr(at + 7)), 20000 + 512) << l;
    }
}

}  // namespace

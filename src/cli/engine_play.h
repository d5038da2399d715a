// The playing half of torvane-engine: the UCI "go"/"stop" pair, the Level option and
// "bench". A search runs on one worker thread of its own, stepped in short slices
// with a stop flag checked between them; the command reader stays responsive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "ai/ai_player.h"
#include "core/game.h"

class UciEngine;

// The limits of one "go" command; absent fields are -1.
struct GoLimits {
    int depth = -1;
    int64_t movetime = -1;
    int64_t wtime = -1, btime = -1, winc = -1, binc = -1;
    int movestogo = -1;
    bool infinite = false;

    // Reads the words after "go"; unknown words are skipped, a missing or malformed
    // number leaves its field absent.
    static GoLimits parse(const std::string& args);
    // The time budget in milliseconds for the side `color`, or -1 when no time
    // limit was given.
    int64_t budget_ms(int color) const;
};

class EnginePlay {
public:
    // Writes one output line; called from the search thread too, so it must be
    // safe to call beside the command reader's own output.
    using Print = std::function<void(std::string_view line)>;

    explicit EnginePlay(Print print);
    ~EnginePlay();

    // Adds the playing commands to `uci`: go (all forms but perft), stop, setoption
    // (option "Level"), ucinewgame, isready and bench. `uci` must outlive this object,
    // and its send() must be safe to call from the search thread.
    void attach(UciEngine& uci);
    // The option line that "uci" lists.
    static constexpr const char* LEVEL_OPTION =
        "option name Level type combo default full var full var easy var medium var hard";

    // ---- Options ----
    // "easy", "medium" or "hard" plays that level (noise, blunders, depth and time
    // included); "" or "full" the full strength. False for any other value.
    bool set_level(const std::string& value);
    const std::string& level() const { return _level; }
    // Empties the search tables (waits for a running search first).
    void new_game();

    // ---- Searching ----
    // Starts thinking about the side to move in `game` (the position is copied, so
    // the game may change afterwards). A running search is stopped first. Prints
    // "info" lines per completed depth and one "bestmove" line at the end.
    void go(const ChessGame& game, const GoLimits& limits);
    // Asks a running search to end now and waits until its "bestmove" is printed.
    void stop();
    // Waits for a running search to end by itself (depth, time or a mate).
    void wait();
    // At the end of the input: lets a limited search finish and print its move, and
    // stops an infinite one (which would otherwise never end).
    void finish_input();
    bool searching() const { return _thread.joinable() && !_finished.load(); }

    // ---- Bench ----
    // Searches fixed positions to a fixed depth with fresh tables and prints the
    // node count per position and in total; returns the total (a deterministic
    // signature of the search).
    static int64_t bench(const Print& print, int depth = BENCH_DEPTH);
    static constexpr int BENCH_DEPTH = 7;

private:
    void _run(bool hold_until_stop);
    void _join();
    std::string _info_line(ChessSearch& s) const;

    Print _print;
    std::string _level;
    ChessAI _ai;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{true};
    bool _infinite = false;
    int64_t _go_usec = 0;
};

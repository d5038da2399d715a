// The playing half of torvane-engine: the UCI "go"/"stop" pair, "go perft", the Level
// and strength options and "bench". A search (or a perft count) runs on one worker
// thread of its own, stepped in short slices with a stop flag checked between them;
// the command reader stays responsive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/ai_player.h"
#include "common/dict.h"
#include "core/game.h"

class UciEngine;

// The limits of one "go" command; absent fields are -1.
struct GoLimits {
    int depth = -1;
    int64_t movetime = -1;
    int64_t wtime = -1, btime = -1, winc = -1, binc = -1;
    int movestogo = -1;
    int64_t nodes = -1;
    int mate = -1;  // moves, not plies
    bool infinite = false;
    // The root moves to search, as given (UCI texts); empty for all.
    std::vector<std::string> searchmoves;

    // Reads the words after "go"; unknown words are skipped, a missing or malformed
    // number leaves its field absent. "searchmoves" takes the words up to the next
    // keyword.
    static GoLimits parse(const std::string& args);
    // The time budget in milliseconds for the side `color`, or -1 when no time
    // limit was given.
    int64_t budget_ms(int color) const;
    // The most the side may think at full strength: a few budgets, at most a third
    // of the clock left over the reply's margin; the budget itself for a fixed move
    // time; -1 without a time limit. Never below the budget.
    int64_t limit_ms(int color) const;
};

class EnginePlay {
public:
    // Writes one output line; called from the search thread too, so it must be
    // safe to call beside the command reader's own output.
    using Print = std::function<void(std::string_view line)>;

    explicit EnginePlay(Print print);
    ~EnginePlay();

    // Adds the playing commands to `uci`: go (all forms), stop, setoption (options
    // "Level", "UCI_LimitStrength", "UCI_Elo", "Hash"), ucinewgame, isready and bench, and
    // the interrupts of its reader. "position", "go", "setoption", "ucinewgame" and
    // "bench" wait for a running search to end first. `uci` must outlive this
    // object, and its send() must be safe to call from the search thread.
    void attach(UciEngine& uci);
    // The option lines that "uci" lists.
    static constexpr const char* LEVEL_OPTION =
        "option name Level type combo default full var full var beginner var easy var medium var hard var "
        "master";
    static constexpr const char* LIMIT_STRENGTH_OPTION =
        "option name UCI_LimitStrength type check default false";
    // The table's size at full strength, in MiB (a power of two: other values round
    // down). The levels and the rated strength keep the size they were rated with.
    static constexpr int DEFAULT_HASH_MB = 16;
    static constexpr int MAX_HASH_MB = 1024;
    static std::string hash_option();
    // "option name UCI_Elo type spin default .. min .. max ..": the range of the
    // calibrated rating table (from the Beginner level up); "" when there is none.
    static std::string elo_option();

    // ---- Options ----
    // A level id ("beginner" .. "master") plays that level (its human-like model,
    // depth and time included); "" or "full" the full strength. False for any other
    // value.
    bool set_level(const std::string& value);
    const std::string& level() const { return _level; }
    // With the strength limit on, the engine plays at the rating of set_elo (held
    // within the calibrated range), in place of the Level.
    void set_limit_strength(bool on);
    bool limit_strength() const { return _limit_strength; }
    // False, with nothing changed, when the text is not a number.
    bool set_elo(const std::string& value);
    int elo() const { return _elo; }
    // The table's size in MiB at full strength, made at the next "go" (where a size
    // the memory cannot hold is reported and the usual 4 MiB taken instead). False,
    // with nothing changed, when the text is not a number; a number is held within
    // 1 .. MAX_HASH_MB.
    bool set_hash(const std::string& value);
    int hash_mb() const { return _hash_mb; }
    // The size of the table the last search had, in MiB.
    int table_mb() const { return 1 << (_ai.search.table_bits() - 16); }
    // Empties the search tables (waits for a running search first).
    void new_game();

    // ---- Searching ----
    // Starts thinking about the side to move in `game` (the position is copied, so
    // the game may change afterwards) once a running search has ended by itself.
    // Prints "info" lines per completed depth and one "bestmove" line at the end.
    // `line` is the number of the command's line (see interrupt).
    void go(const ChessGame& game, const GoLimits& limits, uint64_t line = 0);
    // "go perft": the divided count of `pos` on the search thread, once a running
    // search has ended. A stopped count prints "info string perft stopped".
    void perft(const ChessPosition& pos, int depth, uint64_t line = 0);
    // Asks a running search to end now and waits until its "bestmove" is printed.
    void stop();
    // From the command reader: every search begun by a line before `line` ends now
    // (also one that starts later). Does not wait.
    void interrupt(uint64_t line);
    // Waits for a running search to end by itself (depth, time or a mate), or by
    // stop or an interrupt from another thread.
    void wait();
    // At the end of a command given as program arguments: lets a limited search
    // finish and print its move, and stops an infinite one.
    void finish_input();
    // Safe to ask from any thread (the command reader asks it).
    bool searching() const { return !_finished.load(); }

    // ---- Bench ----
    // Searches fixed positions to a fixed depth with fresh tables and prints the
    // node count per position and in total; returns the total (a deterministic
    // signature of the search).
    static int64_t bench(const Print& print, int depth = BENCH_DEPTH);
    static constexpr int BENCH_DEPTH = 7;

private:
    void _run(bool hold_until_stop);
    void _run_perft(ChessPosition pos, int depth);
    void _start_worker(uint64_t line);
    // The table at the size of the strength about to play: "Hash" at full strength,
    // the rated size for the levels.
    void _size_table(bool full);
    bool _should_stop() const { return _stop.load() || _stop_line.load() > _go_line; }
    void _join();
    Dict _playing_config() const;
    std::string _info_line(ChessSearch& s) const;

    Print _print;
    std::string _level;
    bool _limit_strength = false;
    int _elo = 0;
    int _hash_mb = DEFAULT_HASH_MB;
    ChessAI _ai;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{true};
    // The line of the running search's command, and the line before which the
    // reader has asked every search to stop.
    uint64_t _go_line = 0;
    std::atomic<uint64_t> _stop_line{0};
    bool _infinite = false;
    int64_t _go_usec = 0;
};

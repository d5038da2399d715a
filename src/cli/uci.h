// The UCI front end of the chess rules: reads commands line by line from a stream
// and answers on another, so tests can drive it with string streams and the
// engine binary with stdin and stdout.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"

class UciEngine {
public:
    // Called with the words after the command name. Handlers may write with send().
    using Handler = std::function<void(const std::vector<std::string>& args)>;
    // How run() ended.
    enum class End { QUIT, END_OF_INPUT };
    // What read_line() found.
    enum class Read { LINE, TOO_LONG, END };

    UciEngine(std::istream& in, std::ostream& out);
    ~UciEngine();

    // ---- Running ----
    // Reads and handles lines until "quit" or the end of the input. Natively a reader
    // thread reads ahead of the command loop, so that while a handler waits for a
    // search, "stop", "quit" and the end of the input still reach the search (through
    // the stop interrupt) and "isready" is answered. Every other command is handled
    // in order on the calling thread; the lines before "quit" or the end are still
    // handled (their searches end at once). A line longer than MAX_LINE is refused
    // with "info string line too long" and skipped to its end.
    End run();
    // Handles one line; returns false when it was "quit". Unknown commands and
    // malformed arguments never throw or stop the loop.
    bool handle(std::string_view line);

    // ---- Extension points ----
    // Registers (or replaces) the handler of a command, e.g. "setoption" or "stop".
    void add_command(const std::string& name, Handler handler);
    // Adds an "option ..." line that "uci" lists before "uciok".
    void add_option(std::string line) { _options.push_back(std::move(line)); }
    // Receives every "go" form other than "go perft <depth>", with the words after
    // "go". Without a handler such forms are ignored.
    void set_go_handler(Handler handler) { _go_handler = std::move(handler); }
    // Receives "go perft <depth>" with a valid depth; without a handler the count is
    // made and printed in place.
    void set_perft_handler(std::function<void(int depth)> handler) { _perft_handler = std::move(handler); }
    // Called with a command's name on the command loop's thread before the command
    // is handled (EnginePlay waits there for a running search).
    void set_before_command(std::function<void(const std::string& name)> hook) { _before = std::move(hook); }
    // Called on the reader thread: `stop(line)` for "stop", "quit" and the end of the
    // input, with that line's number, meaning that every search begun by an earlier
    // line must end now; `busy()` true when "isready" is to be answered at once
    // instead of in turn (a search is running). Without them "stop" is an ordinary
    // command.
    void set_interrupts(std::function<void(uint64_t line)> stop, std::function<bool()> busy);
    // The number of the line being handled; lines are numbered from 1 in the order
    // they are read (by run() or handle()).
    uint64_t current_line() const { return _current_line; }

    // ---- State ----
    // The game made of the last valid "position" command (start position at first).
    // It never ends by itself: every legal move of the "moves" list is taken, and
    // only a position without a legal move keeps its result.
    ChessGame& game() { return _game; }
    const ChessGame& game() const { return _game; }

    // Writes one line and flushes it. Safe to call from a search thread while the
    // command loop writes too: whole lines never interleave.
    void send(std::string_view line);

    // The deepest "go perft" accepted; deeper requests would run for hours.
    static constexpr int MAX_PERFT_DEPTH = 7;
    // The longest line read. A real game's "position ... moves" line with thousands
    // of plies is far shorter.
    static constexpr size_t MAX_LINE = size_t{1} << 20;
    // Text waiting to be handled while a handler blocks; a line beyond it is refused
    // with "info string command queue full".
    static constexpr size_t MAX_QUEUED = size_t{16} << 20;

    // Reads one line into `line` (without its end): LINE; TOO_LONG when it was longer
    // than MAX_LINE (its rest is skipped, `line` holds the first MAX_LINE characters);
    // END at the end of the input with nothing read.
    static Read read_line(std::istream& in, std::string& line);
    // The depth of "go perft <depth>", or -1 when it is missing or out of range.
    static int perft_depth(const std::vector<std::string>& args);

private:
    struct Queued {
        uint64_t number;
        int kind;  // a line, a too-long notice, or the end (quit / end of input)
        std::string text;
    };

    void _read_loop();
    void _push(Queued item);
    bool _dispatch(uint64_t number, std::string_view line);
    void _uci();
    void _position(const std::vector<std::string>& args);
    void _go(const std::vector<std::string>& args);
    void _display();
    void _pgn();

    std::istream& _in;
    std::ostream& _out;
    ChessGame _game;
    std::map<std::string, Handler> _commands;
    Handler _go_handler;
    std::function<void(int)> _perft_handler;
    std::function<void(const std::string&)> _before;
    std::function<void(uint64_t)> _stop_interrupt;
    std::function<bool()> _busy;
    std::vector<std::string> _options;
    std::mutex _send_mutex;
    std::atomic<uint64_t> _lines_read{0};
    uint64_t _current_line = 0;

    // Reader thread to command loop.
    std::mutex _queue_mutex;
    std::condition_variable _queue_ready;
    std::deque<Queued> _queue;
    size_t _queued_bytes = 0;
    // "go" lines queued or being handled.
    int _pending_go = 0;
};

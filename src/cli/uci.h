// The UCI front end of the chess rules: reads commands line by line from a stream
// and answers on another, so tests can drive it with string streams and the
// engine binary with stdin and stdout.
#pragma once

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

    UciEngine(std::istream& in, std::ostream& out);

    // ---- Running ----
    // Reads and handles lines until "quit" or the end of the input.
    void run();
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

    // ---- State ----
    // The game made of the last valid "position" command (start position at first).
    ChessGame& game() { return _game; }
    const ChessGame& game() const { return _game; }

    // Writes one line and flushes it. Safe to call from a search thread while the
    // command loop writes too: whole lines never interleave.
    void send(std::string_view line);

    // The deepest "go perft" accepted; deeper requests would run for hours.
    static constexpr int MAX_PERFT_DEPTH = 7;

private:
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
    std::vector<std::string> _options;
    std::mutex _send_mutex;
};

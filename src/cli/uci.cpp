/*
 * Turns lines from an input stream into UCI commands that act on one current game, and writes the
 * replies to an output stream. In the threaded build a reader thread numbers the lines and queues
 * those it does not answer itself, while the thread that called run takes them in order and
 * dispatches them by first word; the browser build does both in one loop. The numbers let an
 * interrupt reach searches begun by earlier lines and spare later ones. One mutex guards the
 * queue, its byte count and the count of waiting "go" lines; another guards output.
 */
#include "cli/uci.h"

#include <cinttypes>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "core/notation.h"
#include "core/perft.h"

namespace {

// Runs of blanks produce no empty words, so a blank line gives an empty list, and the "\r" of a
// CRLF line ending disappears here.
std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            if (!word.empty()) words.push_back(std::move(word));
            // Needed after the move above, which leaves the string in an unspecified state.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A small positive decimal number, or -1.
int parse_count(const std::string& text) {
    // Six digits at most keep the value within 999999, so the int cannot overflow. "0" comes back
    // as 0, so a caller that needs at least 1 has to check for it.
    if (text.empty() || text.size() > 6) return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Only QUEUED_LINE items carry text; the other kinds are pushed with an empty string.
enum QueuedKind { QUEUED_LINE, QUEUED_TOO_LONG, QUEUED_QUIT, QUEUED_END };

// Bookkeeping per queued line beside its text.
[[maybe_unused]] constexpr size_t QUEUED_OVERHEAD = 64;

// The command name of a line: its first word.
[[maybe_unused]] std::string_view first_word(std::string_view line) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    size_t b = 0;
    while (b < line.size() && space(line[b])) ++b;
    size_t e = b;
    while (e < line.size() && !space(line[e])) ++e;
    // The result points into the caller's buffer and is valid only while that text is unchanged; a
    // blank line gives an empty view.
    return line.substr(b, e - b);
}

}  // namespace

// The built-in handlers capture this, so the engine has to stay at one address while they are in
// use.
UciEngine::UciEngine(std::istream& in, std::ostream& out) : _in(in), _out(out) {
    _commands["uci"] = [this](const auto&) { _uci(); };
    _commands["isready"] = [this](const auto&) { send("readyok"); };
    _commands["ucinewgame"] = [this](const auto&) { _game.reset(); };
    _commands["position"] = [this](const auto& args) { _position(args); };
    _commands["go"] = [this](const auto& args) { _go(args); };
    _commands["d"] = [this](const auto&) { _display(); };
    _commands["pgn"] = [this](const auto&) { _pgn(); };
}

UciEngine::~UciEngine() = default;

// Reads straight from the stream buffer. A last line without a newline still counts as a line, and
// the call after it returns END. An overlong line is read to its newline but stored only up to
// MAX_LINE, so its tail is never taken for a new command and memory stays bounded.
UciEngine::Read UciEngine::read_line(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return Read::END;
    constexpr auto eof = std::char_traits<char>::eof();
    bool any = false, too_long = false;
    for (;;) {
        const auto c = buf->sbumpc();
        if (c == eof) {
            // Reading the buffer directly bypasses the stream's own state flags, so the end is
            // recorded by hand.
            in.setstate(std::ios::eofbit);
            if (!any) return Read::END;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < MAX_LINE) {
            line.push_back(static_cast<char>(c));
        } else {
            too_long = true;
        }
    }
    return too_long ? Read::TOO_LONG : Read::LINE;
}

// Has to be called before run: the reader thread uses both functions without a lock, and calls
// them from its own thread.
void UciEngine::set_interrupts(std::function<void(uint64_t)> stop, std::function<bool()> busy) {
    _stop_interrupt = std::move(stop);
    _busy = std::move(busy);
}

#ifdef __EMSCRIPTEN__

// No threads in the browser build: read and handle in turn.
UciEngine::End UciEngine::run() {
    std::string line;
    for (;;) {
        const Read r = read_line(_in, line);
        if (r == Read::END) break;
        const uint64_t number = ++_lines_read;
        if (r == Read::TOO_LONG) {
            send("info string line too long");
            continue;
        }
        if (!_dispatch(number, line)) return End::QUIT;
    }
    // One past the last line read, so the interrupt covers a search begun by any line of the
    // input.
    if (_stop_interrupt) _stop_interrupt(++_lines_read);
    return End::END_OF_INPUT;
}

#else

// The calling thread handles commands while the reader runs ahead. The loop ends only on a quit or
// end item, which is the last thing the reader pushes before returning, so the join below does not
// wait for more input.
UciEngine::End UciEngine::run() {
    std::thread reader([this] { _read_loop(); });
    End end = End::END_OF_INPUT;
    for (;;) {
        Queued item;
        {
            // Held only while one item is taken out. A command may run for long, and the reader
            // must be able to queue lines meanwhile.
            std::unique_lock<std::mutex> lock(_queue_mutex);
            _queue_ready.wait(lock, [this] { return !_queue.empty(); });
            item = std::move(_queue.front());
            _queue.pop_front();
            _queued_bytes -= item.text.size() + QUEUED_OVERHEAD;
        }
        if (item.kind == QUEUED_QUIT || item.kind == QUEUED_END) {
            end = item.kind == QUEUED_QUIT ? End::QUIT : End::END_OF_INPUT;
            break;
        }
        if (item.kind == QUEUED_TOO_LONG) {
            send("info string line too long");
            continue;
        }
        // Passes the number the reader gave this line, since _lines_read may already be several
        // lines further on.
        _dispatch(item.number, item.text);
        if (first_word(item.text) == "go") {
            std::lock_guard<std::mutex> lock(_queue_mutex);
            // Lowered only after the handler has returned, so a "go" still counts as pending while
            // it is being started and the reader's "isready" test sees no gap before _busy can
            // take over.
            --_pending_go;
        }
    }
    reader.join();
    return end;
}

// The reader: "stop", "quit" and the end of the input interrupt at once; "isready"
// is answered at once while busy; everything else waits in the queue.
void UciEngine::_read_loop() {
    std::string line;
    for (;;) {
        const Read r = read_line(_in, line);
        const uint64_t number = ++_lines_read;
        if (r == Read::END) {
            // The interrupt comes before the push: the handling thread may be inside a command
            // that waits for a search, and would not get to the queued item until that search
            // ends.
            if (_stop_interrupt) _stop_interrupt(number);
            _push(Queued{number, QUEUED_END, {}});
            return;
        }
        if (r == Read::TOO_LONG) {
            _push(Queued{number, QUEUED_TOO_LONG, {}});
            continue;
        }
        const std::string_view name = first_word(line);
        if (name == "quit") {
            if (_stop_interrupt) _stop_interrupt(number);
            _push(Queued{number, QUEUED_QUIT, {}});
            return;
        }
        if (_stop_interrupt && name == "stop") {
            _stop_interrupt(number);
            continue;
        }
        bool full = false, go_pending = false;
        {
            std::lock_guard<std::mutex> lock(_queue_mutex);
            // The overhead makes blank lines count too, so a flood of them also reaches the limit.
            // The answer still holds at the push below, after the lock is released, because only
            // this thread adds items and the other can only shrink the queue.
            full = _queued_bytes + line.size() + QUEUED_OVERHEAD > MAX_QUEUED;
            go_pending = _pending_go > 0;
            // Counted only when the line will really be queued, as only handling it lowers the
            // count again.
            if (!full && name == "go") ++_pending_go;
        }
        // A search is running or about to: "isready" does not wait for it.
        if (_busy && name == "isready" && (go_pending || _busy())) {
            send("readyok");
            continue;
        }
        if (full) {
            send("info string command queue full");
            continue;
        }
        _push(Queued{number, QUEUED_LINE, line});
    }
}

void UciEngine::_push(Queued item) {
    {
        std::lock_guard<std::mutex> lock(_queue_mutex);
        // The size has to be read before the item is moved away; run subtracts the same amount
        // when it takes the item out.
        _queued_bytes += item.text.size() + QUEUED_OVERHEAD;
        _queue.push_back(std::move(item));
    }
    _queue_ready.notify_one();
}

#endif

// Runs one line on the calling thread, numbered from the same counter as lines read from the
// stream. False means "quit".
bool UciEngine::handle(std::string_view line) {
    return _dispatch(++_lines_read, line);
}

// Blank lines and unknown commands are ignored and return true; the _before hook runs only for a
// name that has a handler.
bool UciEngine::_dispatch(uint64_t number, std::string_view line) {
    std::vector<std::string> words = split_words(line);
    if (words.empty()) return true;
    // A copy, because erasing the first word below would leave a reference naming the next one.
    const std::string name = words.front();
    if (name == "quit") return false;
    _current_line = number;
    words.erase(words.begin());
    auto it = _commands.find(name);
    if (it != _commands.end()) {
        if (_before) _before(name);
        it->second(words);
    }
    return true;
}

// Replaces a handler already registered under the same name, the built-in ones included.
void UciEngine::add_command(const std::string& name, Handler handler) {
    _commands[name] = std::move(handler);
}

// The lock keeps lines whole when the reader, the command thread and a search write at once.
// Flushing each line matters because a program at the other end of a pipe waits for replies such
// as "readyok".
void UciEngine::send(std::string_view line) {
    std::lock_guard<std::mutex> lock(_send_mutex);
    _out << line << '\n';
    _out.flush();
}

void UciEngine::_uci() {
    send("id name Torvane");
    send("id author the Torvane developers");
    for (const std::string& option : _options) send(option);
    send("uciok");
}

// position startpos|fen <FEN> [moves <uci>...]. An unreadable FEN keeps the
// previous game; an illegal move stops the list after the last legal one. The game
// is a record of what the other side sends, not a referee: it takes every legal
// move, through repetitions and the move-count rules, so its result is cleared
// unless the position has no legal move (mate or stalemate).
void UciEngine::_position(const std::vector<std::string>& args) {
    if (args.empty()) return;
    size_t i = 0;
    std::string fen;
    if (args[0] == "startpos") {
        fen = Chess::START_FEN;
        i = 1;
    } else if (args[0] == "fen") {
        for (i = 1; i < args.size() && args[i] != "moves"; ++i) {
            // The line was split at blanks, so the FEN's fields are joined again with single
            // spaces.
            if (!fen.empty()) fen += ' ';
            fen += args[i];
        }
    } else {
        return;
    }
    // Built aside and moved into _game only at the end, so an early return leaves the current game
    // untouched.
    ChessGame next;
    if (!next.reset(fen)) {
        send("info string invalid fen");
        return;
    }
    if (i < args.size() && args[i] == "moves") {
        for (++i; i < args.size(); ++i) {
            const int32_t m = next.pos.move_from_uci(args[i]);
            if (m == 0 || !next.pos.is_legal(m)) {
                send("info string illegal move " + args[i]);
                break;
            }
            // The record's own bookkeeping, without its end-of-game check (whose
            // repetition count would make a long list of shuffles quadratic).
            next.san.push_back(ChessNotation::to_san(next.pos, m));
            // The order matters: the SAN text is made from the position before the move, while the
            // captured piece and the repetition key are read after it.
            next.pos.make_move(m);
            next.moves.push_back(m);
            next.captured.push_back(next.pos.last_captured());
            next.rep_keys.push_back(next.pos.repetition_key());
        }
    }
    auto reopen = [&next] {
        next.result.clear();
        next.reason.clear();
        next.winner = -1;
    };
    reopen();
    // Mate and stalemate keep their result (the PGN shows it): the record's own
    // check runs once, on the last move.
    if (!next.pos.has_legal_move()) {
        // With no moves there is nothing to replay, so a second reset brings back whatever result
        // it sets for the FEN itself. Otherwise the last move is taken back and played again
        // through play: after f2f3 e7e5 g2g4 d8h4, only d8h4 is replayed.
        if (next.moves.empty()) {
            next.reset(fen);
        } else {
            const int32_t last = next.moves.back();
            next.undo();
            reopen();
            next.play(last);
        }
    }
    _game = std::move(next);
}

void UciEngine::_go(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "perft") {
        const int depth = perft_depth(args);
        if (depth < 0) {
            send("info string invalid perft depth");
            return;
        }
        if (_perft_handler) {
            _perft_handler(depth);
            return;
        }
        // Without a perft handler the count runs here and blocks until done. The total is the sum
        // over the root moves: at depth 2 from the start position, 20 moves with 20 replies each
        // give 400.
        const Dict counts = ChessPerft::divide(_game.pos, depth);
        int64_t total = 0;
        for (const auto& [uci, nodes] : counts.items()) {
            const int64_t n = nodes.get<int64_t>();
            total += n;
            send(uci + ": " + std::to_string(n));
        }
        send("");
        send("Nodes searched: " + std::to_string(total));
        return;
    }
    if (_go_handler) _go_handler(args);
}

// Expects "perft" in args[0] and the depth in args[1]. A missing, malformed, zero or too large
// depth gives -1.
int UciEngine::perft_depth(const std::vector<std::string>& args) {
    const int depth = args.size() > 1 ? parse_count(args[1]) : -1;
    return depth < 1 || depth > MAX_PERFT_DEPTH ? -1 : depth;
}

void UciEngine::_display() {
    ChessPosition& pos = _game.pos;
    const std::string rule = " +---+---+---+---+---+---+---+---+";
    send(rule);
    for (int rank = 7; rank >= 0; --rank) {
        std::string row = " |";
        for (int file = 0; file < 8; ++file) {
            // Squares count from a1 = 0 along each rank, so e4 (rank 3, file 4) is 28. Ranks run
            // from 7 down to 0 to put the eighth at the top; an empty square holds 0.
            const int piece = pos.board[rank * 8 + file];
            row += ' ';
            row += piece ? Chess::piece_char(piece) : " ";
            row += " |";
        }
        row += ' ';
        row += static_cast<char>('1' + rank);
        send(row);
        send(rule);
    }
    send("   a   b   c   d   e   f   g   h");
    send("");
    send("Fen: " + pos.to_fen());
    char key[32];
    // Zero-padded to 16 hex digits; the cast gives the unsigned type the format expects.
    std::snprintf(key, sizeof key, "%016" PRIX64, static_cast<uint64_t>(pos.hash));
    send(std::string("Key: ") + key);
    std::string checkers = "Checkers:";
    for (int sq : pos.attackers(pos.king_sq[pos.side], Chess::other(pos.side)))
        checkers.append(" ").append(Chess::square_name(sq));
    send(checkers);
    std::string legal = "Legal:";
    for (int32_t m : pos.legal_moves()) legal.append(" ").append(ChessNotation::to_san(pos, m));
    send(legal);
}

void UciEngine::_pgn() {
    // Sent line by line so that each passes through the output lock; blank lines in the PGN are
    // kept.
    std::istringstream text(_game.to_pgn());
    for (std::string line; std::getline(text, line);) send(line);
}

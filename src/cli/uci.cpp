#include "cli/uci.h"

#include <cinttypes>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/notation.h"
#include "core/perft.h"

namespace {

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            if (!word.empty()) words.push_back(std::move(word));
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
    if (text.empty() || text.size() > 6) return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

UciEngine::UciEngine(std::istream& in, std::ostream& out) : _in(in), _out(out) {
    _commands["uci"] = [this](const auto&) { _uci(); };
    _commands["isready"] = [this](const auto&) { send("readyok"); };
    _commands["ucinewgame"] = [this](const auto&) { _game.reset(); };
    _commands["position"] = [this](const auto& args) { _position(args); };
    _commands["go"] = [this](const auto& args) { _go(args); };
    _commands["d"] = [this](const auto&) { _display(); };
    _commands["pgn"] = [this](const auto&) { _pgn(); };
}

void UciEngine::run() {
    std::string line;
    while (std::getline(_in, line))
        if (!handle(line)) break;
}

bool UciEngine::handle(std::string_view line) {
    std::vector<std::string> words = split_words(line);
    if (words.empty()) return true;
    const std::string name = words.front();
    if (name == "quit") return false;
    words.erase(words.begin());
    auto it = _commands.find(name);
    if (it != _commands.end()) it->second(words);
    return true;
}

void UciEngine::add_command(const std::string& name, Handler handler) {
    _commands[name] = std::move(handler);
}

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
// previous game; an illegal move stops the list after the last legal one.
void UciEngine::_position(const std::vector<std::string>& args) {
    if (args.empty()) return;
    size_t i = 0;
    std::string fen;
    if (args[0] == "startpos") {
        fen = Chess::START_FEN;
        i = 1;
    } else if (args[0] == "fen") {
        for (i = 1; i < args.size() && args[i] != "moves"; ++i) {
            if (!fen.empty()) fen += ' ';
            fen += args[i];
        }
    } else {
        return;
    }
    ChessGame next;
    if (!next.reset(fen)) {
        send("info string invalid fen");
        return;
    }
    if (i < args.size() && args[i] == "moves") {
        for (++i; i < args.size(); ++i) {
            if (!next.play_uci(args[i])) {
                send("info string illegal move " + args[i]);
                break;
            }
        }
    }
    _game = std::move(next);
}

void UciEngine::_go(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "perft") {
        const int depth = args.size() > 1 ? parse_count(args[1]) : -1;
        if (depth < 1 || depth > MAX_PERFT_DEPTH) {
            send("info string invalid perft depth");
            return;
        }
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

void UciEngine::_display() {
    ChessPosition& pos = _game.pos;
    const std::string rule = " +---+---+---+---+---+---+---+---+";
    send(rule);
    for (int rank = 7; rank >= 0; --rank) {
        std::string row = " |";
        for (int file = 0; file < 8; ++file) {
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
    std::istringstream text(_game.to_pgn());
    for (std::string line; std::getline(text, line);) send(line);
}

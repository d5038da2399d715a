// The PGN reader: one pass over the text, games split at tag sections and
// termination markers, variations tracked by depth (no recursion, so deep nesting
// costs nothing but a counter).
#include "core/pgn_reader.h"

#include <cctype>

#include "core/notation.h"

Dict PgnRecord::headers() const {
    Dict h = Dict::object();
    // A repeated name keeps its first value, as tag() reads it.
    for (const auto& [name, value] : tags)
        if (!h.contains(name)) h[name] = value;
    return h;
}

std::string PgnRecord::tag(std::string_view name) const {
    for (const auto& [n, v] : tags)
        if (n == name) return v;
    return "";
}

namespace {

bool is_result(std::string_view t) {
    return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters that end a move token.
bool ends_token(char c) {
    return is_space(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' ||
           c == '$' || c == '"';
}

class Reader {
public:
    explicit Reader(std::string_view text) : _t(text) {}

    PgnReader::Result run() {
        while (_i < _t.size()) {
            const char c = _t[_i];
            if (is_space(c)) {
                ++_i;
            } else if (c == '%' && (_i == 0 || _t[_i - 1] == '\n')) {
                _skip_line();
            } else if (c == ';') {
                _skip_line();
            } else if (c == '{') {
                _comment();
            } else if (c == '[' && (_depth == 0 || _i == 0 || _t[_i - 1] == '\n')) {
                // A tag at the start of a line begins the next game even when this
                // one left a variation open.
                if (_depth > 0) _fail("a variation is not closed");
                if (_in_moves || _depth > 0) _finish();
                _tag();
            } else if (c == '(') {
                _open();
                ++_depth;
                ++_i;
            } else if (c == ')') {
                ++_i;
                if (_depth == 0) {
                    _fail("a ')' closes no variation");
                } else {
                    --_depth;
                }
            } else if (c == '$') {
                ++_i;
                while (_i < _t.size() && std::isdigit(static_cast<unsigned char>(_t[_i]))) ++_i;
            } else {
                _token();
            }
        }
        if (_open_game) {
            if (_depth > 0) _fail("a variation is not closed");
            _finish();
        }
        return std::move(_out);
    }

private:
    void _open() {
        if (_open_game) return;
        _open_game = true;
        ++_out.games_seen;
        _rec.tags.clear();
        _rec.game.reset();
        _rec.result.clear();
        _failed = false;
        _started = false;
        _depth = 0;
    }

    // Starts playing once the tags are read: the FEN tag sets the first position.
    bool _start_moves() {
        if (_started) return !_failed;
        _started = true;
        const std::string fen = _rec.tag("FEN");
        if (fen.empty()) return true;
        // The game starts from the position's own FEN: text the position reader
        // passes over (after the six fields) must not reach the exported game.
        const std::optional<ChessPosition> start = ChessPosition::from_fen(fen);
        if (!start || !_rec.game.reset(start->to_fen())) _fail("its FEN tag is not a valid position");
        return !_failed;
    }

    void _finish() {
        if (!_open_game) return;
        if (!_failed) {
            _start_moves();
            if (!_failed) {
                if (_rec.tag("Result").empty() && !_rec.result.empty())
                    _rec.tags.emplace_back("Result", _rec.result);
                _apply_result();
                _out.games.push_back(std::move(_rec));
            }
        }
        _open_game = false;
        _in_moves = false;
        _depth = 0;
    }

    // A game whose moves did not end it takes the result it was given, as a
    // resignation or a draw: claimed where the last position allows a claim (three
    // times the same position, or fifty moves without a capture or a pawn move), else
    // agreed (the record names no other way).
    void _apply_result() {
        ChessGame& g = _rec.game;
        if (g.is_over()) return;
        const std::string r = _rec.result.empty() || _rec.result == "*" ? _rec.tag("Result") : _rec.result;
        if (r == ChessGame::WHITE_WINS) {
            g.resign(Chess::BLACK);
        } else if (r == ChessGame::BLACK_WINS) {
            g.resign(Chess::WHITE);
        } else if (r == ChessGame::DRAW) {
            if (!g.claim_draw()) g.agree_draw();
        }
    }

    std::string _name() const {
        std::string white = _rec.tag("White"), black = _rec.tag("Black");
        std::string s = "game " + std::to_string(_out.games_seen);
        if (!white.empty() || !black.empty())
            s += " (" + (white.empty() ? "?" : white) + " - " + (black.empty() ? "?" : black) + ")";
        return s;
    }

    // The move about to be read, as PGN numbers it: "14. Nf3" or "14... Nf6".
    std::string _move_name(const std::string& token) const {
        const ChessPosition& p = _rec.game.pos;
        return "move " + std::to_string(p.fullmove) + (p.side == Chess::WHITE ? ". " : "... ") + token;
    }

    void _fail(const std::string& why) {
        if (!_failed) {
            _out.errors.push_back(_name() + ": " + why);
            _failed = true;
        }
    }
    void _fail_at(const std::string& token, const std::string& why) {
        if (!_failed) {
            _out.errors.push_back(_name() + ", " + _move_name(token) + ": " + why);
            _failed = true;
        }
    }

    void _skip_line() {
        while (_i < _t.size() && _t[_i] != '\n') ++_i;
    }

    void _comment() {
        _open();
        const size_t close = _t.find('}', _i + 1);
        if (close == std::string_view::npos) {
            _fail("a comment is not closed");
            _i = _t.size();
            return;
        }
        _i = close + 1;
    }

    void _tag() {
        _open();
        ++_i;  // '['
        while (_i < _t.size() && is_space(_t[_i])) ++_i;
        std::string name;
        while (_i < _t.size() && (std::isalnum(static_cast<unsigned char>(_t[_i])) || _t[_i] == '_'))
            name += _t[_i++];
        while (_i < _t.size() && is_space(_t[_i])) ++_i;
        std::string value;
        bool ok = !name.empty() && _i < _t.size() && _t[_i] == '"';
        if (ok) {
            ++_i;
            ok = false;
            while (_i < _t.size() && _t[_i] != '\n') {
                char c = _t[_i++];
                if (c == '\\' && _i < _t.size() && (_t[_i] == '"' || _t[_i] == '\\')) {
                    c = _t[_i++];
                } else if (c == '"') {
                    ok = true;
                    break;
                }
                if (value.size() < PgnReader::MAX_TAG_LENGTH) value += c;
            }
        }
        while (_i < _t.size() && is_space(_t[_i]) && _t[_i] != '\n') ++_i;
        if (ok && _i < _t.size() && _t[_i] == ']') {
            ++_i;
        } else {
            ok = false;
            _skip_line();
        }
        if (!ok) {
            _fail("a tag pair is not of the form [Name \"value\"]");
            return;
        }
        if (_rec.tags.size() >= PgnReader::MAX_TAGS) {
            _fail("it has more than " + std::to_string(PgnReader::MAX_TAGS) + " tag pairs");
            return;
        }
        _rec.tags.emplace_back(std::move(name), std::move(value));
    }

    void _token() {
        const size_t from = _i;
        while (_i < _t.size() && !ends_token(_t[_i])) ++_i;
        if (_i == from) {
            // A stray character that starts no token ('}', ']', '"').
            _open();
            _fail(std::string("a stray '") + _t[_i] + "'");
            ++_i;
            return;
        }
        std::string_view tok = _t.substr(from, _i - from);
        _open();
        _in_moves = true;
        if (_depth > 0) return;
        if (is_result(tok)) {
            _rec.result = std::string(tok);
            _finish();
            return;
        }
        // Move numbers, alone ("12.", "12...") or run into the move ("12.Nf3").
        size_t k = 0;
        while (k < tok.size() && std::isdigit(static_cast<unsigned char>(tok[k]))) ++k;
        if (k > 0 && k < tok.size() && tok[k] == '.') {
            while (k < tok.size() && tok[k] == '.') ++k;
            tok.remove_prefix(k);
            if (tok.empty()) return;
        } else if (k == tok.size()) {
            return;  // a bare number
        }
        while (!tok.empty() && tok.front() == '.') tok.remove_prefix(1);
        if (tok.empty() || _failed || !_start_moves()) return;
        const std::string text(tok);
        if (text == "--") {
            _fail_at(text, "a null move cannot be played");
            return;
        }
        if (_rec.game.moves.size() >= PgnReader::MAX_PLIES) {
            _fail_at(text, "the game is longer than " + std::to_string(PgnReader::MAX_PLIES) + " moves");
            return;
        }
        if (_rec.game.is_over()) {
            _fail_at(text, "the game was already over");
            return;
        }
        const int32_t m = ChessNotation::from_san(_rec.game.pos, text);
        if (m == 0 || !_rec.game.play(m)) _fail_at(text, "not a legal move in the position");
    }

    std::string_view _t;
    size_t _i = 0;
    int _depth = 0;
    bool _open_game = false, _in_moves = false, _failed = false, _started = false;
    PgnRecord _rec;
    PgnReader::Result _out;
};

}  // namespace

PgnReader::Result PgnReader::read(std::string_view text) {
    return Reader(text).run();
}

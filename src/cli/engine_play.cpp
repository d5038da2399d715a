#include "cli/engine_play.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <vector>

#include "ai/difficulty.h"
#include "cli/uci.h"
#include "common/clock.h"
#include "core/chess.h"
#include "core/position.h"

namespace {

// Slices short enough that "stop" is answered within a few milliseconds.
constexpr int64_t SLICE_USEC = 2000;
// Depth and time when nothing limits them ("go infinite", full strength).
constexpr int UNLIMITED_DEPTH = ChessSearch::MAXP - 8;
constexpr int UNLIMITED_MS = 1000000000;
// How long "go infinite" thinks where there is no thread to wait for "stop".
[[maybe_unused]] constexpr int NO_THREAD_INFINITE_MS = 5000;
// The rating played with the strength limit on until UCI_Elo is set (held within
// the calibrated range).
constexpr int DEFAULT_ELO = 1500;
// Kept back from the clock for the reply to reach the other side.
constexpr int64_t MOVE_OVERHEAD_MS = 30;
// The hard limit of a move at full strength, in budgets (see GoLimits::limit_ms).
constexpr int64_t LIMIT_BUDGETS = 3;
// The moves a clock is shared over when the command does not say.
constexpr int64_t UNKNOWN_MOVES_TO_GO = 24;

// The settings of the full strength: every feature on, no noise, no blunders.
Dict full_strength() {
    return Dict{{"blunder_chance", 0.0}, {"max_depth", UNLIMITED_DEPTH},
                {"time_ms", 1000},       {"eval_noise", 0},
                {"positional", 1.0},     {"quiescence", true},
                {"null_move", true},     {"pawn_structure", true}};
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<int64_t> parse_int(const std::string& word) {
    if (word.empty() || word.size() > 18) return std::nullopt;
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
        v = v * 10 + (word[i] - '0');
    }
    return word[0] == '-' ? -v : v;
}

const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2P1PN2/PP1NBPPP/R2QK2R w KQ - 0 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pb1nbppp/1p2pn2/3p4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 12",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/2q5/5PPP/3R2K1 b - - 0 30",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 50",
};

}  // namespace

// ---- GoLimits ----

GoLimits GoLimits::parse(const std::string& args) {
    GoLimits g;
    std::istringstream in(args);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    auto number_after = [&](size_t i) -> std::optional<int64_t> {
        return i + 1 < words.size() ? parse_int(words[i + 1]) : std::nullopt;
    };
    static const char* const KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                           "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};
    auto is_keyword = [](const std::string& w) {
        return std::find_if(std::begin(KEYWORDS), std::end(KEYWORDS),
                            [&](const char* k) { return w == k; }) != std::end(KEYWORDS);
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "infinite") {
            g.infinite = true;
            continue;
        }
        if (w == "searchmoves") {
            // Bounded by the line length the reader accepts.
            while (i + 1 < words.size() && !is_keyword(words[i + 1])) g.searchmoves.push_back(words[++i]);
            continue;
        }
        const std::optional<int64_t> n = number_after(i);
        if (!n) continue;
        if (w == "depth" && *n >= 1) {
            g.depth = static_cast<int>(std::min<int64_t>(*n, UNLIMITED_DEPTH));
        } else if (w == "movetime" && *n >= 0) {
            g.movetime = std::min<int64_t>(*n, UNLIMITED_MS);
        } else if (w == "wtime") {
            g.wtime = std::clamp<int64_t>(*n, 0, UNLIMITED_MS);
        } else if (w == "btime") {
            g.btime = std::clamp<int64_t>(*n, 0, UNLIMITED_MS);
        } else if (w == "winc") {
            g.winc = std::clamp<int64_t>(*n, 0, UNLIMITED_MS);
        } else if (w == "binc") {
            g.binc = std::clamp<int64_t>(*n, 0, UNLIMITED_MS);
        } else if (w == "movestogo" && *n >= 1) {
            g.movestogo = static_cast<int>(std::min<int64_t>(*n, 1000));
        } else if (w == "nodes" && *n >= 1) {
            g.nodes = *n;
        } else if (w == "mate" && *n >= 1) {
            g.mate = static_cast<int>(std::min<int64_t>(*n, UNLIMITED_DEPTH / 2));
        } else {
            continue;
        }
        ++i;
    }
    return g;
}

int64_t GoLimits::budget_ms(int color) const {
    if (movetime >= 0) return std::max<int64_t>(1, movetime - 10);
    const int64_t left = color == Chess::WHITE ? wtime : btime;
    if (left < 0) return -1;
    const int64_t inc = std::max<int64_t>(0, color == Chess::WHITE ? winc : binc);
    // A share of the clock: the remaining time over the moves still to make
    // (UNKNOWN_MOVES_TO_GO when unknown) plus most of the increment, never more
    // than a quarter of what is left, so a long think cannot lose on time.
    const int64_t usable = std::max<int64_t>(0, left - MOVE_OVERHEAD_MS);
    const int64_t share = usable / (movestogo > 0 ? movestogo + 1 : UNKNOWN_MOVES_TO_GO) + inc * 3 / 4;
    return std::max<int64_t>(1, std::min(share, usable / 4));
}

int64_t GoLimits::limit_ms(int color) const {
    const int64_t budget = budget_ms(color);
    if (budget < 0 || movetime >= 0) return budget;
    const int64_t left = color == Chess::WHITE ? wtime : btime;
    const int64_t usable = std::max<int64_t>(0, left - MOVE_OVERHEAD_MS);
    return std::max(budget, std::min(LIMIT_BUDGETS * budget, usable / 3));
}

// ---- EnginePlay ----

EnginePlay::EnginePlay(Print print) : _print(std::move(print)) {
    const auto [low, high] = Difficulty::rating_range();
    _elo = low > 0 ? std::clamp(DEFAULT_ELO, low, high) : DEFAULT_ELO;
    set_level("");
}

EnginePlay::~EnginePlay() {
    stop();
}

std::string EnginePlay::elo_option() {
    const auto [low, high] = Difficulty::rating_range();
    if (low <= 0) return {};
    return "option name UCI_Elo type spin default " + std::to_string(std::clamp(DEFAULT_ELO, low, high)) +
           " min " + std::to_string(low) + " max " + std::to_string(high);
}

std::string EnginePlay::hash_option() {
    // Appended piece by piece: GCC 12 warns falsely about the chained form.
    std::string line = "option name Hash type spin default ";
    line += std::to_string(DEFAULT_HASH_MB);
    line += " min 1 max ";
    line += std::to_string(MAX_HASH_MB);
    return line;
}

void EnginePlay::attach(UciEngine& uci) {
    uci.add_option(hash_option());
    const std::string elo_line = elo_option();
    if (!elo_line.empty()) {
        uci.add_option(LIMIT_STRENGTH_OPTION);
        uci.add_option(elo_line);
    }
    uci.add_option(LEVEL_OPTION);
    uci.set_go_handler([this, &uci](const std::vector<std::string>& args) {
        std::string words;
        for (const std::string& w : args) words += w + ' ';
        go(uci.game(), GoLimits::parse(words), uci.current_line());
    });
    uci.set_perft_handler([this, &uci](int depth) { perft(uci.game().pos, depth, uci.current_line()); });
    uci.set_before_command([this](const std::string& name) {
        if (name == "position" || name == "go" || name == "setoption" || name == "ucinewgame" ||
            name == "bench")
            wait();
    });
    uci.set_interrupts([this](uint64_t line) { interrupt(line); }, [this] { return searching(); });
    uci.add_command("stop", [this](const auto&) { stop(); });
    uci.add_command("isready", [&uci](const auto&) { uci.send("readyok"); });
    uci.add_command("ucinewgame", [this, &uci](const auto&) {
        new_game();
        uci.game().reset();
    });
    // setoption name <name words> [value <value words>].
    uci.add_command("setoption", [this, &uci](const std::vector<std::string>& args) {
        std::string name, value;
        std::string* field = nullptr;
        for (const std::string& w : args) {
            if (w == "name") {
                field = &name;
            } else if (w == "value") {
                field = &value;
            } else if (field) {
                if (!field->empty()) *field += ' ';
                *field += w;
            }
        }
        const std::string key = lowered(name);
        const bool rated = Difficulty::rating_range().first > 0;
        if (key == "level") {
            if (!set_level(value)) uci.send("info string unknown level " + value);
        } else if (rated && key == "uci_limitstrength") {
            const std::string flag = lowered(value);
            if (flag == "true" || flag == "false") {
                set_limit_strength(flag == "true");
            } else {
                uci.send("info string invalid value " + value);
            }
        } else if (rated && key == "uci_elo") {
            if (!set_elo(value)) uci.send("info string invalid value " + value);
        } else if (key == "hash") {
            if (!set_hash(value)) uci.send("info string invalid value " + value);
        } else {
            uci.send("info string unknown option " + name);
        }
    });
    uci.add_command("bench", [this](const std::vector<std::string>& args) {
        int depth = BENCH_DEPTH;
        if (!args.empty()) {
            const std::optional<int64_t> d = parse_int(args[0]);
            if (!d || *d < 1 || *d > 12) {
                _print("info string invalid bench depth");
                return;
            }
            depth = static_cast<int>(*d);
        }
        bench(_print, depth);
    });
}

bool EnginePlay::set_level(const std::string& value) {
    const std::string v = lowered(value);
    const bool named = Difficulty::is_level(v);
    if (!named && !v.empty() && v != "full") return false;
    wait();
    _level = named ? v : "";
    return true;
}

void EnginePlay::set_limit_strength(bool on) {
    wait();
    _limit_strength = on;
}

bool EnginePlay::set_elo(const std::string& value) {
    const std::optional<int64_t> n = parse_int(value);
    if (!n) return false;
    wait();
    const auto [low, high] = Difficulty::rating_range();
    _elo = static_cast<int>(low > 0 ? std::clamp<int64_t>(*n, low, high) : std::clamp<int64_t>(*n, 0, 4000));
    return true;
}

bool EnginePlay::set_hash(const std::string& value) {
    const std::optional<int64_t> n = parse_int(value);
    if (!n) return false;
    wait();
    _hash_mb = static_cast<int>(std::clamp<int64_t>(*n, 1, MAX_HASH_MB));
    return true;
}

void EnginePlay::new_game() {
    wait();
    _ai.new_game();
}

// The settings of the next search: the rating's, the level's, or full strength.
Dict EnginePlay::_playing_config() const {
    if (_limit_strength && Difficulty::rating_range().first > 0) return Difficulty::level_for_rating(_elo);
    return _level.empty() ? full_strength() : Difficulty::get_level(_level);
}

void EnginePlay::go(const ChessGame& game, const GoLimits& limits, uint64_t line) {
    wait();
    // A new search object's settings, then the level's (or full strength's), then the
    // command's limits, which can only narrow them. Starting from the defaults means
    // a key the level lacks plays its built-in value, not what the last "go" left.
    const Dict config = _playing_config();
    const bool full = !_limit_strength && _level.empty();
    _ai.set_config(config);
    ChessSearch& s = _ai.search;
    _size_table(full);
    s.max_depth = 4;
    s.time_ms = 1000;
    s.eval_noise = 0;
    s.positional = 1.0;
    s.use_quiescence = s.use_null_move = s.use_pawn_structure = true;
    s.configure(config);
    if (limits.depth > 0) s.max_depth = std::min(s.max_depth, limits.depth);
    // "mate N": no deeper than the mate can lie; the search ends by itself at a mate.
    if (limits.mate > 0) s.max_depth = std::min(s.max_depth, 2 * limits.mate);
    const int64_t budget = limits.budget_ms(game.side_to_move());
    if (budget >= 0) {
        s.time_ms = static_cast<int>(full ? budget : std::min<int64_t>(budget, s.time_ms));
    } else if (limits.infinite || (full && (limits.depth > 0 || limits.mate > 0 || limits.nodes > 0))) {
        s.time_ms = UNLIMITED_MS;
    }
    // The level's own node limit (set_config) stays unless the command's is lower.
    if (limits.nodes > 0)
        s.node_limit = s.node_limit > 0 ? std::min(s.node_limit, limits.nodes) : limits.nodes;
    s.root_moves.clear();
    ChessPosition root = game.pos.copy();
    for (const std::string& text : limits.searchmoves) {
        const int32_t m = root.move_from_uci(text);
        if (m != 0 && root.is_legal(m)) s.root_moves.push_back(m);
    }
    // At full strength the clock's share is a target and a few shares the limit.
    _ai.time_limit_ms = full && budget >= 0 ? limits.limit_ms(game.side_to_move()) : 0;
    _go_usec = Clock::monotonic_usec();
    s.on_iteration = [this](ChessSearch& searched) { _print(_info_line(searched)); };
    _infinite = limits.infinite;
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: think in place, and give "infinite" an end.
    if (limits.infinite) s.time_ms = std::min(s.time_ms, NO_THREAD_INFINITE_MS);
#endif
    _ai.begin(game);
    _start_worker(line);
#ifdef __EMSCRIPTEN__
    _run(false);
#else
    _thread = std::thread([this, hold = limits.infinite] { _run(hold); });
#endif
}

void EnginePlay::_size_table(bool full) {
    // 2^16 slots of 16 bytes are 1 MiB; a size between powers of two rounds down.
    const int bits = full ? 16 + std::bit_width(static_cast<unsigned>(_hash_mb)) - 1 : ChessSearch::TT_BITS;
    try {
        _ai.search.set_table_bits(bits);
    } catch (const std::bad_alloc&) {
        _print("info string not enough memory for Hash " + std::to_string(_hash_mb) + ", using " +
               std::to_string(int64_t{1} << (ChessSearch::TT_BITS - 16)));
        _hash_mb = 1 << (ChessSearch::TT_BITS - 16);
        _ai.search.set_table_bits(ChessSearch::TT_BITS);
    }
}

void EnginePlay::_start_worker(uint64_t line) {
    _go_line = line;
    _stop = false;
    _finished = false;
}

void EnginePlay::_run(bool hold_until_stop) {
    while (!_should_stop() && !_ai.step(SLICE_USEC)) {
    }
    // Stopped mid-search: the best move found so far stands (the last completed
    // iteration's, or the first legal move).
    _ai.finish_now();
    const int32_t move = _ai.chosen_move;
    // The human-like levels score each move by a search of its own: one line for
    // the move they picked.
    if (!_ai.candidates.empty() && move != 0) {
        const auto it = std::find_if(_ai.candidates.begin(), _ai.candidates.end(),
                                     [&](const ChessAI::Candidate& c) { return c.move == move; });
        const int score = it != _ai.candidates.end() ? it->score : 0;
        const int64_t usec = std::max<int64_t>(1, Clock::monotonic_usec() - _go_usec);
        std::ostringstream line;
        line << "info depth " << _ai.model.scan_depth + 1 << " score ";
        if (std::abs(score) >= ChessSearch::MATE_BOUND) {
            line << "mate "
                 << (score > 0 ? (ChessSearch::MATE - score + 1) / 2 : -(ChessSearch::MATE + score) / 2);
        } else {
            line << "cp " << score;
        }
        line << " nodes " << _ai.nodes << " nps " << _ai.nodes * 1000000 / usec << " time " << usec / 1000
             << " pv " << Chess::move_to_uci(move);
        _print(line.str());
    }
#ifndef __EMSCRIPTEN__
    // "go infinite" keeps its answer until told to stop.
    while (hold_until_stop && !_should_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
#else
    (void)hold_until_stop;
#endif
    _print(move != 0 ? "bestmove " + Chess::move_to_uci(move) : std::string("bestmove 0000"));
    _finished = true;
}

namespace {

// Legal move sequences of `depth` plies below `pos`; -1 once `stop` answers true
// (asked at every inner node).
template <typename Stop>
int64_t perft_count(ChessPosition& pos, int depth, const Stop& stop) {
    int32_t moves[ChessPosition::MAX_MOVES];
    const int n = pos.gen_moves(moves);
    int64_t nodes = 0;
    if (depth > 1 && stop()) return -1;
    for (int i = 0; i < n; ++i) {
        pos.make_move(moves[i]);
        if (!pos.left_in_check()) {
            const int64_t below = depth <= 1 ? 1 : perft_count(pos, depth - 1, stop);
            if (below < 0) {
                pos.unmake_move();
                return -1;
            }
            nodes += below;
        }
        pos.unmake_move();
    }
    return nodes;
}

}  // namespace

void EnginePlay::perft(const ChessPosition& pos, int depth, uint64_t line) {
    wait();
    _infinite = false;
    _start_worker(line);
#ifdef __EMSCRIPTEN__
    _run_perft(pos.copy(), depth);
#else
    _thread = std::thread([this, root = pos.copy(), depth]() mutable { _run_perft(std::move(root), depth); });
#endif
}

void EnginePlay::_run_perft(ChessPosition pos, int depth) {
    const auto stop = [this] { return _should_stop(); };
    std::vector<std::string> lines;
    int64_t total = 0;
    bool stopped = false;
    for (int32_t m : pos.legal_moves()) {
        pos.make_move(m);
        const int64_t n = depth <= 1 ? 1 : perft_count(pos, depth - 1, stop);
        pos.unmake_move();
        if (n < 0) {
            stopped = true;
            break;
        }
        total += n;
        lines.push_back(Chess::move_to_uci(m) + ": " + std::to_string(n));
    }
    if (stopped) {
        _print("info string perft stopped");
    } else {
        for (const std::string& l : lines) _print(l);
        _print("");
        _print("Nodes searched: " + std::to_string(total));
    }
    _finished = true;
}

std::string EnginePlay::_info_line(ChessSearch& s) const {
    const int64_t usec = std::max<int64_t>(1, Clock::monotonic_usec() - _go_usec);
    std::ostringstream line;
    line << "info depth " << s.depth_reached << " score ";
    if (s.best_score >= ChessSearch::MATE_BOUND) {
        line << "mate " << (ChessSearch::MATE - s.best_score + 1) / 2;
    } else if (s.best_score <= -ChessSearch::MATE_BOUND) {
        line << "mate -" << (ChessSearch::MATE + s.best_score) / 2;
    } else {
        line << "cp " << s.best_score;
    }
    line << " nodes " << s.nodes << " nps " << s.nodes * 1000000 / usec << " time " << usec / 1000 << " pv";
    for (int32_t m : s.principal_variation(24)) line << ' ' << Chess::move_to_uci(m);
    return line.str();
}

void EnginePlay::stop() {
    _stop = true;
    _join();
}

void EnginePlay::interrupt(uint64_t line) {
    if (line > _stop_line.load()) _stop_line = line;
}

void EnginePlay::wait() {
    _join();
}

void EnginePlay::finish_input() {
    if (_infinite) stop();
    wait();
}

void EnginePlay::_join() {
    if (_thread.joinable()) _thread.join();
}

int64_t EnginePlay::bench(const Print& print, int depth) {
    auto search = std::make_unique<ChessSearch>();
    int64_t total = 0;
    const int64_t t0 = Clock::monotonic_usec();
    for (const char* fen : BENCH_POSITIONS) {
        std::optional<ChessPosition> p = ChessPosition::from_fen(fen);
        if (!p) continue;
        search->clear_tables();
        search->max_depth = depth;
        search->time_ms = UNLIMITED_MS;
        search->start(*p);
        search->run_blocking();
        total += search->nodes;
        print("info string bench " + std::string(fen) + " bestmove " + Chess::move_to_uci(search->best_move) +
              " nodes " + std::to_string(search->nodes));
    }
    const int64_t ms = std::max<int64_t>(1, (Clock::monotonic_usec() - t0) / 1000);
    print("Nodes searched: " + std::to_string(total));
    print("Nodes/second: " + std::to_string(total * 1000 / ms));
    return total;
}

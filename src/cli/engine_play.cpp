#include "cli/engine_play.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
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
// Kept back from the clock for the reply to reach the other side.
constexpr int64_t MOVE_OVERHEAD_MS = 30;

// The settings of the full strength: every feature on, no noise, no blunders.
Dict full_strength() {
    return Dict{{"blunder_chance", 0.0}, {"max_depth", UNLIMITED_DEPTH},
                {"time_ms", 1000},       {"eval_noise", 0},
                {"positional", 1.0},     {"quiescence", true},
                {"null_move", true},     {"pawn_structure", true}};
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
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "infinite") {
            g.infinite = true;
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
    // A share of the clock: the remaining time over the moves still to make (30
    // when unknown) plus most of the increment, never more than a quarter of what
    // is left, so a long think cannot lose on time.
    const int64_t usable = std::max<int64_t>(0, left - MOVE_OVERHEAD_MS);
    const int64_t share = usable / (movestogo > 0 ? movestogo + 1 : 30) + inc * 3 / 4;
    return std::max<int64_t>(1, std::min(share, usable / 4));
}

// ---- EnginePlay ----

EnginePlay::EnginePlay(Print print) : _print(std::move(print)) {
    set_level("");
}

EnginePlay::~EnginePlay() {
    stop();
}

void EnginePlay::attach(UciEngine& uci) {
    uci.add_option(LEVEL_OPTION);
    uci.set_go_handler([this, &uci](const std::vector<std::string>& args) {
        std::string words;
        for (const std::string& w : args) words += w + ' ';
        go(uci.game(), GoLimits::parse(words));
    });
    uci.add_command("stop", [this](const auto&) { stop(); });
    uci.add_command("isready", [&uci](const auto&) { uci.send("readyok"); });
    uci.add_command("ucinewgame", [this, &uci](const auto&) {
        new_game();
        uci.game().reset();
    });
    // setoption name <name words> [value <value words>]; only Level is known.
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
        std::string lowered = name;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lowered != "level") {
            uci.send("info string unknown option " + name);
        } else if (!set_level(value)) {
            uci.send("info string unknown level " + value);
        }
    });
    uci.add_command("bench", [this](const std::vector<std::string>& args) {
        stop();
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
    std::string v = value;
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool named = std::find_if(Difficulty::LEVELS.begin(), Difficulty::LEVELS.end(),
                                    [&](const char* id) { return v == id; }) != Difficulty::LEVELS.end();
    if (!named && !v.empty() && v != "full") return false;
    stop();
    _level = named ? v : "";
    if (named) {
        _ai.set_level(_level);
    } else {
        _ai.set_config(full_strength());
    }
    return true;
}

void EnginePlay::new_game() {
    stop();
    _ai.new_game();
}

void EnginePlay::go(const ChessGame& game, const GoLimits& limits) {
    stop();
    // A new search object's settings, then the level's (or full strength's), then the
    // command's limits, which can only narrow them. Starting from the defaults means
    // a key the level lacks plays its built-in value, not what the last "go" left.
    ChessSearch& s = _ai.search;
    s.max_depth = 4;
    s.time_ms = 1000;
    s.eval_noise = 0;
    s.positional = 1.0;
    s.use_quiescence = s.use_null_move = s.use_pawn_structure = true;
    s.configure(_level.empty() ? full_strength() : Difficulty::get_level(_level));
    if (limits.depth > 0) s.max_depth = std::min(s.max_depth, limits.depth);
    const int64_t budget = limits.budget_ms(game.side_to_move());
    if (budget >= 0) {
        s.time_ms = static_cast<int>(_level.empty() ? budget : std::min<int64_t>(budget, s.time_ms));
    } else if (limits.infinite || (limits.depth > 0 && _level.empty())) {
        s.time_ms = UNLIMITED_MS;
    }
    _go_usec = Clock::monotonic_usec();
    s.on_iteration = [this](ChessSearch& searched) { _print(_info_line(searched)); };
    _stop = false;
    _finished = false;
    _infinite = limits.infinite;
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: think in place, and give "infinite" an end.
    if (limits.infinite) s.time_ms = std::min(s.time_ms, NO_THREAD_INFINITE_MS);
    _ai.begin(game);
    _run(false);
#else
    _ai.begin(game);
    _thread = std::thread([this, hold = limits.infinite] { _run(hold); });
#endif
}

void EnginePlay::_run(bool hold_until_stop) {
    while (!_stop.load() && !_ai.step(SLICE_USEC)) {
    }
    // Stopped mid-search: the best move found so far stands (the last completed
    // iteration's, or the first legal move).
    int32_t move = _ai.thinking ? _ai.search.best_move : _ai.chosen_move;
    if (_ai.thinking) _ai.cancel();
    // "go infinite" keeps its answer until told to stop.
    while (hold_until_stop && !_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _print(move != 0 ? "bestmove " + Chess::move_to_uci(move) : std::string("bestmove 0000"));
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

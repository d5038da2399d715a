#include "review/game_analyser.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The search stops by its node count; the clock only bounds a pathological position.
constexpr int ANALYSIS_DEPTH = 64;
constexpr int ANALYSIS_TIME_MS = 60000;

// Reasons after which the final position is a draw whatever the search would say.
bool drawn_by_rule(const ChessGame& g) {
    const std::string& r = g.reason;
    return r == ChessGame::REASON_STALEMATE || r == ChessGame::REASON_INSUFFICIENT ||
           r == ChessGame::REASON_FIVEFOLD || r == ChessGame::REASON_SEVENTY_FIVE ||
           r == ChessGame::REASON_THREEFOLD || r == ChessGame::REASON_FIFTY;
}

}  // namespace

GameAnalyser::GameAnalyser(int64_t nodes_per_position) : _nodes(std::max<int64_t>(1000, nodes_per_position)) {
    configure_search(_search, _nodes);
}

void GameAnalyser::start(const ChessGame& game, const std::optional<GameAnalysis>& resume) {
    _search.cancel();
    _searching = false;
    _game = game;
    std::optional<ChessPosition> p = ChessPosition::from_fen(_game.start_fen);
    _pos = p ? *p : ChessPosition::start();
    _pos_index = 0;
    _analysis = GameAnalysis{};
    _analysis.reset(static_cast<int>(_game.moves.size()), _pos.side);
    _analysis.nodes_per_position = _nodes;
    if (resume && resume->positions.size() == _analysis.positions.size() &&
        resume->nodes_per_position == _nodes)
        _analysis.positions = resume->positions;
    _analysis.judge(_game.moves);
    _begin(0);
}

double GameAnalyser::progress() const {
    const size_t n = _analysis.positions.size();
    if (n == 0) return 1.0;
    return static_cast<double>(_analysis.known_positions()) / static_cast<double>(n);
}

void GameAnalyser::cancel() {
    _search.cancel();
    _searching = false;
    _next = -1;
}

void GameAnalyser::_seek(int index) {
    if (index < _pos_index) {
        std::optional<ChessPosition> p = ChessPosition::from_fen(_game.start_fen);
        _pos = p ? *p : ChessPosition::start();
        _pos_index = 0;
    }
    while (_pos_index < index) _pos.make_move(_game.moves[static_cast<size_t>(_pos_index++)]);
}

bool GameAnalyser::_settle_without_search(int index) {
    PositionEval& e = _analysis.positions[static_cast<size_t>(index)];
    const std::vector<int32_t> legal = _pos.legal_moves();
    const bool last = index == static_cast<int>(_game.moves.size());
    if (legal.empty()) {
        e = _pos.in_check() ? PositionEval::mate(_pos.side == Chess::BLACK, 0) : PositionEval::centipawns(0);
        return true;
    }
    if (last && drawn_by_rule(_game)) {
        e = PositionEval::centipawns(0);
        return true;
    }
    if (legal.size() == 1 && !last) {
        // Valued from the next position once that is known.
        e = PositionEval{};
        e.best_move = legal[0];
        return true;
    }
    return false;
}

void GameAnalyser::_fill_forced(int index) {
    // Positions with one legal move before `index` take its value, back to front.
    for (int i = index - 1; i >= 0; --i) {
        PositionEval& e = _analysis.positions[static_cast<size_t>(i)];
        const PositionEval& next = _analysis.positions[static_cast<size_t>(i + 1)];
        if (e.known || e.best_move == 0 || !next.known) return;
        if (_game.moves[static_cast<size_t>(i)] != e.best_move) return;
        const int32_t only = e.best_move;
        const int mover = (_analysis.first_mover + i) % 2;
        if (next.is_mate) {
            const bool white_mates = next.cp > 0;
            const bool mover_mates = white_mates == (mover == Chess::WHITE);
            e = PositionEval::mate(white_mates, next.mate_in + (mover_mates ? 1 : 0), only);
        } else {
            e = PositionEval::centipawns(next.cp, only);
        }
    }
}

std::vector<int64_t> GameAnalyser::_history_before(int index) const {
    // The search takes any return to a position of the game as a draw, which suits
    // play but not judging: a mating attack that passes a position once more is no
    // draw. Positions seen only once are hidden behind keys no position has, so that
    // only a third occurrence counts (and returns within the search, as ever).
    std::unordered_map<int64_t, int> seen;
    for (int j = 0; j < index; ++j) ++seen[_game.rep_keys[static_cast<size_t>(j)]];
    std::vector<int64_t> keys(static_cast<size_t>(index));
    for (int j = 0; j < index; ++j) {
        const int64_t key = _game.rep_keys[static_cast<size_t>(j)];
        keys[static_cast<size_t>(j)] = seen[key] >= 2 ? key : j + 1;
    }
    return keys;
}

void GameAnalyser::_begin(int from) {
    _searching = false;
    const int n = static_cast<int>(_analysis.positions.size());
    for (int i = from; i < n; ++i) {
        PositionEval& e = _analysis.positions[static_cast<size_t>(i)];
        if (e.known) {
            _fill_forced(i);
            continue;
        }
        _seek(i);
        if (_settle_without_search(i)) {
            if (e.known) _fill_forced(i);
            continue;
        }
        _search.start(_pos, _history_before(i));
        _searching = true;
        _next = i;
        return;
    }
    _analysis.judge(_game.moves);
    _next = -1;
}

PositionEval GameAnalyser::eval_of(const ChessSearch& search, int side) {
    const int s = search.best_score;
    const int32_t best = search.best_move;
    if (s >= ChessSearch::MATE_BOUND)
        return PositionEval::mate(side == Chess::WHITE, (ChessSearch::MATE - s + 1) / 2, best);
    if (s <= -ChessSearch::MATE_BOUND)
        return PositionEval::mate(side == Chess::BLACK, (ChessSearch::MATE + s) / 2, best);
    return PositionEval::centipawns(side == Chess::WHITE ? s : -s, best);
}

void GameAnalyser::configure_search(ChessSearch& search, int64_t nodes) {
    search.configure(Dict{{"max_depth", ANALYSIS_DEPTH},
                          {"time_ms", ANALYSIS_TIME_MS},
                          {"eval_noise", 0},
                          {"positional", 1.0},
                          {"quiescence", true},
                          {"null_move", true},
                          {"pawn_structure", true}});
    search.node_limit = nodes;
}

void GameAnalyser::_store_search_result() {
    _analysis.positions[static_cast<size_t>(_next)] = eval_of(_search, _pos.side);
    _fill_forced(_next);
}

bool GameAnalyser::step(int64_t slice_usec) {
    if (_next < 0) return true;
    if (!_searching) {
        _begin(_next);
        return _next < 0;
    }
    if (!_search.step(slice_usec)) return false;
    _store_search_result();
    _analysis.judge(_game.moves);
    // The next position begins at the next slice, keeping this one within its time.
    const int after = _next + 1;
    _searching = false;
    _next = after < static_cast<int>(_analysis.positions.size()) ? after : -1;
    if (_next < 0) _analysis.judge(_game.moves);
    return _next < 0;
}

void GameAnalyser::run_blocking() {
    while (!step(1000000)) {
    }
}

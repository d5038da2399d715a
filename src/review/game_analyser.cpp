#include "review/game_analyser.h"

#include <algorithm>
#include <cmath>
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

GameAnalyser::GameAnalyser(int64_t nodes_per_position, int64_t deep_nodes, double select_drop)
    : _nodes(std::max<int64_t>(1000, nodes_per_position)),
      _deep_nodes(deep_nodes > 0 ? deep_nodes : _nodes * DEEP_FACTOR),
      _select_drop(select_drop) {
    configure_search(_search, _nodes);
}

void GameAnalyser::start(const ChessGame& game, const std::optional<GameAnalysis>& resume) {
    _search.cancel();
    _searching = false;
    _deep = false;
    _selected = false;
    _before_searched = false;
    _verifying = false;
    _move = -1;
    ++_revision;
    _game = game;
    std::optional<ChessPosition> p = ChessPosition::from_fen(_game.start_fen);
    _pos = p ? *p : ChessPosition::start();
    _pos_index = 0;
    const int plies = static_cast<int>(_game.moves.size());
    _analysis = GameAnalysis{};
    _analysis.reset(plies, _pos.side);
    _analysis.nodes_per_position = _nodes;
    _analysis.deep_nodes = _deep_nodes;
    _analysis.version = VERSION;
    if (resume && resume->version == VERSION && resume->positions.size() == _analysis.positions.size() &&
        resume->nodes_per_position == _nodes && resume->deep_nodes == _deep_nodes &&
        resume->refined.size() == _analysis.positions.size()) {
        _analysis.positions = resume->positions;
        _analysis.refined = resume->refined;
        for (size_t i = 0; i < _analysis.positions.size(); ++i)
            if (!_analysis.positions[i].known) _analysis.refined[i] = false;
    }
    // Positions with a single legal move take their value from the next one.
    _forced.assign(_analysis.positions.size(), false);
    for (int i = 0; i < plies; ++i) {
        _seek(i);
        _forced[static_cast<size_t>(i)] = _pos.legal_moves().size() == 1;
    }
    _analysis.judge(_game.moves);
    _begin(plies);
}

double GameAnalyser::progress() const {
    const size_t n = _analysis.positions.size();
    if (n == 0 || done()) return 1.0;
    // The first pass is the first half, the second the other (by moves looked at).
    if (!_deep) return 0.5 * static_cast<double>(_analysis.known_positions()) / static_cast<double>(n);
    const int plies = static_cast<int>(n) - 1;
    return 0.5 + 0.5 * static_cast<double>(plies - 1 - _move) / static_cast<double>(std::max(1, plies));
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

void GameAnalyser::_fill_forced(int index, bool again) {
    for (int i = index - 1; i >= 0 && _forced[static_cast<size_t>(i)]; --i) {
        PositionEval& e = _analysis.positions[static_cast<size_t>(i)];
        const PositionEval& next = _analysis.positions[static_cast<size_t>(i + 1)];
        if ((e.known && !again) || !next.known) return;
        e = _before_move(next, (_analysis.first_mover + i) % 2, _game.moves[static_cast<size_t>(i)]);
        _analysis.refined[static_cast<size_t>(i)] = _analysis.refined[static_cast<size_t>(i + 1)];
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

void GameAnalyser::_search_position(int index, int64_t nodes) {
    _seek(index);
    _search.node_limit = nodes;
    _search.start(_pos, _history_before(index));
    _searching = true;
    _next = index;
}

void GameAnalyser::_begin(int from) {
    _searching = false;
    const int n = static_cast<int>(_analysis.positions.size());
    for (int i = from; i >= 0; --i) {
        PositionEval& e = _analysis.positions[static_cast<size_t>(i)];
        if (e.known) {
            _fill_forced(i);
            continue;
        }
        _seek(i);
        if (_settle_without_search(i)) {
            if (e.known)
                _fill_forced(i);
            else if (i + 1 < n && _analysis.positions[static_cast<size_t>(i + 1)].known)
                _fill_forced(i + 1);
            continue;
        }
        _search_position(i, _nodes);
        return;
    }
    _analysis.judge(_game.moves);
    _deep = true;
    _move = n - 2;
    _begin_deep();
}

bool GameAnalyser::_needs_deep(int i) const {
    const PositionEval& a = _analysis.positions[static_cast<size_t>(i)];
    const PositionEval& b = _analysis.positions[static_cast<size_t>(i + 1)];
    if (!a.known || !b.known) return false;
    if (_select_drop <= 0) return true;
    const double sign = (_analysis.first_mover + i) % 2 == Chess::WHITE ? 1.0 : -1.0;
    const double before = sign * a.chances(), after = sign * b.chances();
    const bool best_played = _game.moves[static_cast<size_t>(i)] == a.best_move;
    const double drop = best_played ? 0.0 : before - after;
    return drop >= _select_drop || std::fabs(before - after) >= SELECT_SWING;
}

void GameAnalyser::_begin_deep() {
    _searching = false;
    const int plies = static_cast<int>(_game.moves.size());
    for (; _move >= 0; --_move, _selected = false, _before_searched = false) {
        // Once chosen, a move keeps its second look even if the deeper "after"
        // alone already clears it: the deeper "before" may find a better move.
        if (!_selected && !_needs_deep(_move)) continue;
        _selected = true;
        // The position after the move first, so that the table holds it for the
        // search of the one before.
        for (const int index : {_move + 1, _move}) {
            if (_analysis.refined[static_cast<size_t>(index)]) continue;
            _seek(index);
            const bool over = _pos.legal_moves().empty() || (index == plies && drawn_by_rule(_game));
            if (over || _forced[static_cast<size_t>(index)]) {
                _analysis.refined[static_cast<size_t>(index)] = true;
                continue;
            }
            if (index == _move + 1 || !_before_searched) {
                _search_position(index, _deep_nodes);
                return;
            }
            // The best move's own position, searched like the played move's: inside
            // the search before, it was one ply shallower than the "after".
            const int32_t best = _analysis.positions[static_cast<size_t>(index)].best_move;
            if (best != 0 && best != _game.moves[static_cast<size_t>(index)] && _pos.is_legal(best)) {
                ChessPosition child = _pos.copy();
                child.make_move(best);
                // A search of a position with one legal move or none gives no value.
                if (child.legal_moves().size() < 2) {
                    _analysis.refined[static_cast<size_t>(index)] = true;
                    continue;
                }
                const std::vector<int64_t> history = _history_before(index + 1);
                _search.node_limit = _deep_nodes;
                _search.start(child, history);
                _searching = true;
                _verifying = true;
                _next = index;
                return;
            }
            _analysis.refined[static_cast<size_t>(index)] = true;
        }
    }
    _analysis.judge(_game.moves);
    ++_revision;
    _next = -1;
}

void GameAnalyser::_bound_by_played(int index) {
    // The played move is worth at least what its position is, so the mover's value
    // never falls below it (a reply the game went on to find counts against the move
    // before).
    const size_t i = static_cast<size_t>(index);
    PositionEval& e = _analysis.positions[i];
    if (i + 1 >= _analysis.positions.size() || !e.known || !_analysis.positions[i + 1].known) return;
    const int mover = (_analysis.first_mover + index) % 2;
    const double sign = mover == Chess::WHITE ? 1.0 : -1.0;
    const PositionEval played = _before_move(_analysis.positions[i + 1], mover, _game.moves[i]);
    if (sign * played.chances() > sign * e.chances()) e = played;
}

PositionEval GameAnalyser::_before_move(const PositionEval& next, int mover, int32_t move) {
    if (!next.is_mate) return PositionEval::centipawns(next.cp, move);
    const bool white_mates = next.cp > 0;
    const bool mover_mates = white_mates == (mover == Chess::WHITE);
    return PositionEval::mate(white_mates, next.mate_in + (mover_mates ? 1 : 0), move);
}

PositionEval GameAnalyser::eval_of(const ChessSearch& search, int side) {
    const int s = search.best_score;
    const int32_t best = search.best_move;
    if (s >= ChessSearch::MATE_BOUND)
        return PositionEval::mate(side == Chess::WHITE, (ChessSearch::MATE - s + 1) / 2, best);
    if (s <= -ChessSearch::MATE_BOUND)
        return PositionEval::mate(side == Chess::BLACK, (ChessSearch::MATE + s) / 2, best);
    const int cp = WinModel::from_search_cp(s) / drawish_divisor(search.pos);
    return PositionEval::centipawns(side == Chess::WHITE ? cp : -cp, best);
}

int GameAnalyser::drawish_divisor(const ChessPosition& pos) {
    const auto count = [&](int color, int type) { return pos.counts[static_cast<size_t>(color * 8 + type)]; };
    // Pieces besides pawns and kings, a minor piece counting 3.
    const auto material = [&](int color) {
        return 3 * (count(color, Chess::KNIGHT) + count(color, Chess::BISHOP)) +
               5 * count(color, Chess::ROOK) + 9 * count(color, Chess::QUEEN);
    };
    const int pawns = count(Chess::WHITE, Chess::PAWN) + count(Chess::BLACK, Chess::PAWN);
    const int strong = material(Chess::WHITE) >= material(Chess::BLACK) ? Chess::WHITE : Chess::BLACK;
    const int weak = strong ^ 1;
    const int ahead = material(strong), behind = material(weak);
    if (ahead == 0) return 1;
    if (pawns == 0) {
        const bool two_knights = behind == 0 && ahead == 6 && count(strong, Chess::KNIGHT) == 2;
        const bool bishop_pair_against_knight =
            ahead == 6 && count(strong, Chess::BISHOP) == 2 && behind == 3 && count(weak, Chess::KNIGHT) == 1;
        return two_knights || (ahead - behind <= 3 && !bishop_pair_against_knight) ? 4 : 1;
    }
    if (pawns == 1) {
        // The same pieces on both sides, type by type.
        for (int t : {Chess::KNIGHT, Chess::BISHOP, Chess::ROOK, Chess::QUEEN})
            if (count(Chess::WHITE, t) != count(Chess::BLACK, t)) return 1;
        return 2;
    }
    return 1;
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
    const size_t i = static_cast<size_t>(_next);
    PositionEval& e = _analysis.positions[i];
    if (_verifying) {
        // Position `_next` is worth the better of its best move's deeper value and
        // the played move's (the next position).
        _verifying = false;
        const int mover = _pos.side;
        const PositionEval best = _before_move(eval_of(_search, _search.pos.side), mover, e.best_move);
        const PositionEval& played_next = _analysis.positions[i + 1];
        const double sign = mover == Chess::WHITE ? 1.0 : -1.0;
        e = sign * best.chances() > sign * played_next.chances()
                ? best
                : _before_move(played_next, mover, _game.moves[i]);
        _analysis.refined[i] = true;
    } else {
        e = eval_of(_search, _pos.side);
        // Only in the first pass: a deeper search of the position after a move is left
        // as it is (taking the larger of two estimates everywhere inflated the marks of
        // the moves before).
        if (!_deep) _bound_by_played(_next);
        // The position before a move is settled once its best move is checked too.
        if (_deep && _next == _move) {
            _before_searched = true;
        } else if (_deep) {
            _analysis.refined[i] = true;
        }
    }
    _fill_forced(_next, _deep);
    ++_revision;
}

bool GameAnalyser::step(int64_t slice_usec) {
    if (_next < 0) return true;
    if (!_searching) {
        if (_deep) {
            _begin_deep();
        } else {
            _begin(_next);
        }
        return _next < 0;
    }
    if (!_search.step(slice_usec)) return false;
    _store_search_result();
    _analysis.judge(_game.moves);
    // The next search begins at the next slice, keeping this one within its time.
    _searching = false;
    // The first pass goes on with the position before; after the first position, the
    // second pass begins.
    if (!_deep) {
        if (_next == 0) {
            _begin(-1);
        } else {
            --_next;
        }
    }
    return false;
}

void GameAnalyser::run_blocking() {
    while (!step(1000000)) {
    }
}

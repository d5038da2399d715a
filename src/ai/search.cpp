// The frame machine of ChessSearch. Each handler runs one step of one frame and
// either returns a value to the parent frame (_return), pushes a child frame, or
// moves its own frame to its next state; step() dispatches handlers in batches.
#include "ai/search.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/clock.h"
#include "core/chess.h"
#include "core/position_tables.h"

namespace {

// Dispatches between two looks at the clock: small enough that a batch of the
// costlier nodes (full evaluation, exchange weighing) stays well inside a slice.
constexpr int DISPATCH_BATCH = 128;
constexpr int EXTENSION_PLY_LIMIT = 40;
// An aspiration window's step beyond which its side is opened fully.
constexpr int ASPIRATION_LIMIT = 400;
// The first iteration always completes, unless it runs past the budget by this much
// (half the budget, at least HARD_MARGIN_MIN_USEC): only positions with hundreds of
// moves per node (many queens) get there, and they then play the best root move
// found so far instead of thinking for minutes.
constexpr int64_t HARD_MARGIN_MIN_USEC = 100000;

// Null move: the free move's search is this many plies shallower, plus a quarter of
// the depth; at this phase or below (a few pieces left) a cut is verified from this
// depth on, and shallower nodes of such endings try no null move at all.
constexpr int NULL_MOVE_BASE = 3;
constexpr int NULL_VERIFY_PHASE = 4;
constexpr int NULL_VERIFY_DEPTH = 6;

// Pruning near the leaves (see _enter and _pruning): reverse futility up to
// RFP_DEPTH, futility up to FUTILITY_DEPTH and move counts up to LMP_DEPTH.
constexpr int RFP_DEPTH = 7, RFP_MARGIN = 80;
constexpr int FUTILITY_DEPTH = 3, FUTILITY_BASE = 50, FUTILITY_MARGIN = 100;
constexpr int LMP_DEPTH = 4, LMP_BASE = 3;
constexpr int SEE_PRUNE_DEPTH = 4, SEE_PRUNE_MARGIN = 100;

// The table's move is tried before the move list is made (see s_staged) only this
// near the leaves, where nearly all such cuts are: the log of history changes that
// a node's list may still need grows with the node's subtree.
constexpr int STAGE_DEPTH = 6;

// Late move reductions by remaining depth and move number (both capped at 63):
// about ln(depth) x ln(move) / 2.25 plies, none for the first moves or shallow depths.
constexpr int LMR_MIN_DEPTH = 3;
struct ReductionTable {
    std::array<std::array<int8_t, 64>, 64> r{};
    ReductionTable() {
        for (int d = 1; d < 64; ++d)
            for (int m = 1; m < 64; ++m)
                r[d][m] = static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    }
};
const ReductionTable LMR;

// The move loop's pick: the index of the highest score in scores[from, n), the
// first of equals. The PICK_PAD scores after the last move hold PICK_SENTINEL (see
// _gen), below any move's, so that a wide scan may read past the end.
constexpr int32_t PICK_SENTINEL = std::numeric_limits<int32_t>::min();
constexpr int PICK_PAD = 8;
// A move list is far shorter than its buffer (62 pieces besides the king with at most
// 27 moves each, 8 king moves, 2 castlings), leaving room for the padding.
static_assert(62 * 27 + 8 + 2 + PICK_PAD <= ChessPosition::MAX_MOVES);

int best_index_plain(const int32_t* scores, int from, int n) {
    // The highest score first (a loop the compiler vectorises), then where it first
    // stands.
    int32_t top = scores[from];
    for (int i = from + 1; i < n; ++i) top = std::max(top, scores[i]);
    int pick = from;
    while (scores[pick] != top) ++pick;
    return pick;
}

// On x86-64 the pick runs eight scores at a time where the processor can (chosen once
// at run time), reading into the padding after the list.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TORVANE_AVX2_PICK 1
[[gnu::target("avx2")]] int best_index_avx2(const int32_t* scores, int from, int n) {
    __m256i top = _mm256_set1_epi32(PICK_SENTINEL);
    for (int i = from; i < n; i += 8)
        top = _mm256_max_epi32(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scores + i)));
    __m128i half = _mm_max_epi32(_mm256_castsi256_si128(top), _mm256_extracti128_si256(top, 1));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, 0x4e));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, 0xb1));
    const __m256i best = _mm256_broadcastd_epi32(half);
    for (int i = from;; i += 8) {
        const __m256i same =
            _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(scores + i)), best);
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
        if (mask) return i + __builtin_ctz(mask);
    }
}
const bool HAS_AVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline int best_index(const int32_t* scores, int from, int n) {
    if (n - from == 1) return from;
#ifdef TORVANE_AVX2_PICK
    if (HAS_AVX2) return best_index_avx2(scores, from, n);
#endif
    return best_index_plain(scores, from, n);
}

// Truncated toward zero and kept within int, so a hostile number cannot overflow.
int as_int(const Dict& v) {
    const double d = std::clamp(v.get<double>(), -2147483648.0, 2147483647.0);
    return static_cast<int>(d);
}

// Noise wider than this would push static scores into the mate range.
constexpr int MAX_EVAL_NOISE = 20000;
// The lowest piece-square weight taken: a larger negative weight would scale the
// sums past the search's bounds (or overflow them) instead of merely inverting them.
constexpr double MIN_POSITIONAL = -1.0;

}  // namespace

ChessSearch::ChessSearch() = default;

// The table (4 MiB at its usual size) and the move lists (2 MiB) are made at the
// first start, once per object, so that an object used only to evaluate positions
// stays small. They start as untouched zero pages: a short search pays only for the
// parts it uses.
void ChessSearch::_ensure_tables() {
    if (tt.empty()) tt = ZeroedBuffer<TtSlot>(size_t{1} << _tt_bits);
    if (!_move_buf.empty()) return;
    const size_t per_ply = ChessPosition::MAX_MOVES;
    _move_buf = ZeroedBuffer<int32_t>(per_ply * MAXP);
    _score_buf = ZeroedBuffer<int32_t>(per_ply * MAXP);
    for (size_t p = 0; p < MAXP; ++p) {
        s_moves[p] = _move_buf.data() + p * per_ply;
        s_scores[p] = _score_buf.data() + p * per_ply;
    }
}

// ---- Settings and tables ----

void ChessSearch::configure(const Dict& cfg) {
    if (!cfg.is_object()) return;
    auto number = [&](const char* key) { return cfg.contains(key) && cfg[key].is_number(); };
    auto flag = [&](const char* key) { return cfg.contains(key) && cfg[key].is_boolean(); };
    if (number("max_depth")) max_depth = as_int(cfg["max_depth"]);
    if (number("time_ms")) time_ms = as_int(cfg["time_ms"]);
    if (number("eval_noise")) eval_noise = std::clamp(as_int(cfg["eval_noise"]), 0, MAX_EVAL_NOISE);
    if (number("positional")) positional = std::max(cfg["positional"].get<double>(), MIN_POSITIONAL);
    if (flag("quiescence")) use_quiescence = cfg["quiescence"].get<bool>();
    if (flag("null_move")) use_null_move = cfg["null_move"].get<bool>();
    if (flag("pawn_structure")) use_pawn_structure = cfg["pawn_structure"].get<bool>();
}

void ChessSearch::set_table_bits(int bits) {
    bits = std::clamp(bits, MIN_TT_BITS, MAX_TT_BITS);
    if (bits == _tt_bits) return;
    // Made now rather than at the next start, so that a size the memory cannot hold
    // is refused here with the old table intact.
    tt = ZeroedBuffer<TtSlot>(size_t{1} << bits);
    _tt_bits = bits;
    _tt_mask = (int64_t{1} << bits) - 1;
}

void ChessSearch::clear_tables() {
    tt.clear();
    history.fill(0);
    counter_moves.fill(0);
    _pawns.clear();
    _activity.clear();
}

// ---- Starting, stepping, stopping ----

void ChessSearch::start(const ChessPosition& position, const std::vector<int64_t>& game_hashes) {
    if (!done) _unwind();  // a running search is simply abandoned
    _ensure_tables();
    // 1. Our own copy; the caller's position is never touched.
    pos = position.copy();
    // 2. Repetition stack: the game's keys, then one per active frame.
    _hist.assign(game_hashes.size() + MAXP + 8, 0);
    std::copy(game_hashes.begin(), game_hashes.end(), _hist.begin());
    _hist_base = static_cast<int>(game_hashes.size());
    _hist_len = _hist_base;
    // 3. Results, killers, aged history.
    nodes = 0;
    best_move = 0;
    best_score = 0;
    depth_reached = 0;
    killers.fill(0);
    for (auto& h : history) h >>= 2;
    // 4. Clock.
    _start_usec = Clock::monotonic_usec();
    _deadline_usec = _start_usec + static_cast<int64_t>(time_ms) * 1000;
    _hard_deadline_usec =
        _deadline_usec + std::max(HARD_MARGIN_MIN_USEC, static_cast<int64_t>(time_ms) * 500);
    _ply = -1;
    done = false;
    // 5. Nothing to decide with fewer than two legal moves (of those asked for).
    std::vector<int32_t> legal = pos.legal_moves();
    _root_only.clear();
    if (!root_moves.empty()) {
        for (int32_t m : legal)
            if (std::find(root_moves.begin(), root_moves.end(), m) != root_moves.end())
                _root_only.push_back(m);
        if (!_root_only.empty()) legal = _root_only;
        if (legal.size() < 2) _root_only.clear();
    }
    if (legal.size() <= 1) {
        if (legal.size() == 1) best_move = legal[0];
        done = true;
        return;
    }
    // 6. First iteration, with the first legal move as the fallback.
    best_move = legal[0];
    _iter_depth = 1;
    _begin_iteration();
}

bool ChessSearch::step(int64_t slice_usec) {
    if (done) return true;
    int64_t now = Clock::monotonic_usec();
    const int64_t slice_end = now + slice_usec;
    for (;;) {
        // 1. A batch of dispatches.
        for (int i = 0; i < DISPATCH_BATCH && _ply >= 0; ++i) {
            switch (s_state[_ply]) {
                case ENTER:
                    _enter();
                    break;
                case LOOP:
                    _loop();
                    break;
                case CHILD:
                    _after_child();
                    break;
                case NULL_CHILD:
                    _after_null();
                    break;
                default:
                    _after_verify();
                    break;
            }
        }
        // 2. The clock, once per batch.
        now = Clock::monotonic_usec();
        if (_ply < 0 && (s_best[0] <= _asp_alpha || s_best[0] >= _asp_beta)) {
            // 3a. The root's score fell outside the aspiration window: the same depth
            // again in a wider one. A move that failed high is the best one known.
            if (s_best[0] >= _asp_beta && s_bestmove[0] != 0) best_move = s_bestmove[0];
            _widen_window(s_best[0]);
            _search_root();
        } else if (_ply < 0) {
            // 3b. An iteration completed.
            if (s_bestmove[0] != 0) best_move = s_bestmove[0];
            best_score = s_best[0];
            depth_reached = _iter_depth;
            if (on_iteration) on_iteration(*this);
            if (_iter_depth >= max_depth || std::abs(best_score) >= MATE_BOUND ||
                2 * (now - _start_usec) > static_cast<int64_t>(time_ms) * 1000) {
                _finish(now);
                return true;
            }
            ++_iter_depth;
            _begin_iteration();
        } else if ((now >= _deadline_usec && depth_reached >= 1) || now >= _hard_deadline_usec ||
                   (node_limit > 0 && nodes >= node_limit)) {
            // 4. Out of time inside an iteration after the first, far out of time in
            // the first, or out of nodes.
            _unwind();
            if (_iter_best != 0) {
                best_move = _iter_best;
                best_score = _iter_best_score;
            }
            _finish(now);
            return true;
        }
        // 5. End of the slice.
        if (now >= slice_end) return false;
    }
}

void ChessSearch::cancel() {
    if (!done) _unwind();
    done = true;
}

int32_t ChessSearch::run_blocking() {
    while (!step(1000000)) {
    }
    return best_move;
}

void ChessSearch::_finish(int64_t now) {
    elapsed_ms = (now - _start_usec) / 1000;
    done = true;
}

// Takes back every move the active line has made, so that `pos` is the root again.
// The active frame itself is included: a child that has just returned leaves its
// parent in CHILD (or NULL_CHILD) with the move still made until the parent's next
// dispatch.
void ChessSearch::_unwind() {
    for (int p = _ply; p >= 0; --p) {
        if (s_state[p] == CHILD) {
            pos.unmake_move();
        } else if (s_state[p] == NULL_CHILD) {
            pos.unmake_null();
        }
        s_state[p] = ENTER;
        s_staged[p] = 0;
    }
    _ply = -1;
    _hist_len = _hist_base;
    _staged_frames = 0;
    _history_log.clear();
}

// ---- Frames ----

void ChessSearch::_begin_iteration() {
    _iter_best = 0;
    _iter_best_score = -INF;
    if (_iter_depth >= ASPIRATION_DEPTH && std::abs(best_score) < MATE_BOUND) {
        _asp_delta = ASPIRATION_WINDOW;
        _asp_alpha = best_score - _asp_delta;
        _asp_beta = best_score + _asp_delta;
    } else {
        _asp_alpha = -INF;
        _asp_beta = INF;
    }
    _search_root();
}

// Doubles the window's step on the side the score fell out of; past
// ASPIRATION_LIMIT that side is opened fully.
void ChessSearch::_widen_window(int score) {
    _asp_delta *= 2;
    if (score <= _asp_alpha) {
        _asp_alpha = _asp_delta > ASPIRATION_LIMIT ? -INF : std::max(-INF, score - _asp_delta);
    } else {
        _asp_beta = _asp_delta > ASPIRATION_LIMIT ? INF : std::min(INF, score + _asp_delta);
    }
}

void ChessSearch::_search_root() {
    _ply = 0;
    _hist_len = _hist_base;
    s_depth[0] = _iter_depth;
    s_alpha[0] = _asp_alpha;
    s_beta[0] = _asp_beta;
    s_q[0] = 0;
    s_was_null[0] = 0;
    s_state[0] = ENTER;
}

void ChessSearch::_push_child(int p, int depth, int alpha, int beta, int q, int was_null) {
    const int c = p + 1;
    s_depth[c] = depth;
    s_alpha[c] = alpha;
    s_beta[c] = beta;
    s_q[c] = q;
    s_was_null[c] = was_null;
    s_state[c] = ENTER;
    _ply = c;
}

void ChessSearch::_return(int value) {
    _ret = value;
    --_hist_len;
    --_ply;
}

bool ChessSearch::_is_repetition() const {
    const int cur = _hist_len - 1;
    const int64_t key = _hist[static_cast<size_t>(cur)];
    const int oldest = std::max(0, cur - pos.halfmove);
    for (int i = cur - 2; i >= oldest; i -= 2) {
        if (_hist[static_cast<size_t>(i)] == key) return true;
    }
    return false;
}

bool ChessSearch::_has_pieces() const {
    const int base = pos.side * 8;
    return pos.counts[base + Chess::KNIGHT] + pos.counts[base + Chess::BISHOP] +
               pos.counts[base + Chess::ROOK] + pos.counts[base + Chess::QUEEN] >
           0;
}

void ChessSearch::_enter() {
    const int p = _ply;
    // 1. Count the node and push its key.
    ++nodes;
    _hist[static_cast<size_t>(_hist_len++)] = pos.hash;
    // 2-3. Draws and mate-distance pruning below the root.
    int alpha = s_alpha[p], beta = s_beta[p];
    if (p > 0) {
        if (pos.halfmove >= 100 || _is_repetition() || pos.insufficient_material()) return _return(0);
        alpha = std::max(alpha, -MATE + p);
        beta = std::min(beta, MATE - p - 1);
        if (alpha >= beta) return _return(alpha);
    }
    // 4. Ply limit: the frame arrays end here.
    if (p >= MAXP - 4) return _return(evaluate());
    // 5. Frame set-up. Below a move the parent has already asked about check.
    const bool check = p > 0 && !s_was_null[p] ? s_cur_checks[p - 1] != 0 : pos.in_check();
    s_check[p] = check ? 1 : 0;
    s_alpha[p] = alpha;
    s_beta[p] = beta;
    s_alpha0[p] = alpha;
    // 6. Check extension; out of depth, a static value or quiescence.
    if (!s_q[p]) {
        if (check && p < EXTENSION_PLY_LIMIT) s_depth[p] += 1;
        if (s_depth[p] <= 0) {
            if (!use_quiescence) return _return(evaluate());
            s_q[p] = 1;
        }
    }
    if (!s_q[p]) {
        // 7.1. Table probe: an entry searched as deep settles the node (not the root's).
        int32_t first = 0;
        int score = 0;
        if (_tt_probe(p, alpha, beta, p > 0 ? s_depth[p] : TtEntry::MAX_DEPTH + 1, first, score))
            return _return(score);
        // 7.2. At the root the previous iteration's best goes first.
        if (p == 0 && best_move != 0) first = best_move;
        s_ttmove[p] = first;
        // 7.3. The static value, weighed only where a zero window prunes by it.
        // Reverse futility: near the leaves, a zero-window node whose static value
        // beats beta by a margin per ply is taken as a cut.
        s_eval[p] = check || beta - alpha > 1 ? -INF : _evaluate(pos, alpha, beta);
        if (p > 0 && !check && beta - alpha == 1 && s_depth[p] <= RFP_DEPTH && std::abs(beta) < MATE_BOUND &&
            _has_pieces() && s_eval[p] - RFP_MARGIN * s_depth[p] >= beta)
            return _return(s_eval[p]);
        // 7.4. Null move: give the opponent a free move; if we still reach beta, cut.
        // The reduction grows with the depth and with the margin over beta.
        if (use_null_move && p > 0 && !check && s_depth[p] >= 3 && !s_was_null[p] && beta - alpha == 1 &&
            beta < MATE_BOUND && _has_pieces() &&
            (pos.phase > NULL_VERIFY_PHASE || s_depth[p] >= NULL_VERIFY_DEPTH)) {
            const int stand = s_eval[p];
            if (stand >= beta) {
                const int r = NULL_MOVE_BASE + s_depth[p] / 4 + std::min(2, (stand - beta) / 200);
                pos.make_null();
                __builtin_prefetch(&tt[static_cast<size_t>(pos.hash & _tt_mask)]);
                s_state[p] = NULL_CHILD;
                _push_child(p, s_depth[p] - r, -beta, -beta + 1, 0, 1);
                return;
            }
        }
        // 7.5. All moves.
        _begin_moves(p);
        return;
    }
    // 8. Quiescence: every evasion in check, else stand pat and captures. The table
    // answers here too (any entry is deep enough) and gives its move first.
    int32_t first = 0;
    int score = 0;
    if (_tt_probe(p, alpha, beta, 0, first, score)) return _return(score);
    s_ttmove[p] = first;
    if (check) {
        s_best[p] = -INF;
    } else {
        const int stand = _evaluate(pos, alpha, beta);
        if (stand >= beta) return _return(stand);
        if (stand > alpha) s_alpha[p] = stand;
        s_best[p] = stand;
    }
    _begin_list(p, !check);
}

void ChessSearch::_begin_moves(int p) {
    s_best[p] = -INF;
    _begin_list(p, false);
}

void ChessSearch::_begin_list(int p, bool captures_only) {
    s_idx[p] = 0;
    s_legal[p] = 0;
    s_bestmove[p] = 0;
    s_state[p] = LOOP;
    s_counter[p] = counter_moves[static_cast<size_t>(pos.last_move() & 4095)];
    s_evasions[p] = s_check[p] ? evasion_squares(pos) : ~uint64_t{0};
    s_left[p] = -1;
    const int32_t first = s_ttmove[p];
    if (p > 0 && s_depth[p] <= STAGE_DEPTH && first != 0 && generates(pos, first, captures_only)) {
        // The table's move alone, in the slot and with the score the first pick
        // gives it; the history changes from now on are logged for the list.
        s_moves[p][0] = first;
        s_scores[p][0] = ORDER_FIRST;
        s_count[p] = 1;
        s_first_at[p] = 0;
        s_staged[p] = 1;
        s_log_mark[p] = static_cast<int32_t>(_history_log.size());
        ++_staged_frames;
        return;
    }
    s_staged[p] = 0;
    _gen(p, first, captures_only);
}

void ChessSearch::_gen_after_first(int p) {
    // 1. The history as it was when the table's move was taken up.
    const size_t mark = static_cast<size_t>(s_log_mark[p]);
    for (size_t i = _history_log.size(); i-- > mark;)
        std::swap(history[static_cast<size_t>(_history_log[i].index)], _history_log[i].value);
    _gen(p, s_ttmove[p], s_q[p] && !s_check[p]);
    // 2. Today's history again.
    for (size_t i = mark; i < _history_log.size(); ++i)
        std::swap(history[static_cast<size_t>(_history_log[i].index)], _history_log[i].value);
    // 3. The first pick's swap (the table's move scores highest).
    const int at = s_first_at[p];
    assert(at >= 0 && s_moves[p][at] == s_ttmove[p]);
    std::swap(s_moves[p][0], s_moves[p][at]);
    std::swap(s_scores[p][0], s_scores[p][at]);
    s_first_at[p] = -1;
    _end_staging(p);
}

void ChessSearch::_end_staging(int p) {
    s_staged[p] = 0;
    if (--_staged_frames == 0) _history_log.clear();
}

void ChessSearch::_gen(int p, int32_t first, bool captures_only) {
    int32_t* moves = s_moves[p];
    int32_t* scores = s_scores[p];
    int n = pos.gen_moves(moves, captures_only);
    if (p == 0 && !_root_only.empty()) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (std::find(_root_only.begin(), _root_only.end(), moves[i]) != _root_only.end())
                moves[kept++] = moves[i];
        n = kept;
    }
    s_count[p] = n;
    const int32_t k1 = killers[2 * p], k2 = killers[2 * p + 1];
    const int32_t counter = s_counter[p];
    // The first pick is found on the way: the highest score, first of equals.
    int32_t top = PICK_SENTINEL;
    int top_at = -1;
    for (int i = 0; i < n; ++i) {
        const int32_t m = moves[i];
        const int promo = Chess::move_promo(m);
        int32_t s;
        if (m == first) {
            s = ORDER_FIRST;
        } else if (Chess::is_capture(m)) {
            const int victim =
                (m & Chess::FLAG_EP) ? Chess::PAWN : Chess::piece_type(pos.board[Chess::move_to(m)]);
            const int attacker = Chess::piece_type(pos.board[Chess::move_from(m)]);
            s = ORDER_CAPTURE + 100 * victim - attacker + 10 * promo;
        } else if (promo != 0) {
            s = ORDER_PROMOTION + promo;
        } else if (m == k1) {
            s = ORDER_KILLER_FIRST;
        } else if (m == k2) {
            s = ORDER_KILLER_SECOND;
        } else if (m == counter) {
            s = ORDER_COUNTER;
        } else {
            s = history[static_cast<size_t>(m & 4095)];
        }
        scores[i] = s;
        if (s > top) {
            top = s;
            top_at = i;
        }
    }
    s_first_at[p] = top_at;
    std::fill(scores + n, scores + n + PICK_PAD, PICK_SENTINEL);
}

void ChessSearch::_loop() {
    const int p = _ply;
    int32_t* moves = s_moves[p];
    int32_t* scores = s_scores[p];
    // 1. The best remaining move by a linear scan; first of equals wins. The first
    // pick was found when the list was scored: no scan for it. Once
    // none of the moves left would be made (see s_left) the list ends. A table's
    // move tried before the list was made (s_staged) is followed by the list.
    for (;;) {
        if (s_staged[p] && s_idx[p] > 0) _gen_after_first(p);
        const int idx = s_idx[p], n = s_count[p];
        if (idx >= n || s_left[p] == 0) break;
        int pick = s_first_at[p];
        if (pick >= 0) {
            s_first_at[p] = -1;  // a capture found to lose is picked again by a scan
        } else {
            pick = best_index(scores, idx, n);
        }
        std::swap(moves[idx], moves[pick]);
        std::swap(scores[idx], scores[pick]);
        const int32_t m = moves[idx];
        // The child's table slot, by the key the move will most likely give (castling
        // and en-passant keys aside), is fetched while the move is weighed.
        __builtin_prefetch(&tt[static_cast<size_t>(_key_after(m) & _tt_mask)]);
        // A capture is weighed by exchange only when its turn comes: one that loses
        // material goes back among the bad captures and the pick is made again.
        if (scores[idx] >= ORDER_CAPTURE && scores[idx] < ORDER_FIRST && _losing_capture(m)) {
            scores[idx] += ORDER_BAD_CAPTURE - ORDER_CAPTURE;
            continue;
        }
        s_idx[p] = idx + 1;
        // Quiescence passes over captures that lose material by exchange.
        if (s_q[p] && !s_check[p] && scores[idx] < 0) break;
        // Moves pruned near the leaves, and in check those that cannot evade, are
        // passed over; the first one counts the moves left that would not be.
        if (_passed_over(p, m, scores[idx], _pruning(p), nullptr)) {
            if (s_left[p] < 0 && !s_staged[p]) s_left[p] = _count_not_passed_over(p);
            continue;
        }
        if (s_left[p] > 0) --s_left[p];
        pos.make_move(m);
        // The child's first question is the table's: its slot is fetched from memory
        // while the move is checked for legality and the child is set up, and so
        // are the slots its static value will look up.
        __builtin_prefetch(&tt[static_cast<size_t>(pos.hash & _tt_mask)]);
        _pawns.prefetch(pos.pawn_hash);
        _activity.prefetch(pos.hash);
        if (pos.left_in_check()) {
            pos.unmake_move();
            continue;
        }
        ++s_legal[p];
        const bool wide = s_beta[p] - s_alpha[p] > 1;
        const bool checks = pos.in_check();
        s_cur_checks[p] = checks ? 1 : 0;
        s_cur[p] = m;
        s_state[p] = CHILD;
        // Principal variation search: in a wide window every move after the first
        // only has to be shown no better than alpha, in a zero window.
        s_zero_window[p] = !s_q[p] && s_legal[p] > 1 && wide;
        s_reduction[p] = s_q[p] ? 0 : _reduction(p, m, scores[idx], wide, checks);
        if (s_zero_window[p] || s_reduction[p] > 0) {
            _push_child(p, s_depth[p] - 1 - s_reduction[p], -s_alpha[p] - 1, -s_alpha[p], 0, 0);
        } else {
            _push_child(p, s_depth[p] - 1, -s_beta[p], -s_alpha[p], s_q[p], 0);
        }
        return;
    }
    // 2. No move left: the best score, or mate / stalemate.
    int result = s_best[p];
    if (s_legal[p] == 0 && (!s_q[p] || s_check[p])) result = s_check[p] ? -MATE + p : 0;
    // 3. The frame remembers its result.
    tt_store(p, result, result <= s_alpha0[p] ? TT_UPPER : TT_EXACT);
    _return(result);
}

void ChessSearch::_after_child() {
    const int p = _ply;
    const int score = -_ret;
    if (s_reduction[p] > 0 && score > s_alpha[p]) {
        // The reduced search beat alpha: the full depth decides, still in a zero window.
        s_reduction[p] = 0;
        _push_child(p, s_depth[p] - 1, -s_alpha[p] - 1, -s_alpha[p], 0, 0);
        return;
    }
    if (s_zero_window[p] && score > s_alpha[p] && score < s_beta[p]) {
        // The zero window failed high: the move, still made, again in the full one.
        s_zero_window[p] = 0;
        _push_child(p, s_depth[p] - 1, -s_beta[p], -s_alpha[p], 0, 0);
        return;
    }
    pos.unmake_move();
    const int32_t m = s_cur[p];
    if (score > s_best[p]) {
        s_best[p] = score;
        s_bestmove[p] = m;
        if (score > s_alpha[p]) {
            // At the root only a move proved above alpha is a choice.
            if (p == 0) {
                _iter_best = m;
                _iter_best_score = score;
            }
            s_alpha[p] = score;
            if (score >= s_beta[p]) {
                // Cut-off: a quiet move earns killer, counter-move and history
                // credit, and the quiet moves tried before it lose history.
                if (!Chess::is_capture(m) && Chess::move_promo(m) == 0) {
                    if (killers[2 * p] != m) {
                        killers[2 * p + 1] = killers[2 * p];
                        killers[2 * p] = m;
                    }
                    counter_moves[static_cast<size_t>(pos.last_move() & 4095)] = m;
                    const int bonus = std::min(HISTORY_BONUS_MAX, s_depth[p] * s_depth[p]);
                    _add_history(m, bonus);
                    const int32_t* tried = s_moves[p];
                    for (int i = 0; i + 1 < s_idx[p]; ++i)
                        if (!Chess::is_capture(tried[i]) && Chess::move_promo(tried[i]) == 0)
                            _add_history(tried[i], -bonus);
                }
                if (s_staged[p]) _end_staging(p);
                tt_store(p, score, TT_LOWER);
                return _return(score);
            }
        }
    }
    s_state[p] = LOOP;
}

// Near the leaves of a zero-window node, once one move has been searched and no
// mate is against us, a quiet move that gives no check is skipped when it comes
// late (move count pruning) or when even the static value plus a margin per ply
// cannot reach alpha (futility), and a capture already found to lose material
// (ordered among the bad captures) when it loses more than SEE_PRUNE_MARGIN a ply.
// Never in check, nor in quiescence.
ChessSearch::Pruning ChessSearch::_pruning(int p) const {
    const int depth = s_depth[p];
    if (s_q[p] || s_check[p] || s_legal[p] < 1 || s_beta[p] - s_alpha0[p] > 1 || s_best[p] <= -MATE_BOUND)
        return {};
    Pruning pruning;
    pruning.quiet =
        (depth <= LMP_DEPTH && s_legal[p] > LMP_BASE + depth * depth) ||
        (depth <= FUTILITY_DEPTH && s_eval[p] + FUTILITY_BASE + FUTILITY_MARGIN * depth <= s_alpha[p]);
    pruning.captures = depth <= SEE_PRUNE_DEPTH;
    return pruning;
}

uint64_t ChessSearch::evasion_squares(const ChessPosition& p) {
    const int king = p.king_sq[p.side];
    const uint64_t checkers =
        p.attackers_within(king, p.side ^ 1, p.color_set(Chess::WHITE) | p.color_set(Chess::BLACK));
    if (checkers == 0) return ~uint64_t{0};  // none found: nothing is ruled out
    if (checkers & (checkers - 1)) return 0;
    // The checker, and the squares between it and the king (none for a knight or a
    // pawn: off a line, or next to the king).
    const int checker = __builtin_ctzll(checkers);
    return checkers | position_detail::BETWEEN[static_cast<size_t>(king)][static_cast<size_t>(checker)];
}

bool ChessSearch::generates(const ChessPosition& p, int32_t m, bool captures_only) {
    if (m & Chess::FLAG_CASTLE) return false;
    const int from = Chess::move_from(m), to = Chess::move_to(m), promo = Chess::move_promo(m);
    const int piece = p.board[from], target = p.board[to];
    if (piece == 0 || Chess::piece_color(piece) != p.side ||
        (target != 0 && Chess::piece_color(target) == p.side))
        return false;
    const bool capture = target != 0;
    const int df = Chess::file_of(to) - Chess::file_of(from), dr = Chess::rank_of(to) - Chess::rank_of(from);
    int32_t flags = capture ? Chess::FLAG_CAPTURE : 0;
    if (Chess::piece_type(piece) != Chess::PAWN && promo != 0) return false;
    switch (Chess::piece_type(piece)) {
        case Chess::PAWN: {
            const int forward = p.side == Chess::WHITE ? 1 : -1;
            const bool promotes = Chess::rank_of(to) == (p.side == Chess::WHITE ? 7 : 0);
            if (promotes ? promo < Chess::KNIGHT || promo > Chess::QUEEN : promo != 0) return false;
            if (df != 0) {
                // A capture, of the piece on the square or en passant.
                if ((df != 1 && df != -1) || dr != forward) return false;
                if (!capture) {
                    if (to != p.ep || promotes) return false;
                    flags = Chess::FLAG_EP;
                }
            } else if (capture) {
                return false;
            } else if (dr == forward) {
                // Among the captures only a push to the queen.
                if (captures_only && promo != Chess::QUEEN) return false;
            } else {
                const int start_rank = p.side == Chess::WHITE ? 1 : 6;
                if (captures_only || dr != 2 * forward || Chess::rank_of(from) != start_rank ||
                    p.board[from + 8 * forward] != 0)
                    return false;
                flags = Chess::FLAG_DOUBLE;
            }
            break;
        }
        default: {
            // The squares the piece reaches as the board stands.
            using namespace position_detail;
            const uint64_t occ = p.color_set(Chess::WHITE) | p.color_set(Chess::BLACK);
            const size_t at = static_cast<size_t>(from);
            uint64_t reach = 0;
            switch (Chess::piece_type(piece)) {
                case Chess::KNIGHT:
                    reach = KNIGHT_BB[at];
                    break;
                case Chess::KING:
                    reach = KING_BB[at];
                    break;
                case Chess::BISHOP:
                    reach = bishop_attacks(from, occ);
                    break;
                case Chess::ROOK:
                    reach = rook_attacks(from, occ);
                    break;
                default:
                    reach = rook_attacks(from, occ) | bishop_attacks(from, occ);
                    break;
            }
            if (!(reach >> to & 1)) return false;
            break;
        }
    }
    if (captures_only && flags == 0 && promo == 0) return false;
    return m == Chess::encode_move(from, to, promo, flags);
}

bool ChessSearch::_passed_over(int p, int32_t m, int32_t order, const Pruning& pruning,
                               const ChessPosition::CheckSquares* checks) const {
    const int from = Chess::move_from(m);
    if (!((s_evasions[p] >> Chess::move_to(m)) & 1) && !(m & Chess::FLAG_EP) &&
        Chess::piece_type(pos.board[from]) != Chess::KING)
        return true;
    if (Chess::move_promo(m) != 0) return false;
    if (!Chess::is_capture(m)) {
        // Quiet moves are pruned before they are even made, unless they check.
        return pruning.quiet && !(m & Chess::FLAG_CASTLE) &&
               !(checks ? pos.move_gives_check(m, *checks) : pos.move_gives_check(m));
    }
    return pruning.captures && order < ORDER_BAD_CAPTURE + ORDER_CAPTURE &&
           see(pos, m) < -SEE_PRUNE_MARGIN * s_depth[p];
}

int ChessSearch::_count_not_passed_over(int p) const {
    const int32_t* moves = s_moves[p];
    const int32_t* scores = s_scores[p];
    const Pruning pruning = _pruning(p);
    // Many quiet moves may be asked whether they check: the king's lines once for all.
    const ChessPosition::CheckSquares checks =
        pruning.quiet ? pos.check_squares() : ChessPosition::CheckSquares{};
    int count = 0;
    for (int i = s_idx[p]; i < s_count[p]; ++i)
        count += _passed_over(p, moves[i], scores[i], pruning, &checks) ? 0 : 1;
    return count;
}

int64_t ChessSearch::_key_after(int32_t m) const {
    const int from = Chess::move_from(m), to = Chess::move_to(m);
    const int moving = pos.board[from];
    const int promo = Chess::move_promo(m);
    const int placed = promo ? (moving & 8) | promo : moving;
    int64_t key = pos.hash ^ ChessPosition::Z_SIDE ^
                  ChessPosition::Z_PIECE[static_cast<size_t>(moving * 64 + from)] ^
                  ChessPosition::Z_PIECE[static_cast<size_t>(placed * 64 + to)];
    if (pos.board[to] != 0) key ^= ChessPosition::Z_PIECE[static_cast<size_t>(pos.board[to] * 64 + to)];
    return key;
}

bool ChessSearch::_losing_capture(int32_t m) const {
    const int victim = (m & Chess::FLAG_EP) ? Chess::PAWN : Chess::piece_type(pos.board[Chess::move_to(m)]);
    const int attacker = Chess::piece_type(pos.board[Chess::move_from(m)]);
    return SEE_VALUE[attacker] > SEE_VALUE[victim] && Chess::move_promo(m) == 0 && see(pos, m) < 0;
}

void ChessSearch::_add_history(int32_t m, int delta) {
    int32_t& h = history[static_cast<size_t>(m & 4095)];
    if (_staged_frames > 0) _history_log.push_back({m & 4095, h});
    h += delta - h * std::abs(delta) / HISTORY_CAP;
}

bool ChessSearch::gives_check(int32_t m) const {
    if (m & Chess::FLAG_CASTLE) return true;
    return pos.move_gives_check(m);
}

// Late quiet moves at sufficient depth are searched shallower: less in a wide
// window, for killers and for moves with a good history, more for a poor one; never
// for the first moves, checks or evasions. Called with the move made.
int ChessSearch::_reduction(int p, int32_t m, int32_t order, bool wide, bool checks) const {
    const int depth = s_depth[p];
    if (depth < LMR_MIN_DEPTH || s_legal[p] <= (wide ? 2 : 1) || s_check[p] ||
        (Chess::is_capture(m) && order >= 0) || Chess::move_promo(m) != 0 || checks)
        return 0;
    int r = LMR.r[std::min(depth, 63)][std::min<int>(s_legal[p], 63)];
    if (wide) --r;
    if (order >= ORDER_KILLER_SECOND) --r;
    if (!Chess::is_capture(m))
        r -= std::clamp(history[static_cast<size_t>(m & 4095)] / HISTORY_REDUCTION_STEP, -2, 2);
    return std::clamp(r, 0, depth - 2);
}

void ChessSearch::_after_null() {
    const int p = _ply;
    const int score = -_ret;
    pos.unmake_null();
    if (score >= s_beta[p]) {
        // In a thin ending the free move may be all that holds (zugzwang): the cut
        // stands only if a search of the node itself, as shallow and without a
        // null move, also reaches beta.
        if (pos.phase <= NULL_VERIFY_PHASE && s_depth[p] >= NULL_VERIFY_DEPTH) {
            s_state[p] = VERIFY_CHILD;
            _push_child(p, s_depth[p] - NULL_MOVE_BASE - s_depth[p] / 4, s_beta[p] - 1, s_beta[p], 0, 1);
            return;
        }
        return _return(score >= MATE_BOUND ? s_beta[p] : score);
    }
    _begin_moves(p);
}

// The verifying search ran on the node's own position, so its value is not negated.
void ChessSearch::_after_verify() {
    const int p = _ply;
    const int score = _ret;
    if (score >= s_beta[p]) return _return(score >= MATE_BOUND ? s_beta[p] : score);
    _begin_moves(p);
}

bool ChessSearch::_tt_probe(int p, int alpha, int beta, int min_depth, int32_t& first, int& score) const {
    const size_t slot = static_cast<size_t>(pos.hash & _tt_mask);
    if (tt[slot].key != pos.hash || tt[slot].val == 0) return false;
    const TtEntry e = TtEntry::unpack(tt[slot].val);
    first = e.move;
    if (e.depth < min_depth) return false;
    // Mate scores, stored relative to their node, become relative to the root.
    score = e.score;
    if (score >= MATE_BOUND) {
        score -= p;
    } else if (score <= -MATE_BOUND) {
        score += p;
    }
    return e.kind == TT_EXACT || (e.kind == TT_LOWER && score >= beta) ||
           (e.kind == TT_UPPER && score <= alpha);
}

void ChessSearch::tt_store(int p, int score, int kind) {
    // 1. Mate scores become relative to this node.
    if (score >= MATE_BOUND) {
        score += p;
    } else if (score <= -MATE_BOUND) {
        score -= p;
    }
    // 2-3. Keep a deeper entry of the same position; overwrite anything else.
    const int depth = std::clamp(s_depth[p], 0, TtEntry::MAX_DEPTH);
    const size_t slot = static_cast<size_t>(pos.hash & _tt_mask);
    TtSlot& held = tt[slot];
    if (held.key == pos.hash && held.val != 0 && TtEntry::unpack(held.val).depth > depth) return;
    held = TtSlot{pos.hash, TtEntry{s_bestmove[p], depth, kind, score}.pack()};
}

// ---- Inspection ----

std::vector<int32_t> ChessSearch::principal_variation(int max_len) {
    std::vector<int32_t> line;
    if (_ply >= 0) return line;
    std::vector<int64_t> seen;
    // The root's move is the search's own choice; below it, the table's.
    int32_t m = best_move;
    while (m != 0 && static_cast<int>(line.size()) < max_len) {
        if (std::find(seen.begin(), seen.end(), pos.hash) != seen.end() || !pos.is_legal(m)) break;
        seen.push_back(pos.hash);
        pos.make_move(m);
        line.push_back(m);
        const size_t slot = static_cast<size_t>(pos.hash & _tt_mask);
        m = (tt[slot].key == pos.hash && tt[slot].val != 0) ? TtEntry::unpack(tt[slot].val).move : 0;
    }
    for (size_t i = 0; i < line.size(); ++i) pos.unmake_move();
    return line;
}

// ---- Static exchange ----

int ChessSearch::see(const ChessPosition& p, int32_t m) {
    const int from = Chess::move_from(m), to = Chess::move_to(m);
    // The pieces still on the board as the exchange goes on.
    uint64_t occupied = (p.color_set(Chess::WHITE) | p.color_set(Chess::BLACK)) & ~(uint64_t{1} << from);
    int victim = Chess::piece_type(p.board[to]);
    if (m & Chess::FLAG_EP) {
        victim = Chess::PAWN;
        occupied &= ~(uint64_t{1} << Chess::en_passant_victim(to, Chess::piece_color(p.board[from])));
    }
    const int promo = Chess::move_promo(m);
    std::array<int, 40> gain;  // written up to the depth reached before it is read
    gain[0] = SEE_VALUE[victim] + (promo ? SEE_VALUE[promo] - SEE_VALUE[Chess::PAWN] : 0);
    int on_square = SEE_VALUE[promo ? promo : Chess::piece_type(p.board[from])];
    int side = Chess::piece_color(p.board[from]) ^ 1;
    int d = 0;
    while (d + 1 < static_cast<int>(gain.size())) {
        // The least valuable piece of `side` that attacks the square now.
        const uint64_t attackers = p.attackers_within(to, side, occupied);
        if (!attackers) break;
        int type = Chess::PAWN;
        uint64_t of_type = 0;
        for (; type <= Chess::KING; ++type) {
            of_type = attackers & p.piece_set(Chess::make_piece(side, type));
            if (of_type) break;
        }
        ++d;
        gain[d] = on_square - gain[d - 1];
        // Neither side would go on: the sign of the result is settled.
        if (std::max(-gain[d - 1], gain[d]) < 0) break;
        occupied &= ~(of_type & (~of_type + 1));
        on_square = SEE_VALUE[type];
        side ^= 1;
    }
    for (; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    return gain[0];
}

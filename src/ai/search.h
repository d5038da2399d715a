// The computer's move finder: iterative-deepening fail-soft principal variation
// search with aspiration windows, a transposition table, null move, check
// extension and quiescence, kept on explicit per-ply frames so that it can be
// advanced in short time slices and resumed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ai/evaluate.h"
#include "common/dict.h"
#include "common/zeroed_buffer.h"
#include "core/position.h"

// One transposition-table value: the best move (the whole move integer with its
// flags), the depth, the bound kind and the score, packed into 64 bits.
struct TtEntry {
    static constexpr int MOVE_BITS = 19;
    static constexpr int64_t MOVE_MASK = (int64_t{1} << MOVE_BITS) - 1;  // 524287
    static constexpr int DEPTH_SHIFT = 19, KIND_SHIFT = 27, SCORE_SHIFT = 29;
    static constexpr int MAX_DEPTH = 255;
    // Added to the score so that the packed field is never negative.
    static constexpr int64_t SCORE_BIAS = int64_t{1} << 20;  // 1048576

    int32_t move = 0;
    int depth = 0;
    int kind = 0;
    int score = 0;

    // `depth` must lie within 0 .. MAX_DEPTH and `score` within +-ChessSearch::INF.
    constexpr int64_t pack() const {
        return (int64_t{move} & MOVE_MASK) | (int64_t{depth} << DEPTH_SHIFT) | (int64_t{kind} << KIND_SHIFT) |
               ((int64_t{score} + SCORE_BIAS) << SCORE_SHIFT);
    }
    static constexpr TtEntry unpack(int64_t v) {
        return TtEntry{static_cast<int32_t>(v & MOVE_MASK), static_cast<int>((v >> DEPTH_SHIFT) & MAX_DEPTH),
                       static_cast<int>((v >> KIND_SHIFT) & 3),
                       static_cast<int>((v >> SCORE_SHIFT) - SCORE_BIAS)};
    }
};

class ChessSearch {
public:
    // ---- Constants ----
    static constexpr int INF = 1000000;
    static constexpr int MATE = 100000;
    static constexpr int MATE_BOUND = MATE - 1000;
    static constexpr int MAXP = 128;
    static constexpr int ENTER = 0, LOOP = 1, CHILD = 2, NULL_CHILD = 3, VERIFY_CHILD = 4;
    // The table holds 2^TT_BITS slots of 16 bytes (4 MiB) unless set_table_bits
    // chooses another size within MIN_TT_BITS .. MAX_TT_BITS.
    static constexpr int TT_BITS = 18;
    static constexpr int MIN_TT_BITS = 16, MAX_TT_BITS = 26;
    static constexpr int TT_EXACT = 0, TT_LOWER = 1, TT_UPPER = 2;
    // Iterations from this depth on search the root in a window around the last
    // score, widened on a fail until the score falls inside it.
    static constexpr int ASPIRATION_DEPTH = 5;
    static constexpr int ASPIRATION_WINDOW = 25;
    // Move ordering: the rows are tried top down and the first that fits scores the
    // move; quiet moves below the killers score their history counter.
    static constexpr int32_t ORDER_FIRST = 2000000;        // table move, or the root's best so far
    static constexpr int32_t ORDER_CAPTURE = 1000000;      // + 100 x victim - attacker + 10 x promotion
    static constexpr int32_t ORDER_PROMOTION = 900000;     // + promotion type
    static constexpr int32_t ORDER_KILLER_FIRST = 800000;  // first killer of the ply
    static constexpr int32_t ORDER_KILLER_SECOND = 799000;
    static constexpr int32_t ORDER_COUNTER = 798000;  // the usual reply to the previous move
    // History counters stay within +-HISTORY_CAP: a quiet move that cuts off gains
    // depth^2 (at most HISTORY_BONUS_MAX), the quiet moves tried before it lose as
    // much, each change scaled down as the counter nears the cap (gravity), so that
    // old successes fade instead of piling up against a clamp.
    static constexpr int32_t HISTORY_CAP = 16384;
    static constexpr int32_t HISTORY_BONUS_MAX = 1600;
    // Late quiet moves are reduced a ply less, or more, per this much history (two
    // plies at most).
    static constexpr int32_t HISTORY_REDUCTION_STEP = 2000;
    // Captures that lose material by exchange go last: + 100 x victim - attacker.
    static constexpr int32_t ORDER_BAD_CAPTURE = -1000000;
    // Piece values of the exchange evaluation, by type (the king's outweighs all).
    static constexpr std::array<int, 7> SEE_VALUE = {0, 100, 320, 330, 500, 950, 20000};

    ChessSearch();

    // ---- Settings (set by configure, read while searching) ----
    int max_depth = 4;
    int time_ms = 1000;
    bool use_quiescence = true;
    bool use_null_move = true;
    double positional = 1.0;
    bool use_pawn_structure = true;
    int eval_noise = 0;
    int64_t noise_seed = 0;
    // Limits of the engine front end, not set by configure: a node count after which
    // the search ends (0: none), and the root moves to search (empty: all). Read at
    // start; root moves that are not legal are ignored, and so is a list with none.
    int64_t node_limit = 0;
    std::vector<int32_t> root_moves;

    // ---- Results ----
    int32_t best_move = 0;
    int best_score = 0;
    int depth_reached = 0;
    int64_t nodes = 0;
    bool done = true;
    int64_t elapsed_ms = 0;

    // The search's own copy of the position; at the root whenever no iteration runs.
    ChessPosition pos;

    // Called after every completed iteration, with `pos` back at the root (the
    // engine front end prints its progress line here). Optional.
    std::function<void(ChessSearch&)> on_iteration;

    // ---- Use ----
    // Takes "max_depth", "time_ms", "eval_noise" (integers, reals truncated),
    // "positional" (real), "quiescence", "null_move", "pawn_structure" (booleans).
    // Absent keys keep the current value. Hostile numbers are held in range: integers
    // within int, the noise within 0 .. 20000, the weight at -1 or above. Only while idle.
    void configure(const Dict& cfg);
    // Empties the transposition table, the history and counter-move tables and the
    // pawn and activity caches.
    void clear_tables();
    // Gives the table 2^bits slots (held within MIN_TT_BITS .. MAX_TT_BITS), empty;
    // the same size as now changes nothing. Throws std::bad_alloc, keeping the table
    // as it was, when the memory is not there. Only while idle.
    void set_table_bits(int bits);
    int table_bits() const { return _tt_bits; }
    // Begins a search of a copy of `position`. `game_hashes` are the repetition keys
    // of the game's earlier positions, oldest first, without the current one.
    void start(const ChessPosition& position, const std::vector<int64_t>& game_hashes = {});
    // Runs for about `slice_usec` microseconds; true once the search is finished:
    // by depth, a mate, half the budget spent after an iteration, the budget spent
    // inside an iteration after the first, the node limit, or - inside the first
    // iteration - the budget overrun by half (at least 100 ms). A cut iteration
    // leaves the best root move it found so far, else the last completed one's.
    bool step(int64_t slice_usec);
    // Abandons a running search: `pos` goes back to the root, `done` becomes true and
    // `best_move` keeps the last completed iteration's move.
    void cancel();
    // Steps in one-second slices until finished; returns best_move.
    int32_t run_blocking();

    // ---- Evaluation ----
    // Static score of `pos` for the side to move.
    int evaluate();
    // The same for another position (uses this object's settings and pawn cache).
    int evaluate(const ChessPosition& p);
    // Pawn-structure terms of `pos` (middle game, end game), White minus Black.
    std::pair<int, int> pawn_eval() const { return PawnStructure::terms(pos); }
    // Bonus for driving the bare king of the side behind to the edge, White's view.
    static int mop_up(const ChessPosition& p);
    static int center_distance(int sq);
    // Static exchange evaluation of capture `m` (pseudo-legal in `p`): the material
    // its side wins, or loses if negative, when both sides go on recapturing on the
    // target square with their least valuable piece for as long as it pays.
    static int see(const ChessPosition& p, int32_t m);
    // Whether quiet move `m` (pseudo-legal in `pos`, not made) checks the enemy
    // king, directly or by uncovering a line of one of the mover's sliders.
    // Castling counts as a check.
    bool gives_check(int32_t m) const;
    size_t pawn_cache_size() const { return _pawns.size(); }
    // For `p` in check: the squares (bit n: square n) that a move of a piece other
    // than the king, en passant aside, must land on to be legal - the checker and
    // the squares between a sliding checker and the king; none in a double check.
    static uint64_t evasion_squares(const ChessPosition& p);
    // Whether `p.gen_moves(captures_only)` lists move `m`, which may be any integer
    // of the move's bits (a table entry of another position can hold anything).
    // Castling is never recognised: the answer false only costs the list.
    static bool generates(const ChessPosition& p, int32_t m, bool captures_only);

    // ---- Inspection ----
    // The line the table holds from the root, at most `max_len` moves; valid while
    // no iteration is under way (after start, in on_iteration, once done).
    std::vector<int32_t> principal_variation(int max_len = 32);
    // Raw table access for tests and tools.
    int64_t tt_key_at(int64_t hash) const {
        return tt.empty() ? 0 : tt[static_cast<size_t>(hash & _tt_mask)].key;
    }
    int64_t tt_val_at(int64_t hash) const {
        return tt.empty() ? 0 : tt[static_cast<size_t>(hash & _tt_mask)].val;
    }

    // Frames: one entry per ply.
    std::array<int32_t, MAXP> s_depth{}, s_alpha{}, s_beta{}, s_alpha0{}, s_best{}, s_bestmove{}, s_state{},
        s_idx{}, s_legal{}, s_q{}, s_check{}, s_cur{}, s_was_null{}, s_ttmove{};
    // The window the current child was searched with: 1 while a zero window below a
    // wide parent window still needs the full re-search when it fails high.
    std::array<int32_t, MAXP> s_zero_window{};
    // Plies the current child's depth was reduced by (late move reduction); a
    // reduced child that beats alpha is searched again at full depth.
    std::array<int32_t, MAXP> s_reduction{};
    // Whether the current child's move (s_cur) gives check.
    std::array<int32_t, MAXP> s_cur_checks{};
    // The node's static value for the pruning near the leaves (-INF in check and in
    // a wide window, where nothing prunes).
    std::array<int32_t, MAXP> s_eval{};
    // Per ply a move list and its ordering scores, each with room for
    // ChessPosition::MAX_MOVES (parts of two buffers made at the first start), and
    // the number of moves in use.
    std::array<int32_t*, MAXP> s_moves{}, s_scores{};
    std::array<int32_t, MAXP> s_count{};
    // Where the first pick stands (the highest score, first of equals: the table's
    // move, or the root's best so far, where generated), found as the list is
    // scored; -1 once it is taken.
    std::array<int32_t, MAXP> s_first_at{};
    // In check: the squares a move of another piece than the king must land on to
    // stand a chance of being legal (the single checker and the squares between it
    // and the king; none in a double check). All squares out of check.
    std::array<uint64_t, MAXP> s_evasions{};
    // The moves still to be picked that the move loop would not pass over (see
    // _passed_over), counted when it first passes over one (-1 until then), less
    // those made since. A move passed over stays so for the rest of the node (the
    // pruning only grows stricter as moves are searched), so this bounds the moves
    // left that would be made, and at 0 none would: the list ends without picking
    // the rest.
    std::array<int32_t, MAXP> s_left{};
    // 1 while the table's move is tried before the list is made (only the move
    // is in it, in slot 0): a cut by it spares the generation. Otherwise the list
    // is made once the move is behind, exactly as it would have been made before
    // it: from the killers then, the counter move then (s_counter) and the history
    // then, rolled back for the moment by the log of history changes since
    // (from s_log_mark on).
    std::array<int32_t, MAXP> s_staged{}, s_log_mark{}, s_counter{};

    std::array<int32_t, 2 * MAXP> killers{};
    std::array<int32_t, 4096> history{};
    // By the previous move's squares: the quiet move that last refuted it.
    std::array<int32_t, 4096> counter_moves{};
    // The table: per slot the position's key and its packed value (0: empty), side
    // by side so that a probe reads one cache line.
    struct TtSlot {
        int64_t key;
        int64_t val;
    };
    ZeroedBuffer<TtSlot> tt;

    // Stores the result of frame p (`score` of bound `kind`, with the frame's depth
    // and best move) by the replacement rule: a deeper entry of the same position stays.
    void tt_store(int p, int score, int kind);

private:
    // Frame handlers.
    // The static score, possibly without its finer terms when it lies far outside
    // alpha .. beta.
    int _evaluate(const ChessPosition& p, int alpha, int beta);
    void _ensure_tables();
    void _begin_iteration();
    void _search_root();
    void _widen_window(int score);
    void _enter();
    void _loop();
    void _after_child();
    void _after_null();
    void _after_verify();
    void _begin_moves(int p);
    // Sets up frame p's move loop: the table's move alone first where it may be
    // (see s_staged), else the whole list.
    void _begin_list(int p, bool captures_only);
    void _gen(int p, int32_t first, bool captures_only);
    void _gen_after_first(int p);
    void _end_staging(int p);
    int _reduction(int p, int32_t m, int32_t order, bool wide, bool checks) const;
    // What the pruning near the leaves passes over at ply `p` as things stand:
    // quiet moves that give no check, and captures that lose enough by exchange.
    struct Pruning {
        bool quiet = false;
        bool captures = false;
    };
    Pruning _pruning(int p) const;
    // Whether the move loop passes over move `m` of ordering score `order` once it is
    // picked: pruned near the leaves (`pruning` from _pruning(p)), or in check a move
    // that cannot evade (see s_evasions), which is not even made. `checks`, when
    // given, is pos.check_squares().
    bool _passed_over(int p, int32_t m, int32_t order, const Pruning& pruning,
                      const ChessPosition::CheckSquares* checks) const;
    // The moves still to be picked at ply `p` that would not be passed over as
    // things stand (a capture still to be weighed by exchange counts as one).
    int _count_not_passed_over(int p) const;
    void _add_history(int32_t m, int delta);
    bool _losing_capture(int32_t m) const;
    // The table's entry for the position at ply `p`: its move into `first` (left as
    // it is when there is none), and whether its score (into `score`) settles a node
    // of window (alpha, beta) for an entry searched at least `min_depth` deep.
    bool _tt_probe(int p, int alpha, int beta, int min_depth, int32_t& first, int& score) const;
    // The key of the position after move `m` (pseudo-legal, not made), leaving out
    // the castling-right and en-passant changes: good enough to fetch a table slot.
    int64_t _key_after(int32_t m) const;
    void _return(int value);
    void _unwind();
    void _finish(int64_t now);
    bool _is_repetition() const;
    bool _has_pieces() const;
    void _push_child(int p, int depth, int alpha, int beta, int q, int was_null);

    int _ply = -1;
    int _ret = 0;
    int _iter_depth = 0;
    int32_t _iter_best = 0;
    int _iter_best_score = -INF;
    // The root's aspiration window of the running iteration and its current widening.
    int _asp_alpha = -INF, _asp_beta = INF, _asp_delta = 0;
    int64_t _start_usec = 0, _deadline_usec = 0;
    // Where even the first iteration is cut short (see step).
    int64_t _hard_deadline_usec = 0;
    // The legal root moves the search is limited to; empty when it is not.
    std::vector<int32_t> _root_only;
    std::vector<int64_t> _hist;
    int _hist_len = 0, _hist_base = 0;
    int _tt_bits = TT_BITS;
    int64_t _tt_mask = (int64_t{1} << TT_BITS) - 1;
    // The history counters' earlier values, oldest change first, kept while any
    // frame has its table's move under way before its list (_staged_frames of them).
    struct HistoryChange {
        int32_t index;
        int32_t value;
    };
    std::vector<HistoryChange> _history_log;
    int _staged_frames = 0;

    PawnCache _pawns;
    ActivityCache _activity;
    ZeroedBuffer<int32_t> _move_buf, _score_buf;
};

#include "ai/ai_player.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <vector>

#include "ai/difficulty.h"
#include "common/clock.h"
#include "core/chess.h"

namespace {

// While the player runs a search it keeps the time itself; the search's own clock
// then never ends it.
constexpr int SEARCH_UNLIMITED_MS = 1000000000;
// Forced replies followed below a candidate before its search starts.
constexpr int MAX_FORCED_PLIES = 4;
// Losses are held here so that a mate score does not swamp the arithmetic.
constexpr int LOSS_CAP = 5000;
// A recapture this close to the best move counts as the natural reply.
constexpr int RECAPTURE_SLACK = 50;
// Outside the sees-tactics rule a simple recapture still errs this much less.
constexpr double RECAPTURE_DAMPING = 0.3;
// Past its budget by this share (and 100 ms) the first iteration is cut as well.
constexpr int64_t HARD_MARGIN_MIN_USEC = 100000;

constexpr int piece_value(int type) {
    switch (type) {
        case Chess::PAWN:
            return 100;
        case Chess::KNIGHT:
            return 320;
        case Chess::BISHOP:
            return 330;
        case Chess::ROOK:
            return 500;
        case Chess::QUEEN:
            return 900;
        default:
            return 0;
    }
}

// The clock the budget is counted on: the thread's processor time where the system
// keeps one (time the thread was not running is not search), else the monotonic clock.
int64_t search_clock_usec(bool cpu) {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
    if (cpu) {
        timespec ts{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
            return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
#else
    (void)cpu;
#endif
    return Clock::monotonic_usec();
}

double number_or(const Dict& cfg, const char* key, double fallback) {
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

// ---- HumanModel and ThinkTime ----

HumanModel HumanModel::from(const Dict& cfg) {
    HumanModel m;
    if (!cfg.is_object()) return m;
    m.loss_mean = std::clamp(number_or(cfg, "loss_mean", 0.0), 0.0, 2000.0);
    m.mistake_chance = std::clamp(number_or(cfg, "mistake_chance", 0.0), 0.0, 1.0);
    const auto range = cfg.find("mistake_loss");
    if (range != cfg.end() && range->is_array() && range->size() == 2 && (*range)[0].is_number() &&
        (*range)[1].is_number()) {
        const double lo = (*range)[0].get<double>(), hi = (*range)[1].get<double>();
        if (std::isfinite(lo) && std::isfinite(hi)) {
            m.mistake_min = static_cast<int>(std::clamp(std::min(lo, hi), 0.0, double{LOSS_CAP}));
            m.mistake_max = static_cast<int>(std::clamp(std::max(lo, hi), 0.0, double{LOSS_CAP}));
        }
    }
    m.scan_depth = static_cast<int>(std::clamp(number_or(cfg, "scan_depth", 1.0), 1.0, 8.0));
    const auto tactics = cfg.find("sees_tactics");
    if (tactics != cfg.end() && tactics->is_boolean()) m.sees_tactics = tactics->get<bool>();
    m.style = std::clamp(number_or(cfg, "style", 0.0), 0.0, 500.0);
    return m;
}

ThinkTime ThinkTime::from(const Dict& cfg) {
    ThinkTime t;
    if (!cfg.is_object()) return t;
    const auto it = cfg.find("think_ms");
    if (it == cfg.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
        !(*it)[1].is_number())
        return t;
    const double lo = (*it)[0].get<double>(), hi = (*it)[1].get<double>();
    if (!std::isfinite(lo) || !std::isfinite(hi)) return t;
    t.min_ms = static_cast<int>(std::clamp(std::min(lo, hi), 0.0, 60000.0));
    t.max_ms = static_cast<int>(std::clamp(std::max(lo, hi), 0.0, 60000.0));
    return t;
}

int ThinkTime::reply_ms(double complexity, bool quick, bool only_move, bool opening, double u) const {
    if (max_ms <= 0) return 0;
    u = std::clamp(u, 0.0, 1.0);
    if (only_move || quick) {
        const int lo = only_move ? ONLY_MOVE_MIN_MS : RECAPTURE_MIN_MS;
        const int hi = only_move ? ONLY_MOVE_MAX_MS : RECAPTURE_MAX_MS;
        return std::min(max_ms, static_cast<int>(std::lround(lo + (hi - lo) * u)));
    }
    // Where in the level's range: mostly by how hard the position looks, partly by
    // chance; the first moves of a game come quicker, as known moves do.
    double x = 0.35 * (std::clamp(complexity, 0.5, 3.0) - 0.5) + 0.5 * u;
    if (opening) x *= 0.5;
    x = std::clamp(x, 0.0, 1.0);
    return static_cast<int>(std::lround(min_ms + (max_ms - min_ms) * x));
}

// ---- ChessAI ----

ChessAI::ChessAI(const std::string& level_id, int64_t seed) {
    set_level(level_id);
    if (seed >= 0) rng.seed_with(static_cast<uint64_t>(seed));
}

void ChessAI::set_level(const std::string& level_id) {
    level = level_id;
    set_config(Difficulty::get_level(level_id));
}

void ChessAI::set_config(const Dict& cfg) {
    config = cfg.is_object() ? cfg : Dict::object();
    search.configure(config);
    search.node_limit = static_cast<int64_t>(std::clamp(number_or(config, "nodes", 0.0), 0.0, 1e15));
    model = HumanModel::from(config);
    think = ThinkTime::from(config);
}

void ChessAI::new_game() {
    search.clear_tables();
    _styled = false;
}

void ChessAI::_draw_style() {
    for (double& w : _style_weights) w = rng.range_real(-1.0, 1.0) * model.style;
    _styled = true;
}

double ChessAI::complexity_of(ChessPosition& pos) {
    const std::vector<int32_t> legal = pos.legal_moves();
    double c = 1.0 + 0.015 * (static_cast<double>(legal.size()) - 30.0);
    if (pos.in_check()) c += 0.3;
    // Pieces of the side to move that can be taken at a profit.
    const int us = pos.side, them = us ^ 1;
    int threatened = 0, pieces = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int code = pos.board[static_cast<size_t>(sq)];
        if (code == Chess::EMPTY) continue;
        const int type = Chess::piece_type(code);
        if (type != Chess::PAWN && type != Chess::KING) ++pieces;
        if (Chess::piece_color(code) != us || type == Chess::KING) continue;
        const std::vector<int> attackers = pos.attackers(sq, them);
        if (attackers.empty()) continue;
        int cheapest = 100000;
        for (int a : attackers) {
            cheapest = std::min(cheapest, piece_value(Chess::piece_type(pos.board[static_cast<size_t>(a)])));
        }
        if (pos.attackers(sq, us).empty() || cheapest < piece_value(type)) ++threatened;
    }
    c += 0.4 * std::min(threatened, 3);
    int captures = 0;
    for (int32_t m : legal) captures += Chess::is_capture(m) ? 1 : 0;
    c += 0.1 * std::min(captures, 5);
    // Fewer pieces, simpler play.
    c *= 0.7 + 0.3 * std::min(pieces, 14) / 14.0;
    return std::clamp(c, 0.5, 3.0);
}

void ChessAI::begin(const ChessGame& game) {
    // 1-2. A new turn; the noise seed is drawn first, on every turn.
    cancel();
    thinking = true;
    candidates.clear();
    target_loss = 0;
    complexity = 1.0;
    quick = false;
    reply_ms = 0;
    search_usec = 0;
    nodes = 0;
    search.noise_seed = static_cast<int64_t>(rng.next_u32());
    // 3. Nothing to play.
    // (On a copy: listing moves makes and unmakes them, and the game is not ours.)
    _root = game.pos.copy();
    _legal.clear();
    if (!game.is_over()) _legal = _root.legal_moves();
    if (_legal.empty()) {
        thinking = false;
        search.cancel();
        return;
    }
    // 4. The blunder: a random legal move, no search.
    if (rng.next_real() < number_or(config, "blunder_chance", 0.0)) {
        const auto index = rng.range(0, static_cast<int64_t>(_legal.size()) - 1);
        chosen_move = _legal[static_cast<size_t>(index)];
        search.cancel();
        search.depth_reached = 0;
        return;
    }
    // 5. The turn's budget and the position's look.
    _configured_depth = search.max_depth;
    _configured_time = search.time_ms;
    _configured_nodes = search.node_limit;
    _budget_usec = std::max<int64_t>(1, _configured_time) * 1000;
    _limit_usec = std::max<int64_t>(0, time_limit_ms) * 1000;
    _seen_depth = 0;
    pace.reset();
    _keys.assign(game.rep_keys.begin(), game.rep_keys.end());
    complexity = complexity_of(_root);
    const int32_t last = game.last_move();
    _recapture_square = last != 0 && Chess::is_capture(last) ? Chess::move_to(last) : -1;
    if (!search.root_moves.empty()) {
        std::vector<int32_t> only;
        for (int32_t m : _legal)
            if (std::find(search.root_moves.begin(), search.root_moves.end(), m) != search.root_moves.end())
                only.push_back(m);
        if (!only.empty()) _legal = only;
    }
    if (_legal.size() == 1) {
        _finish(_legal[0]);
        thinking = true;  // handed out at the first step
        return;
    }
    // 6. The plain search, with the game's keys before the current position; or the
    // human-like model's scan of every move, captures first.
    if (!model.enabled()) {
        std::vector<int64_t> before(_keys.begin(), _keys.end());
        if (!before.empty()) before.pop_back();
        search.time_ms = SEARCH_UNLIMITED_MS;
        search.start(game.pos, before);
        _phase = Phase::PLAIN;
        return;
    }
    if (!_styled) _draw_style();
    _hook = std::move(search.on_iteration);
    search.on_iteration = nullptr;
    std::stable_partition(_legal.begin(), _legal.end(), [](int32_t m) { return Chess::is_capture(m); });
    _next = 0;
    _scan_running = false;
    _phase = Phase::SCAN;
}

// ---- ClockPace ----

namespace {

// The soft share's factor by the iterations the best move has held: more time while
// it is still changing, the plain share once it has stood for three.
constexpr double STABILITY_SCALE[] = {1.6, 1.3, 1.15, 1.0};
// Scores are held within this so that a mate found or lost does not swamp a fall.
constexpr int PACE_SCORE_CAP = 1000;
// The factor gained per centipawn the score fell, and its bound; a rise costs none.
constexpr double FALL_PER_CP = 0.005;
constexpr double FALL_SCALE_MAX = 1.5;

}  // namespace

void ClockPace::completed(int depth, int32_t best_move, int iteration_score) {
    stable = seen > 0 && best_move == move ? stable + 1 : 0;
    move = best_move;
    scores[2] = scores[1];
    scores[1] = scores[0];
    scores[0] = std::clamp(iteration_score, -PACE_SCORE_CAP, PACE_SCORE_CAP);
    seen = std::min(seen + 1, 3);
    if (depth >= MIN_DEPTH) judged = true;
}

double ClockPace::scale() const {
    if (!judged) return 1.0;
    constexpr int last_step = static_cast<int>(std::size(STABILITY_SCALE)) - 1;
    double f = STABILITY_SCALE[std::min(stable, last_step)];
    // The fall from the two iterations before (one when only one is known), so that
    // the swing between odd and even depths does not read as a fall.
    if (seen >= 2) {
        const double before = seen >= 3 ? (scores[1] + scores[2]) / 2.0 : scores[1];
        f *= std::clamp(1.0 + FALL_PER_CP * (before - scores[0]), 1.0, FALL_SCALE_MAX);
    }
    return std::clamp(f, MIN_SCALE, MAX_SCALE);
}

// ---- ChessAI ----

bool ChessAI::_over_budget() const {
    return search_usec >= _budget_usec ||
           (_configured_nodes > 0 && nodes + search.nodes >= _configured_nodes);
}

bool ChessAI::step(int64_t slice_usec) {
    if (!thinking) return true;
    if (_phase == Phase::IDLE) {
        // Decided in begin (a blunder or the only move).
        thinking = false;
        return true;
    }
    const int64_t t0 = search_clock_usec(cpu_time);
    const int64_t wall0 = Clock::monotonic_usec();
    slice_usec = std::max<int64_t>(1, slice_usec);
    // No longer than the budget left, so big slices do not overrun it.
    const int64_t left = std::max<int64_t>(500, std::max(_budget_usec, _limit_usec) - search_usec);
    if (_phase == Phase::PLAIN) {
        const bool done = search.step(std::min(slice_usec, left));
        search_usec += search_clock_usec(cpu_time) - t0;
        if (done) {
            nodes = search.nodes;
            _finish(search.best_move);
            thinking = false;
            return true;
        }
        bool stop = false;
        if (_limit_usec > 0) {
            // A clock's target and limit: the next iteration takes about as long as
            // all before it, so none begins past the target's soft share, which
            // stretches with the search's course (ClockPace).
            stop = search_usec >= _limit_usec;
            if (search.depth_reached > _seen_depth) {
                _seen_depth = search.depth_reached;
                pace.completed(search.depth_reached, search.best_move, search.best_score);
                if (static_cast<double>(search_usec) >
                    SOFT_SHARE * pace.scale() * static_cast<double>(_budget_usec))
                    stop = true;
            }
        } else {
            const int64_t hard = _budget_usec + std::max(HARD_MARGIN_MIN_USEC, _budget_usec / 2);
            stop = (search_usec >= _budget_usec && search.depth_reached >= 1) || search_usec >= hard;
            // An iteration completed with half the budget spent: the next would not end.
            if (search.depth_reached > _seen_depth) {
                _seen_depth = search.depth_reached;
                if (2 * search_usec > _budget_usec) stop = true;
            }
        }
        if (stop) {
            finish_now();
            return true;
        }
        return false;
    }
    const bool done = _scan_step(wall0 + std::min(slice_usec, left));
    search_usec += search_clock_usec(cpu_time) - t0;
    if (done) return true;
    if (_over_budget()) {
        finish_now();
        return true;
    }
    return false;
}

void ChessAI::_start_candidate() {
    const int32_t move = _legal[_next];
    ChessPosition p = _root.copy();
    std::vector<int64_t> keys = _keys;
    p.make_move(move);
    Candidate c;
    c.move = move;
    // The kinds of move the game's style leans to or away from.
    const int mover = Chess::piece_type(_root.board[static_cast<size_t>(Chess::move_from(move))]);
    const int from_rank = Chess::rank_of(Chess::move_from(move)),
              to_rank = Chess::rank_of(Chess::move_to(move));
    const int forward = _root.side == Chess::WHITE ? to_rank - from_rank : from_rank - to_rank;
    const bool features[6] = {Chess::is_capture(move),
                              p.in_check(),
                              mover == Chess::PAWN && !Chess::is_capture(move),
                              mover != Chess::PAWN && mover != Chess::KING && forward < 0,
                              mover == Chess::QUEEN,
                              mover == Chess::KING && (move & Chess::FLAG_CASTLE) == 0};
    for (size_t i = 0; i < 6; ++i) c.bias += features[i] ? _style_weights[i] : 0.0;
    // Forced replies are played out; a position with no move is scored at once.
    _sign = -1;
    _forced_plies = 0;
    for (;;) {
        // Back to a position of the game: scored as the draw a repetition leads to.
        if (std::find(keys.begin(), keys.end(), p.repetition_key()) != keys.end()) {
            c.score = 0;
            candidates.push_back(c);
            _scan_running = false;
            ++_next;
            return;
        }
        const std::vector<int32_t> replies = p.legal_moves();
        if (replies.empty()) {
            const int mate = ChessSearch::MATE - 1 - _forced_plies;
            c.score = p.in_check() ? (_sign < 0 ? mate : -mate) : 0;
            candidates.push_back(c);
            _scan_running = false;
            ++_next;
            return;
        }
        if (replies.size() > 1 || _forced_plies >= MAX_FORCED_PLIES) break;
        keys.push_back(p.repetition_key());
        p.make_move(replies[0]);
        _sign = -_sign;
        ++_forced_plies;
    }
    candidates.push_back(c);
    search.max_depth = model.scan_depth;
    search.time_ms = SEARCH_UNLIMITED_MS;
    search.node_limit = 0;
    search.root_moves.clear();
    search.start(p, keys);
    _scan_running = true;
}

bool ChessAI::_scan_step(int64_t slice_end) {
    for (;;) {
        if (!_scan_running) {
            if (_next >= _legal.size()) {
                _choose_from_candidates();
                return true;
            }
            _start_candidate();
            continue;
        }
        const int64_t now = Clock::monotonic_usec();
        if (now >= slice_end) return false;
        if (search.step(slice_end - now)) {
            // A mate the search found lies one ply below the root and the forced
            // replies further.
            int score = _sign * search.best_score;
            if (std::abs(score) >= ChessSearch::MATE_BOUND)
                score -= (score > 0 ? 1 : -1) * (1 + _forced_plies);
            candidates.back().score = score;
            nodes += search.nodes;
            search.nodes = 0;
            _scan_running = false;
            ++_next;
        }
        if (_over_budget()) return false;
    }
}

void ChessAI::_choose_from_candidates() {
    // A candidate whose search was cut is left out.
    if (_scan_running) {
        search.cancel();
        nodes += search.nodes;
        search.nodes = 0;
        candidates.pop_back();
        _scan_running = false;
    }
    if (candidates.empty()) {
        _finish(_legal[0]);
        return;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const int best = candidates.front().score;
    auto loss_of = [&](const Candidate& c) { return std::clamp(best - c.score, 0, LOSS_CAP); };
    // The best recapture of the piece just taken, when it is about as good as the best.
    const Candidate* recapture = nullptr;
    if (_recapture_square >= 0) {
        for (const Candidate& c : candidates) {
            if (Chess::is_capture(c.move) && Chess::move_to(c.move) == _recapture_square &&
                loss_of(c) <= RECAPTURE_SLACK) {
                recapture = &c;
                break;
            }
        }
    }
    if (model.sees_tactics) {
        if (best >= ChessSearch::MATE - 1) {
            _finish(candidates.front().move);
            return;
        }
        if (recapture) {
            _finish(recapture->move);
            return;
        }
    }
    // The target loss: ordinary imprecision, now and then a real mistake.
    const double u = rng.next_real();
    double target = -model.loss_mean * complexity * std::log(1.0 - u);
    if (rng.next_real() < std::min(0.9, model.mistake_chance * complexity))
        target = static_cast<double>(rng.range(model.mistake_min, model.mistake_max));
    if (recapture) target *= RECAPTURE_DAMPING;
    target_loss = static_cast<int>(std::lround(std::min(target, double{LOSS_CAP})));
    // The move judged nearest the target without passing it; the style shifts the
    // judgement. When every move looks worse than the target, the one that looks best.
    const Candidate* pick = nullptr;
    double pick_seen = 0.0;
    const Candidate* fallback = &candidates.front();
    double fallback_seen = 1e18;
    for (const Candidate& c : candidates) {
        const double seen = loss_of(c) - c.bias;
        if (seen < fallback_seen) {
            fallback_seen = seen;
            fallback = &c;
        }
        if (seen <= target && (!pick || seen > pick_seen)) {
            pick = &c;
            pick_seen = seen;
        }
    }
    if (!pick) pick = fallback;
    _finish(pick->move);
}

void ChessAI::_restore() {
    search.max_depth = _configured_depth;
    search.time_ms = _configured_time;
    search.node_limit = _configured_nodes;
    if (_hook) search.on_iteration = std::move(_hook);
    _hook = nullptr;
}

void ChessAI::_finish(int32_t move) {
    _restore();
    chosen_move = move;
    _phase = Phase::IDLE;
    const bool only = _legal.size() == 1;
    quick = only ||
            (_recapture_square >= 0 && Chess::is_capture(move) && Chess::move_to(move) == _recapture_square);
    reply_ms = think.reply_ms(complexity, quick, only, _root.fullmove <= 4, rng.next_real());
}

void ChessAI::finish_now() {
    if (!thinking) return;
    if (_phase == Phase::PLAIN) {
        search.cancel();
        nodes = search.nodes;
        _finish(search.best_move != 0 ? search.best_move : _legal[0]);
    } else if (_phase == Phase::SCAN) {
        _choose_from_candidates();
    }
    thinking = false;
}

void ChessAI::cancel() {
    search.cancel();
    if (_phase != Phase::IDLE) _restore();
    _phase = Phase::IDLE;
    _scan_running = false;
    thinking = false;
    chosen_move = 0;
}

int32_t ChessAI::choose(const ChessGame& game) {
    begin(game);
    while (!step(1000000)) {
    }
    return chosen_move;
}

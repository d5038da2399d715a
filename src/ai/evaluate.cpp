// ChessSearch's static evaluation: tapered material and piece-square sums kept by
// the position, bishop pair, cached pawn structure, piece mobility, king safety,
// rooks on open files, passed pawns' king race and blockade, mop-up in won endings
// and an optional deterministic noise.
#include "ai/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "ai/search.h"
#include "core/chess.h"
#include "core/position_tables.h"

namespace {

EVAL_PARAM int BISHOP_PAIR_MG = 30, BISHOP_PAIR_EG = 50;

// ---- Piece activity (by piece type; pawns and kings have none) ----
// Per reachable square beyond the typical count: squares not held by the piece's
// own side and not attacked by enemy pawns.
EVAL_PARAM std::array<int, 7> MOBILITY_MG = {0, 0, 4, 5, 2, 1, 0};
EVAL_PARAM std::array<int, 7> MOBILITY_EG = {0, 0, 4, 5, 4, 2, 0};
EVAL_PARAM std::array<int, 7> MOBILITY_TYPICAL = {0, 0, 4, 6, 7, 13, 0};
// Rook on a file without pawns, or without its own pawns.
EVAL_PARAM int ROOK_OPEN_MG = 40, ROOK_OPEN_EG = 15;
EVAL_PARAM int ROOK_HALF_OPEN_MG = 20, ROOK_HALF_OPEN_EG = 8;
// King attack: units per square of the king's zone a piece reaches; the penalty is
// units^2 / KING_ATTACK_DIVISOR (middle game, at most KING_ATTACK_MAX), counted only
// with two attackers or more, one of them a queen.
EVAL_PARAM std::array<int, 7> KING_ATTACK_UNITS = {0, 0, 2, 2, 3, 5, 0};
EVAL_PARAM int KING_ATTACK_DIVISOR = 4, KING_ATTACK_MAX = 500;
// King shelter (middle game): own pawns one and two ranks ahead on the king's file
// and its neighbours, and a penalty for each of those files without an own pawn.
EVAL_PARAM int SHELTER_NEAR = 12, SHELTER_FAR = 6, SHELTER_OPEN_FILE = 15;
// Passed pawns (end game): per square of king distance to the square ahead of the
// pawn, times the pawn's rank less one; a piece on that square halves the bonus.
EVAL_PARAM int PASSER_ENEMY_KING = 5, PASSER_OWN_KING = 2;
// A score this far outside the search's window is given without the activity terms.
EVAL_PARAM int LAZY_MARGIN = 350;
EVAL_PARAM int TEMPO = 10;
// Mop-up applies at this phase or below, for a side at least this far ahead.
EVAL_PARAM int MOP_UP_PHASE = 10;
EVAL_PARAM int MOP_UP_MARGIN = 300;

int king_distance(int a, int b) {
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

// Bits set in `b`: the instruction where the target has one (WebAssembly has), else
// without a library call.
inline int bit_count(uint64_t b) {
#if defined(__wasm__) || defined(__POPCNT__)
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
#endif
}

// On x86-64 builds for the base instruction set, the piece activity is compiled a
// second time for processors with a population count, chosen once at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__POPCNT__)
#define TORVANE_POPCNT_CLONE 1
#endif

template <bool Instruction>
[[gnu::always_inline]] inline int count_bits(uint64_t b) {
    if constexpr (Instruction) {
        return __builtin_popcountll(b);
    } else {
        return bit_count(b);
    }
}

constexpr uint64_t FILE_A = 0x0101010101010101ULL;
constexpr uint64_t FILE_H = FILE_A << 7;
constexpr uint64_t RANK_1 = 0xffULL;
constexpr uint64_t RANK_8 = RANK_1 << 56;

// The files (bit f for file f) holding a square of `b`.
inline unsigned files_of(uint64_t b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return static_cast<unsigned>(b & 0xff);
}

// The squares of `b` and all squares above them (fill_up) or below them (fill_down)
// on their files, and the squares of `b` with those beside them on either side.
inline uint64_t fill_up(uint64_t b) {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
inline uint64_t fill_down(uint64_t b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
inline uint64_t with_neighbour_files(uint64_t b) {
    return b | ((b & ~FILE_A) >> 1) | ((b & ~FILE_H) << 1);
}

// Per colour and square: the squares ahead of a pawn there on its own file and the
// neighbouring ones, where an enemy pawn stops it from being passed.
constexpr std::array<std::array<uint64_t, 64>, 2> FRONT_SPANS = [] {
    std::array<std::array<uint64_t, 64>, 2> spans{};
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq & 7, r = sq >> 3;
        for (int t = 0; t < 64; ++t) {
            const int tf = t & 7, tr = t >> 3;
            if (tf < f - 1 || tf > f + 1) continue;
            if (tr > r) spans[Chess::WHITE][static_cast<size_t>(sq)] |= uint64_t{1} << t;
            if (tr < r) spans[Chess::BLACK][static_cast<size_t>(sq)] |= uint64_t{1} << t;
        }
    }
    return spans;
}();

// Mobility, king attack and shelter, rooks on open files and passed pawns' king
// distance and blockade, added to (mg, eg) from White's view.
template <bool Popcnt>
[[gnu::always_inline]] inline void activity_terms(const ChessPosition& p, int64_t& mg, int64_t& eg) {
    // 1. From the position's bit sets: occupancy, pawn attacks and pawn files. A pawn
    //    on its last rank (a FEN may place one there) has no square ahead: it counts
    //    on its file but attacks nothing and is never passed.
    const std::array<uint64_t, 2> occ = {p.color_set(Chess::WHITE), p.color_set(Chess::BLACK)};
    const std::array<uint64_t, 2> all_pawns = {p.piece_set(Chess::W_PAWN), p.piece_set(Chess::B_PAWN)};
    const uint64_t wp = all_pawns[Chess::WHITE] & ~RANK_8, bp = all_pawns[Chess::BLACK] & ~RANK_1;
    const std::array<uint64_t, 2> pawn_attacks = {((wp & ~FILE_A) << 7) | ((wp & ~FILE_H) << 9),
                                                  ((bp & ~FILE_A) >> 9) | ((bp & ~FILE_H) >> 7)};
    const std::array<unsigned, 2> pawn_files = {files_of(all_pawns[0]), files_of(all_pawns[1])};
    std::array<uint64_t, 2> zone{};
    for (int c = 0; c < 2; ++c) {
        const int k = p.king_sq[c];
        if (k < 0) continue;
        zone[c] = (uint64_t{1} << k) | position_detail::KING_BB[static_cast<size_t>(k)];
    }
    // 2. Mobility and attacks on the enemy king's zone, piece by piece.
    const uint64_t occupied = occ[0] | occ[1];
    std::array<int, 2> attack_units{}, attackers{};
    for (int color = 0; color < 2; ++color) {
        const uint64_t blocked =
            occ[static_cast<size_t>(color)] | pawn_attacks[static_cast<size_t>(color ^ 1)];
        const uint64_t enemy_zone = zone[static_cast<size_t>(color ^ 1)];
        const int sign = color == Chess::WHITE ? 1 : -1;
        int64_t piece_mg = 0, piece_eg = 0;
        auto weigh = [&]<int TYPE>() {
            for (uint64_t b = p.piece_set(Chess::make_piece(color, TYPE)); b; b &= b - 1) {
                const int sq = __builtin_ctzll(b);
                uint64_t reached;
                if constexpr (TYPE == Chess::KNIGHT) {
                    reached = position_detail::KNIGHT_BB[static_cast<size_t>(sq)];
                } else if constexpr (TYPE == Chess::BISHOP) {
                    reached = position_detail::bishop_attacks(sq, occupied);
                } else if constexpr (TYPE == Chess::ROOK) {
                    reached = position_detail::rook_attacks(sq, occupied);
                } else {
                    reached = position_detail::rook_attacks(sq, occupied) |
                              position_detail::bishop_attacks(sq, occupied);
                }
                const int extra = count_bits<Popcnt>(reached & ~blocked) - MOBILITY_TYPICAL[TYPE];
                piece_mg += MOBILITY_MG[TYPE] * extra;
                piece_eg += MOBILITY_EG[TYPE] * extra;
                if (reached & enemy_zone) {
                    attack_units[static_cast<size_t>(color)] +=
                        count_bits<Popcnt>(reached & enemy_zone) * KING_ATTACK_UNITS[TYPE];
                    ++attackers[static_cast<size_t>(color)];
                }
                if constexpr (TYPE == Chess::ROOK) {
                    const int f = sq & 7;
                    if (!(pawn_files[static_cast<size_t>(color)] >> f & 1)) {
                        const bool open = !(pawn_files[static_cast<size_t>(color ^ 1)] >> f & 1);
                        piece_mg += open ? ROOK_OPEN_MG : ROOK_HALF_OPEN_MG;
                        piece_eg += open ? ROOK_OPEN_EG : ROOK_HALF_OPEN_EG;
                    }
                }
            }
        };
        weigh.template operator()<Chess::KNIGHT>();
        weigh.template operator()<Chess::BISHOP>();
        weigh.template operator()<Chess::ROOK>();
        weigh.template operator()<Chess::QUEEN>();
        mg += sign * piece_mg;
        eg += sign * piece_eg;
    }
    // 3. King safety: the attack on each king, and its pawn shelter.
    for (int c = 0; c < 2; ++c) {
        const int sign = c == Chess::WHITE ? 1 : -1;
        const int them = c ^ 1;
        if (attackers[them] >= 2 &&
            p.counts[static_cast<size_t>(Chess::make_piece(them, Chess::QUEEN))] > 0) {
            const int units = attack_units[them];
            mg -= sign * std::min(KING_ATTACK_MAX, units * units / KING_ATTACK_DIVISOR);
        }
        const int k = p.king_sq[c];
        if (k < 0) continue;
        const int kf = k & 7, kr = c == Chess::WHITE ? k >> 3 : 7 - (k >> 3);
        if (kr > 1) continue;
        // Files as bits: the king's and its neighbours', and those of them with an
        // own pawn one rank ahead (near) or, failing that, two ranks ahead (far).
        const unsigned files = (7u << kf >> 1) & 0xff;
        const int ahead = c == Chess::WHITE ? 1 : -1, near_rank = (k >> 3) + ahead;
        const uint64_t own_pawns = all_pawns[static_cast<size_t>(c)];
        const unsigned near = static_cast<unsigned>(own_pawns >> (8 * near_rank)) & files;
        const unsigned far = static_cast<unsigned>(own_pawns >> (8 * (near_rank + ahead))) & files & ~near;
        const unsigned open = files & ~pawn_files[static_cast<size_t>(c)];
        mg += sign * (count_bits<Popcnt>(near) * SHELTER_NEAR + count_bits<Popcnt>(far) * SHELTER_FAR -
                      count_bits<Popcnt>(open) * SHELTER_OPEN_FILE);
    }
    // 4. Passed pawns: king distance to the square ahead, and blockade.
    //    A pawn is passed off the squares behind the enemy pawns and beside those.
    const std::array<uint64_t, 2> passers = {wp & ~with_neighbour_files(fill_down(bp >> 8)),
                                             bp & ~with_neighbour_files(fill_up(wp << 8))};
    for (int color = 0; color < 2; ++color) {
        const int sign = color == Chess::WHITE ? 1 : -1;
        const int own_king = p.king_sq[color], enemy_king = p.king_sq[color ^ 1];
        for (uint64_t b = passers[static_cast<size_t>(color)]; b; b &= b - 1) {
            const int sq = __builtin_ctzll(b);
            const int rank = color == Chess::WHITE ? sq >> 3 : 7 - (sq >> 3);
            const int stop = color == Chess::WHITE ? sq + 8 : sq - 8;
            if (own_king >= 0 && enemy_king >= 0)
                eg += sign * (rank - 1) *
                      (PASSER_ENEMY_KING * king_distance(enemy_king, stop) -
                       PASSER_OWN_KING * king_distance(own_king, stop));
            if (occupied >> stop & 1) {
                mg -= sign * PawnStructure::PASSED_MG[static_cast<size_t>(rank)] / 2;
                eg -= sign * PawnStructure::PASSED_EG[static_cast<size_t>(rank)] / 2;
            }
        }
    }
}

#ifdef TORVANE_POPCNT_CLONE
[[gnu::target("popcnt")]] void activity_popcnt(const ChessPosition& p, int64_t& mg, int64_t& eg) {
    activity_terms<true>(p, mg, eg);
}
#endif

void activity(const ChessPosition& p, int64_t& mg, int64_t& eg) {
#ifdef TORVANE_POPCNT_CLONE
    static const bool popcnt = [] {
        __builtin_cpu_init();  // in case the first evaluation comes before main
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    if (popcnt) return activity_popcnt(p, mg, eg);
#endif
    activity_terms<false>(p, mg, eg);
}

}  // namespace

int ChessSearch::evaluate() {
    return evaluate(pos);
}

int ChessSearch::evaluate(const ChessPosition& p) {
    return _evaluate(p, -INF, INF);
}

int ChessSearch::_evaluate(const ChessPosition& p, int alpha, int beta) {
    // 1-3. Phase, material, weighted piece-square sums.
    const int64_t ph = std::min<int64_t>(p.phase, 24);
    int64_t mg = p.mat_mg;
    int64_t eg = p.mat_eg;
    if (positional >= 1.0) {
        mg += p.psq_mg;
        eg += p.psq_eg;
    } else {
        mg += static_cast<int64_t>(static_cast<double>(p.psq_mg) * positional);
        eg += static_cast<int64_t>(static_cast<double>(p.psq_eg) * positional);
    }
    // 4. Bishop pair.
    if (p.counts[Chess::W_BISHOP] >= 2) mg += BISHOP_PAIR_MG, eg += BISHOP_PAIR_EG;
    if (p.counts[Chess::B_BISHOP] >= 2) mg -= BISHOP_PAIR_MG, eg -= BISHOP_PAIR_EG;
    // 5. Pawn structure, cached by pawn hash.
    if (use_pawn_structure) {
        const auto [pmg, peg] = _pawns.lookup(p);
        mg += pmg;
        eg += peg;
    }
    // 6. Taper, mop-up in thin endings, noise (a pure function of the position and
    // the seed), the side to move's view and a small tempo bonus.
    auto finish = [&](int64_t mid, int64_t end) {
        int64_t score = (mid * ph + end * (24 - ph)) / 24;
        if (ph <= MOP_UP_PHASE) score += mop_up(p);
        if (eval_noise > 0) {
            const int64_t n = eval_noise;
            const int64_t span = 2 * n + 1;
            int64_t r = ((p.hash >> 17) ^ noise_seed) % span;
            if (r < 0) r += span;
            score += r - n;
        }
        if (p.side == Chess::BLACK) score = -score;
        return static_cast<int>(score + TEMPO);
    };
    // 7. Far outside the window the rest cannot matter.
    const int rough = finish(mg, eg);
    if (rough - LAZY_MARGIN >= beta || rough + LAZY_MARGIN <= alpha) return rough;
    // 8. Piece activity, king safety and the passed pawns' race, weighted like the
    // piece-square sums.
    const auto [cmg, ceg] = _activity.lookup(p);
    int64_t amg = cmg, aeg = ceg;
    if (positional < 1.0) {
        amg = static_cast<int64_t>(static_cast<double>(amg) * positional);
        aeg = static_cast<int64_t>(static_cast<double>(aeg) * positional);
    }
    return finish(mg + amg, eg + aeg);
}

// ---- Pawn cache ----

std::pair<int, int> PawnCache::lookup(const ChessPosition& p) {
    if (_slots.empty()) _slots = ZeroedBuffer<Slot>(SLOTS);
    const size_t mask = SLOTS - 1;
    size_t i = _home(p.pawn_hash);
    for (; _slots[i].stamp == _gen; i = (i + 1) & mask) {
        if (_slots[i].key == p.pawn_hash) return {_slots[i].mg, _slots[i].eg};
    }
    const std::pair<int, int> terms = PawnStructure::terms(p);
    if (_count > static_cast<size_t>(LIMIT)) {
        clear();
        i = _home(p.pawn_hash);
    }
    _slots[i] = Slot{p.pawn_hash, terms.first, terms.second, _gen};
    ++_count;
    return terms;
}

void PawnCache::clear() {
    ++_gen;
    _count = 0;
}

// ---- Activity cache ----

std::pair<int, int> ActivityCache::lookup(const ChessPosition& p) {
    if (_slots.empty()) _slots = ZeroedBuffer<Slot>(SLOTS);
    Slot& slot = _slots[_index(p.hash)];
    if (slot.key == p.hash && p.hash != 0) return {slot.mg, slot.eg};
    int64_t mg = 0, eg = 0;
    activity(p, mg, eg);
    slot = Slot{p.hash, static_cast<int32_t>(mg), static_cast<int32_t>(eg)};
    return {slot.mg, slot.eg};
}

// ---- Pawn structure ----

std::pair<int, int> PawnStructure::terms(const ChessPosition& p) {
    // 1. Pawns between the second and the seventh rank, and the files holding them.
    constexpr uint64_t MIDDLE = 0x00ffffffffffff00ULL;
    const uint64_t wp = p.piece_set(Chess::W_PAWN) & MIDDLE, bp = p.piece_set(Chess::B_PAWN) & MIDDLE;
    const unsigned wfiles = files_of(wp), bfiles = files_of(bp);
    int mg = 0, eg = 0;
    // 2. Doubled and isolated pawns.
    for (int f = 0; f < 8; ++f) {
        const unsigned neighbours = ((1u << f) >> 1) | ((1u << f) << 1);
        if (wfiles >> f & 1) {
            const int n = bit_count(wp & (FILE_A << f));
            if (n > 1) mg -= DOUBLED_MG * (n - 1), eg -= DOUBLED_EG * (n - 1);
            if (!(wfiles & neighbours)) mg -= ISOLATED_MG * n, eg -= ISOLATED_EG * n;
        }
        if (bfiles >> f & 1) {
            const int n = bit_count(bp & (FILE_A << f));
            if (n > 1) mg += DOUBLED_MG * (n - 1), eg += DOUBLED_EG * (n - 1);
            if (!(bfiles & neighbours)) mg += ISOLATED_MG * n, eg += ISOLATED_EG * n;
        }
    }
    // 3. Passed pawns: no enemy pawn ahead on the file or a neighbouring one.
    for (uint64_t b = wp; b; b &= b - 1) {
        const int sq = __builtin_ctzll(b);
        if (!(bp & FRONT_SPANS[Chess::WHITE][static_cast<size_t>(sq)]))
            mg += PASSED_MG[static_cast<size_t>(sq >> 3)], eg += PASSED_EG[static_cast<size_t>(sq >> 3)];
    }
    for (uint64_t b = bp; b; b &= b - 1) {
        const int sq = __builtin_ctzll(b);
        if (!(wp & FRONT_SPANS[Chess::BLACK][static_cast<size_t>(sq)]))
            mg -= PASSED_MG[static_cast<size_t>(7 - (sq >> 3))],
                eg -= PASSED_EG[static_cast<size_t>(7 - (sq >> 3))];
    }
    return {mg, eg};
}

// ---- Mop-up ----

int ChessSearch::mop_up(const ChessPosition& p) {
    const int wk = p.king_sq[Chess::WHITE], bk = p.king_sq[Chess::BLACK];
    const int dist = std::abs((wk & 7) - (bk & 7)) + std::abs((wk >> 3) - (bk >> 3));
    if (p.mat_eg >= MOP_UP_MARGIN && p.counts[Chess::B_PAWN] == 0)
        return 10 * center_distance(bk) + 4 * (14 - dist);
    if (p.mat_eg <= -MOP_UP_MARGIN && p.counts[Chess::W_PAWN] == 0)
        return -(10 * center_distance(wk) + 4 * (14 - dist));
    return 0;
}

int ChessSearch::center_distance(int sq) {
    const int f = sq & 7, r = sq >> 3;
    return std::max(3 - f, f - 4) + std::max(3 - r, r - 4);
}

// ChessSearch's static evaluation: tapered material and piece-square sums kept by
// the position, bishop pair, cached pawn structure, mop-up in won endings and an
// optional deterministic noise.
#include "ai/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "ai/search.h"
#include "core/chess.h"

namespace {

constexpr int BISHOP_PAIR_MG = 30, BISHOP_PAIR_EG = 50;
constexpr int TEMPO = 10;
// Mop-up applies at this phase or below, for a side at least this far ahead.
constexpr int MOP_UP_PHASE = 10;
constexpr int MOP_UP_MARGIN = 300;

}  // namespace

int ChessSearch::evaluate() {
    return evaluate(pos);
}

int ChessSearch::evaluate(const ChessPosition& p) {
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
    // 6-7. Taper, then mop-up in thin endings.
    int64_t score = (mg * ph + eg * (24 - ph)) / 24;
    if (ph <= MOP_UP_PHASE) score += mop_up(p);
    // 8. Noise, a pure function of the position and the seed.
    if (eval_noise > 0) {
        const int64_t n = eval_noise;
        const int64_t span = 2 * n + 1;
        int64_t r = ((p.hash >> 17) ^ noise_seed) % span;
        if (r < 0) r += span;
        score += r - n;
    }
    // 9. Side to move, with a small tempo bonus.
    if (p.side == Chess::BLACK) score = -score;
    return static_cast<int>(score + TEMPO);
}

// ---- Pawn cache ----

size_t PawnCache::_home(int64_t pawn_hash) {
    return static_cast<size_t>(static_cast<uint64_t>(pawn_hash) * 0x9e3779b97f4a7c15ULL >> 40) & (SLOTS - 1);
}

std::pair<int, int> PawnCache::lookup(const ChessPosition& p) {
    if (_slots.empty()) _slots.assign(SLOTS, Slot{0, 0, 0, 0});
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

// ---- Pawn structure ----

std::pair<int, int> PawnStructure::terms(const ChessPosition& p) {
    // 1. Per file: counts, White's lowest and Black's highest pawn rank.
    std::array<int, 10> wn{}, bn{};  // files shifted by one, so off-board files read empty
    std::array<int, 10> wlow, bhigh;
    wlow.fill(8);
    bhigh.fill(-1);
    for (int sq = 8; sq < 56; ++sq) {
        const int piece = p.board[sq];
        const int f = (sq & 7) + 1, r = sq >> 3;
        if (piece == Chess::W_PAWN) {
            ++wn[f];
            wlow[f] = std::min(wlow[f], r);
        } else if (piece == Chess::B_PAWN) {
            ++bn[f];
            bhigh[f] = std::max(bhigh[f], r);
        }
    }
    int mg = 0, eg = 0;
    // 2. Doubled and isolated pawns.
    for (int f = 1; f <= 8; ++f) {
        if (wn[f] > 1) mg -= DOUBLED_MG * (wn[f] - 1), eg -= DOUBLED_EG * (wn[f] - 1);
        if (bn[f] > 1) mg += DOUBLED_MG * (bn[f] - 1), eg += DOUBLED_EG * (bn[f] - 1);
        if (wn[f] > 0 && wn[f - 1] == 0 && wn[f + 1] == 0)
            mg -= ISOLATED_MG * wn[f], eg -= ISOLATED_EG * wn[f];
        if (bn[f] > 0 && bn[f - 1] == 0 && bn[f + 1] == 0)
            mg += ISOLATED_MG * bn[f], eg += ISOLATED_EG * bn[f];
    }
    // 3. Passed pawns: no enemy pawn ahead on the file or a neighbouring one.
    for (int sq = 8; sq < 56; ++sq) {
        const int piece = p.board[sq];
        const int f = (sq & 7) + 1, r = sq >> 3;
        if (piece == Chess::W_PAWN) {
            if (bhigh[f - 1] <= r && bhigh[f] <= r && bhigh[f + 1] <= r)
                mg += PASSED_MG[r], eg += PASSED_EG[r];
        } else if (piece == Chess::B_PAWN) {
            if (wlow[f - 1] >= r && wlow[f] >= r && wlow[f + 1] >= r)
                mg -= PASSED_MG[7 - r], eg -= PASSED_EG[7 - r];
        }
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

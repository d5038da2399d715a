// ChessSearch's static evaluation: tapered material and piece-square sums kept by
// the position, bishop pair, cached pawn structure, mop-up in won endings and an
// optional deterministic noise.
#include <algorithm>
#include <cstdlib>

#include "ai/search.h"
#include "core/chess.h"

namespace {

constexpr size_t PAWN_SLOTS = size_t{1} << 16;  // power of two, well above the limit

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
    if (p.counts[Chess::W_BISHOP] >= 2) mg += 30, eg += 50;
    if (p.counts[Chess::B_BISHOP] >= 2) mg -= 30, eg -= 50;
    // 5. Pawn structure, cached by pawn hash.
    if (use_pawn_structure) {
        const auto [pmg, peg] = _pawn_terms(p);
        mg += pmg;
        eg += peg;
    }
    // 6-7. Taper, then mop-up in thin endings.
    int64_t score = (mg * ph + eg * (24 - ph)) / 24;
    if (ph <= 10) score += _mop_up(p);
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
    return static_cast<int>(score + 10);
}

std::pair<int, int> ChessSearch::_pawn_terms(const ChessPosition& p) {
    if (_pawn_cache.empty()) _pawn_cache.assign(PAWN_SLOTS, PawnSlot{0, 0, 0, 0});
    const size_t mask = PAWN_SLOTS - 1;
    size_t i = static_cast<size_t>(static_cast<uint64_t>(p.pawn_hash) * 0x9e3779b97f4a7c15ULL >> 40) & mask;
    for (; _pawn_cache[i].stamp == _pawn_gen; i = (i + 1) & mask) {
        if (_pawn_cache[i].key == p.pawn_hash) return {_pawn_cache[i].mg, _pawn_cache[i].eg};
    }
    const std::pair<int, int> terms = _pawn_eval(p);
    if (_pawn_count > static_cast<size_t>(PAWN_CACHE_LIMIT)) {
        ++_pawn_gen;
        _pawn_count = 0;
        i = static_cast<size_t>(static_cast<uint64_t>(p.pawn_hash) * 0x9e3779b97f4a7c15ULL >> 40) & mask;
    }
    _pawn_cache[i] = PawnSlot{p.pawn_hash, terms.first, terms.second, _pawn_gen};
    ++_pawn_count;
    return terms;
}

std::pair<int, int> ChessSearch::_pawn_eval(const ChessPosition& p) const {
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
        if (wn[f] > 1) mg -= 10 * (wn[f] - 1), eg -= 20 * (wn[f] - 1);
        if (bn[f] > 1) mg += 10 * (bn[f] - 1), eg += 20 * (bn[f] - 1);
        if (wn[f] > 0 && wn[f - 1] == 0 && wn[f + 1] == 0) mg -= 12 * wn[f], eg -= 15 * wn[f];
        if (bn[f] > 0 && bn[f - 1] == 0 && bn[f + 1] == 0) mg += 12 * bn[f], eg += 15 * bn[f];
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

int ChessSearch::_mop_up(const ChessPosition& p) const {
    const int wk = p.king_sq[Chess::WHITE], bk = p.king_sq[Chess::BLACK];
    const int dist = std::abs((wk & 7) - (bk & 7)) + std::abs((wk >> 3) - (bk >> 3));
    if (p.mat_eg >= 300 && p.counts[Chess::B_PAWN] == 0) return 10 * _center_distance(bk) + 4 * (14 - dist);
    if (p.mat_eg <= -300 && p.counts[Chess::W_PAWN] == 0)
        return -(10 * _center_distance(wk) + 4 * (14 - dist));
    return 0;
}

int ChessSearch::_center_distance(int sq) {
    const int f = sq & 7, r = sq >> 3;
    return std::max(3 - f, f - 4) + std::max(3 - r, r - 4);
}

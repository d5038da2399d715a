// Internal tables of the position shared by its two source files: bitboard attack
// sets and the fused per-(piece, square) key and score entries. Not part of the API.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace position_detail {

// Everything placing or removing piece code c on square s changes, in one cache line
// neighbourhood: index c * 64 + s.
struct PieceSquare {
    int64_t z;
    int32_t mg;
    int32_t eg;
};
struct PieceValue {
    int32_t mat_mg;
    int32_t mat_eg;
    int32_t phase;
    int32_t is_pawn;
};

extern std::array<PieceSquare, 1024> PSQ;
extern std::array<PieceValue, 16> VALUE;
// Squares attacked by a pawn of colour c standing on s: PAWN_ATTACKS[c][s].
extern std::array<std::array<uint64_t, 64>, 2> PAWN_ATTACKS;
extern std::array<uint64_t, 64> KNIGHT_BB;
extern std::array<uint64_t, 64> KING_BB;
// Per direction and square, the squares of the ray as a set.
extern std::array<std::array<uint64_t, 64>, 8> RAY_BB;
// Squares strictly between two squares on one line, 0 when not on a line:
// BETWEEN[a][b].
extern std::array<std::array<uint64_t, 64>, 64> BETWEEN;
// Rook-line and bishop-line squares (all four rays each) per square.
extern std::array<uint64_t, 64> ROOK_LINES;
extern std::array<uint64_t, 64> BISHOP_LINES;

inline int lsb(uint64_t b) {
    return __builtin_ctzll(b);
}
inline int msb(uint64_t b) {
    return 63 - __builtin_clzll(b);
}

// Attack set along direction d from s, stopping at (and including) the first blocker.
// Without a branch: a ray that starts on the last square it could reach is empty
// (h8's for the upward directions 0, 2, 4, 5; a1's for the others), so that square
// stands in for "no blocker".
template <int D>
inline uint64_t ray_attacks(int s, uint64_t occ) {
    const uint64_t ray = RAY_BB[D][s];
    const uint64_t blockers = ray & occ;
    constexpr bool up = D == 0 || D == 2 || D == 4 || D == 5;
    const int first = up ? lsb(blockers | (uint64_t{1} << 63)) : msb(blockers | 1);
    return ray ^ RAY_BB[D][first];
}
// The reference walk: all four rays of the piece kind. It builds the lookup tables
// below (and the tests hold the lookup to it).
inline uint64_t rook_ray_walk(int s, uint64_t occ) {
    return ray_attacks<0>(s, occ) | ray_attacks<1>(s, occ) | ray_attacks<2>(s, occ) | ray_attacks<3>(s, occ);
}
inline uint64_t bishop_ray_walk(int s, uint64_t occ) {
    return ray_attacks<4>(s, occ) | ray_attacks<5>(s, occ) | ray_attacks<6>(s, occ) | ray_attacks<7>(s, occ);
}

// Slider attacks by table lookup. Only the blockers inside a square's mask (its
// lines without their last squares, which end a ray whether occupied or not)
// decide the attack set; the multiplier gathers those bits into the top `64 -
// shift` bits of the product, which index the square's section of one shared table.
// The multipliers are found by tools/magics and kept in slider_magics.cpp.
struct SliderMagic {
    const uint64_t* attacks;
    uint64_t mask;
    uint64_t magic;
    int shift;
};
extern std::array<uint64_t, 64> ROOK_MASK;
extern std::array<uint64_t, 64> BISHOP_MASK;
extern const std::array<uint64_t, 64> ROOK_MAGICS;
extern const std::array<uint64_t, 64> BISHOP_MAGICS;
extern std::array<SliderMagic, 64> ROOK_MAGIC;
extern std::array<SliderMagic, 64> BISHOP_MAGIC;

inline uint64_t slider_lookup(const SliderMagic& m, uint64_t occ) {
    return m.attacks[((occ & m.mask) * m.magic) >> m.shift];
}
inline uint64_t rook_attacks(int s, uint64_t occ) {
    return slider_lookup(ROOK_MAGIC[static_cast<size_t>(s)], occ);
}
inline uint64_t bishop_attacks(int s, uint64_t occ) {
    return slider_lookup(BISHOP_MAGIC[static_cast<size_t>(s)], occ);
}

}  // namespace position_detail

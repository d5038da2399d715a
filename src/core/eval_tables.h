// Material and piece-square constants, laid out once into flat arrays indexed by
// piece code (and square) with the colour's sign and mirroring folded in, so that a
// position can keep its evaluation sums up to date with plain array reads.
#pragma once

#include <array>
#include <cstdint>

// A class of static members only. Scores are in hundredths of a pawn, positive
// for White; every value exists for the middle game and for the end game.
class EvalTables {
public:
    // ---- Per piece type (index = type; 0 is EMPTY) ----
    static constexpr std::array<int32_t, 7> MAT_MG = {0, 82, 337, 365, 477, 1025, 0};
    static constexpr std::array<int32_t, 7> MAT_EG = {0, 94, 281, 297, 512, 936, 0};
    static constexpr std::array<int32_t, 7> PHASE = {0, 0, 1, 1, 2, 4, 0};
    static constexpr int32_t PHASE_TOTAL = 24;

    // ---- Piece-square tables, as White reads the board: a8..h8 first, a1..h1 last ----
    using Table = std::array<int32_t, 64>;
    static const Table PAWN_MG;
    static const Table PAWN_EG;
    static const Table KNIGHT_T;
    static const Table BISHOP_T;
    static const Table ROOK_T;
    static const Table QUEEN_T;
    static const Table KING_MG;
    static const Table KING_EG;

    // ---- Laid-out arrays (valid after ensure()) ----
    // Indexed by piece code; signed for colour (phase is positive for both).
    static std::array<int32_t, 16> mat_mg;
    static std::array<int32_t, 16> mat_eg;
    static std::array<int32_t, 16> phase;
    // Indexed by piece code * 64 + square; signed for colour.
    static std::array<int32_t, 1024> pst_mg;
    static std::array<int32_t, 1024> pst_eg;

    // Builds the laid-out arrays on the first call; later calls do nothing.
    static void ensure();

private:
    static bool _built;
};

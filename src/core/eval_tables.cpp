/*
 * Holds the piece-square values and expands them, together with the material and phase constants,
 * into flat arrays indexed by piece code. ensure() does the expansion once and has to run before
 * those arrays are read, since they start out all zero. White's values keep their sign and Black's
 * are negated, so adding up the entries of the pieces on a board gives a balance from White's
 * point of view. The source tables are laid out as a board seen from White's side, with a8 first
 * and h1 last.
 */
#include "core/eval_tables.h"

// clang-format off
const EvalTables::Table EvalTables::PAWN_MG = {
      0,   0,   0,   0,   0,   0,   0,   0,
     57,  52,  52,  55,  55,  52,  52,  57,
     19,  18,  22,  22,  22,  22,  18,  19,
      3,   0,  12,  35,  35,  12,   0,   3,
     -6, -10, -12,  16,  16, -12, -10,  -6,
      6,  13,  -6,   6,   6,  -6,  13,   6,
      1,   9, -11, -23, -23, -11,   9,   1,
      0,   0,   0,   0,   0,   0,   0,   0,
};
// The first and last rows are rank 8 and rank 1, where a pawn can't stand, so their zeros are
// placeholders.
const EvalTables::Table EvalTables::PAWN_EG = {
      0,   0,   0,   0,   0,   0,   0,   0,
     72,  90, 100,  92,  92, 100,  90,  72,
     65,  21,  40,  38,  38,  40,  21,  65,
     27,  22,  21,  13,  13,  21,  22,  27,
     17,  14,  11,  -3,  -3,  11,  14,  17,
      9,  -4,  19,  13,  13,  19,  -4,   9,
     17,   3,   6,  15,  15,   6,   3,  17,
      0,   0,   0,   0,   0,   0,   0,   0,
};
// Serves both game phases, as do the bishop, rook and queen tables; only pawns and kings have
// separate ones. A white knight gets 32 on f5 but -54 on a1.
const EvalTables::Table EvalTables::KNIGHT_T = {
    -68, -43, -33, -32, -32, -33, -43, -68,
    -39, -23,   7,   3,   3,   7, -23, -39,
    -26,   6,   9,  21,  21,   9,   6, -26,
    -20,  14,  32,  21,  21,  32,  14, -20,
    -14,   0,  17,  18,  18,  17,   0, -14,
    -36, -11,  -2,   0,   0,  -2, -11, -36,
    -45, -22,   5,  -1,  -1,   5, -22, -45,
    -54, -32, -35, -25, -25, -35, -32, -54,
};
const EvalTables::Table EvalTables::BISHOP_T = {
    -18,  -7,  -4,  -4,  -4,  -4,  -7, -18,
    -16,  12,  -5,   6,   6,  -5,  12, -16,
     -8,   3,  -2,  10,  10,  -2,   3,  -8,
     -6,   3,   8,  21,  21,   8,   3,  -6,
      1,   0,   4,  11,  11,   4,   0,   1,
     -7,   8,  -2,   8,   8,  -2,   8,  -7,
     -4,   2,  -3, -10, -10,  -3,   2,  -4,
    -20,  -7, -21, -21, -21, -21,  -7, -20,
};
// The second row is White's seventh rank, where every file earns a bonus.
const EvalTables::Table EvalTables::ROOK_T = {
      5,   8,   0,   4,   4,   0,   8,   5,
     11,  15,  14,  14,  14,  14,  15,  11,
      6,  10,   9,  23,  23,   9,  10,   6,
      1,  17,   7,  12,  12,   7,  17,   1,
    -13,   4,  -6,  -3,  -3,  -6,   4, -13,
    -18,   1, -15,  -5,  -5, -15,   1, -18,
    -23, -19, -10, -24, -24, -10, -19, -23,
     -6,  -7,   2,   0,   0,   2,  -7,  -6,
};
const EvalTables::Table EvalTables::QUEEN_T = {
    -15,  -6, -12,  -6,  -6, -12,  -6, -15,
    -13,  -3,   6,   5,   5,   6,  -3, -13,
    -13,   9,  20,  11,  11,  20,   9, -13,
     -5,  -1,   7,  10,  10,   7,  -1,  -5,
    -16,  -1,  -7,   2,   2,  -7,  -1, -21,
     -5,  -7,   3,  -2,  -2,   3, -12,  -5,
     -9,   4,   4,   0,   0,  -1,   4,  -9,
    -25, -15,  -5,   0,   0,  -5, -15, -25,
};
// Favours a sheltered king: for White g1 is worth 44 and e4 -46. The end-game table reverses this,
// with -53 on g1 and 22 on e4.
const EvalTables::Table EvalTables::KING_MG = {
    -30, -40, -39, -50, -50, -39, -40, -30,
    -29, -38, -38, -49, -49, -38, -38, -29,
    -28, -37, -38, -53, -53, -38, -37, -28,
    -31, -37, -43, -57, -57, -43, -37, -31,
    -21, -25, -31, -46, -46, -31, -25, -21,
     -8, -23, -21, -26, -26, -21, -23,  -8,
     31,   6,   5,  -7,  -7,   5,   6,  31,
     17,  44,  -7,  18,  18,  -7,  44,  17,
};
const EvalTables::Table EvalTables::KING_EG = {
    -53, -39, -27, -18, -18, -27, -39, -53,
    -26,  -5,   2,   8,   8,   2,  -5, -26,
    -19,  14,  38,  18,  18,  38,  14, -19,
    -27,  11,  10,  17,  17,  10,  11, -27,
    -32,  -3,   4,  22,  22,   4,  -3, -32,
     -6,  -4,   3,   6,   6,   3,  -4,  -6,
    -32, -23,  -3,  -8,  -8,  -3, -23, -32,
    -47, -53, -24, -24, -24, -24, -53, -47,
};
// clang-format on

std::array<int32_t, 16> EvalTables::mat_mg{};
std::array<int32_t, 16> EvalTables::mat_eg{};
// Unlike material and square values, phase weights are positive copies for both colours, so pieces
// of either side add to the same total.
std::array<int32_t, 16> EvalTables::phase{};
// 16 piece codes times 64 squares, indexed by code * 64 + square. Rows for codes that name no
// piece, including the empty square's 0, stay zero.
std::array<int32_t, 1024> EvalTables::pst_mg{};
std::array<int32_t, 1024> EvalTables::pst_eg{};
bool EvalTables::_built = false;

// Repeated calls return at once. The flag is a plain bool with no lock, so the first call must
// finish before other threads call this or read the arrays.
void EvalTables::ensure() {
    if (_built) return;
    // Middle-game and end-game table per type (index = type).
    const Table* mg_tables[7] = {nullptr, &PAWN_MG, &KNIGHT_T, &BISHOP_T, &ROOK_T, &QUEEN_T, &KING_MG};
    // Index 0 is null because no piece has type 0; the loop below starts at 1 and never
    // dereferences it.
    const Table* eg_tables[7] = {nullptr, &PAWN_EG, &KNIGHT_T, &BISHOP_T, &ROOK_T, &QUEEN_T, &KING_EG};
    for (int color = 0; color < 2; ++color) {
        const int sign = color == 0 ? 1 : -1;
        for (int type = 1; type <= 6; ++type) {
            const int code = color * 8 + type;
            mat_mg[code] = sign * MAT_MG[type];
            mat_eg[code] = sign * MAT_EG[type];
            phase[code] = PHASE[type];
            for (int sq = 0; sq < 64; ++sq) {
                // Tables are stored from a8; White reads its rank mirrored into that
                // order, Black reads the stored order itself (mirrored top to bottom).
                const int entry = color == 0 ? (sq ^ 56) : sq;
                // A white pawn on e4 (28) reads entry 28 ^ 56 = 36, which is 16, and stores it at
                // 1 * 64 + 28 = 92. A black pawn on e5 (36) reads the same entry and stores -16 at
                // 9 * 64 + 36 = 612, so mirrored positions cancel out.
                pst_mg[code * 64 + sq] = sign * (*mg_tables[type])[entry];
                pst_eg[code * 64 + sq] = sign * (*eg_tables[type])[entry];
            }
        }
    }
    // Set last, once each array is filled.
    _built = true;
}

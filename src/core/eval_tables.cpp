#include "core/eval_tables.h"

// clang-format off
const EvalTables::Table EvalTables::PAWN_MG = {
      0,   0,   0,   0,   0,   0,   0,   0,
     50,  50,  50,  50,  50,  50,  50,  50,
     10,  10,  20,  30,  30,  20,  10,  10,
      5,   5,  10,  25,  25,  10,   5,   5,
      0,   0,   0,  20,  20,   0,   0,   0,
      5,  -5, -10,   0,   0, -10,  -5,   5,
      5,  10,  10, -20, -20,  10,  10,   5,
      0,   0,   0,   0,   0,   0,   0,   0,
};
const EvalTables::Table EvalTables::PAWN_EG = {
      0,   0,   0,   0,   0,   0,   0,   0,
     80,  80,  80,  80,  80,  80,  80,  80,
     50,  50,  50,  50,  50,  50,  50,  50,
     30,  30,  30,  30,  30,  30,  30,  30,
     15,  15,  15,  15,  15,  15,  15,  15,
      5,   5,   5,   5,   5,   5,   5,   5,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
};
const EvalTables::Table EvalTables::KNIGHT_T = {
    -50, -40, -30, -30, -30, -30, -40, -50,
    -40, -20,   0,   0,   0,   0, -20, -40,
    -30,   0,  10,  15,  15,  10,   0, -30,
    -30,   5,  15,  20,  20,  15,   5, -30,
    -30,   0,  15,  20,  20,  15,   0, -30,
    -30,   5,  10,  15,  15,  10,   5, -30,
    -40, -20,   0,   5,   5,   0, -20, -40,
    -50, -40, -30, -30, -30, -30, -40, -50,
};
const EvalTables::Table EvalTables::BISHOP_T = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,  10,  10,   5,   0, -10,
    -10,   5,   5,  10,  10,   5,   5, -10,
    -10,   0,  10,  10,  10,  10,   0, -10,
    -10,  10,  10,  10,  10,  10,  10, -10,
    -10,   5,   0,   0,   0,   0,   5, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
};
const EvalTables::Table EvalTables::ROOK_T = {
      0,   0,   0,   0,   0,   0,   0,   0,
      5,  10,  10,  10,  10,  10,  10,   5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
      0,   0,   0,   5,   5,   0,   0,   0,
};
const EvalTables::Table EvalTables::QUEEN_T = {
    -20, -10, -10,  -5,  -5, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
     -5,   0,   5,   5,   5,   5,   0,  -5,
      0,   0,   5,   5,   5,   5,   0,  -5,
    -10,   5,   5,   5,   5,   5,   0, -10,
    -10,   0,   5,   0,   0,   0,   0, -10,
    -20, -10, -10,  -5,  -5, -10, -10, -20,
};
const EvalTables::Table EvalTables::KING_MG = {
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -30, -40, -40, -50, -50, -40, -40, -30,
    -20, -30, -30, -40, -40, -30, -30, -20,
    -10, -20, -20, -20, -20, -20, -20, -10,
     20,  20,   0,   0,   0,   0,  20,  20,
     20,  30,  10,   0,   0,  10,  30,  20,
};
const EvalTables::Table EvalTables::KING_EG = {
    -50, -40, -30, -20, -20, -30, -40, -50,
    -30, -20, -10,   0,   0, -10, -20, -30,
    -30, -10,  20,  30,  30,  20, -10, -30,
    -30, -10,  30,  40,  40,  30, -10, -30,
    -30, -10,  30,  40,  40,  30, -10, -30,
    -30, -10,  20,  30,  30,  20, -10, -30,
    -30, -30,   0,   0,   0,   0, -30, -30,
    -50, -30, -30, -30, -30, -30, -30, -50,
};
// clang-format on

std::array<int32_t, 16> EvalTables::mat_mg{};
std::array<int32_t, 16> EvalTables::mat_eg{};
std::array<int32_t, 16> EvalTables::phase{};
std::array<int32_t, 1024> EvalTables::pst_mg{};
std::array<int32_t, 1024> EvalTables::pst_eg{};
bool EvalTables::_built = false;

void EvalTables::ensure() {
    if (_built) return;
    // Middle-game and end-game table per type (index = type).
    const Table* mg_tables[7] = {nullptr, &PAWN_MG, &KNIGHT_T, &BISHOP_T, &ROOK_T, &QUEEN_T, &KING_MG};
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
                pst_mg[code * 64 + sq] = sign * (*mg_tables[type])[entry];
                pst_eg[code * 64 + sq] = sign * (*eg_tables[type])[entry];
            }
        }
    }
    _built = true;
}

// Pseudo-legal move generation in the documented order, legality by make / test /
// unmake, UCI move text, insufficient material and the repetition key.
#include <cctype>

#include "core/position.h"
#include "core/position_tables.h"

using namespace position_detail;

namespace {

constexpr int32_t CAP = Chess::FLAG_CAPTURE;

// Output sinks for the one generator: a caller's raw array or a vector.
struct ArraySink {
    int32_t* p;
    void push(int32_t m) { *p++ = m; }
};
struct VectorSink {
    std::vector<int32_t>* v;
    void push(int32_t m) { v->push_back(m); }
};

// Queen, rook, bishop, knight.
template <class Sink>
inline void push_promotions(Sink& out, int from, int to, int32_t flags) {
    for (int promo = Chess::QUEEN; promo >= Chess::KNIGHT; --promo)
        out.push(Chess::encode_move(from, to, promo, flags));
}

}  // namespace

// The generator, shared by both gen_moves forms. Pieces are visited from a1 to h8;
// every piece's targets come in the order of the tables (see the header).
template <class Sink>
static void generate(const ChessPosition& p, const std::array<uint64_t, 2>& occ_by_color, Sink& out,
                     bool captures_only) {
    const int us = p.side;
    const int them = us ^ 1;
    const auto& board = p.board;
    const int forward = us == ChessPosition::W ? 8 : -8;
    const int start_rank = us == ChessPosition::W ? 1 : 6;
    const int promo_rank = us == ChessPosition::W ? 7 : 0;

    const uint64_t own_set = occ_by_color[us];
    const uint64_t enemy = occ_by_color[them];
    const uint64_t occ = own_set | enemy;
    // Squares a piece may move to: empty or enemy, or only enemy for captures.
    const uint64_t allowed = captures_only ? enemy : ~own_set;

    // What a pawn may take: an enemy piece, or the pawn passed over the en-passant square.
    const uint64_t pawn_targets = enemy | (p.ep >= 0 ? uint64_t{1} << p.ep : 0);
    // A knight's or king's targets in the order of its table.
    auto step_targets = [&](int from, const ChessPosition::SquareList& list, uint64_t targets) {
        if (!targets) return;
        for (int t : list) {
            const uint64_t bit = uint64_t{1} << t;
            if (targets & bit) out.push(Chess::encode_move(from, t, 0, (enemy & bit) ? CAP : 0));
        }
    };
    // Each ray nearest square first: its empty squares, then the enemy piece that
    // ends it. Directions 0, 2, 4 and 5 run to higher squares, the others to lower.
    // `attacks` is the piece kind's whole attack set, split here by direction.
    auto ray = [&]<int D>(int from, uint64_t attacks) {
        const uint64_t seen = attacks & RAY_BB[D][from];
        if (!captures_only) {
            uint64_t quiet = seen & ~occ;
            if constexpr (D == 0 || D == 2 || D == 4 || D == 5) {
                for (; quiet; quiet &= quiet - 1) out.push(Chess::encode_move(from, lsb(quiet)));
            } else {
                for (; quiet; quiet ^= uint64_t{1} << msb(quiet))
                    out.push(Chess::encode_move(from, msb(quiet)));
            }
        }
        const uint64_t hit = seen & enemy;
        if (hit) out.push(Chess::encode_move(from, lsb(hit), 0, CAP));
    };
    auto rook_rays = [&](int from) {
        if (captures_only && !(ROOK_LINES[from] & enemy)) return;
        const uint64_t attacks = rook_attacks(from, occ);
        ray.template operator()<0>(from, attacks);
        ray.template operator()<1>(from, attacks);
        ray.template operator()<2>(from, attacks);
        ray.template operator()<3>(from, attacks);
    };
    auto bishop_rays = [&](int from) {
        if (captures_only && !(BISHOP_LINES[from] & enemy)) return;
        const uint64_t attacks = bishop_attacks(from, occ);
        ray.template operator()<4>(from, attacks);
        ray.template operator()<5>(from, attacks);
        ray.template operator()<6>(from, attacks);
        ray.template operator()<7>(from, attacks);
    };

    // For captures only, the pieces that can have one (or a pawn that can promote):
    // the rest would add nothing, and the order of those that remain is kept.
    const int base = us << 3;
    uint64_t movers = own_set;
    if (captures_only) {
        const uint64_t pawns = p.piece_set(base | Chess::PAWN);
        // Our pawns that attack a target: a White pawn's targets lie 7 (towards the a
        // file) and 9 squares up, a Black pawn's 9 and 7 down, never across an edge.
        const uint64_t off_h = pawn_targets & ~0x8080808080808080ULL;
        const uint64_t off_a = pawn_targets & ~0x0101010101010101ULL;
        const uint64_t pawn_attackers =
            us == ChessPosition::W ? (off_h >> 7) | (off_a >> 9) : (off_h << 9) | (off_a << 7);
        const uint64_t before_promotion = 0xffULL << (8 * (promo_rank - forward / 8));
        movers = pawns & (pawn_attackers | before_promotion);
        const uint64_t king = p.piece_set(base | Chess::KING);
        if (king && (KING_BB[lsb(king)] & enemy)) movers |= king;
        for (uint64_t b = p.piece_set(base | Chess::KNIGHT); b; b &= b - 1)
            if (KNIGHT_BB[lsb(b)] & enemy) movers |= b & -b;
        const uint64_t queens = p.piece_set(base | Chess::QUEEN);
        for (uint64_t b = p.piece_set(base | Chess::BISHOP) | queens; b; b &= b - 1)
            if (BISHOP_LINES[lsb(b)] & enemy) movers |= b & -b;
        for (uint64_t b = p.piece_set(base | Chess::ROOK) | queens; b; b &= b - 1)
            if (ROOK_LINES[lsb(b)] & enemy) movers |= b & -b;
    }

    // The piece on each square is told by conditional tests on the piece sets (pawns,
    // the most numerous, first), which the processor predicts better than one jump
    // on the type; a queen takes both slider branches, the rook's lines first.
    const uint64_t pawn_set = p.piece_set(base | Chess::PAWN);
    const uint64_t knight_set = p.piece_set(base | Chess::KNIGHT);
    const uint64_t king_set = p.piece_set(base | Chess::KING);
    const uint64_t rook_like = p.piece_set(base | Chess::ROOK) | p.piece_set(base | Chess::QUEEN);
    const uint64_t bishop_like = p.piece_set(base | Chess::BISHOP) | p.piece_set(base | Chess::QUEEN);
    for (uint64_t own = movers; own; own &= own - 1) {
        const int sq = lsb(own);
        const uint64_t bit = own & -own;
        if (pawn_set & bit) {
            const int t = sq + forward;
            const int trank = t >> 3;
            if (board[t] == 0) {
                if (trank == promo_rank) {
                    if (captures_only) {
                        out.push(Chess::encode_move(sq, t, Chess::QUEEN));
                    } else {
                        push_promotions(out, sq, t, 0);
                    }
                } else if (!captures_only) {
                    out.push(Chess::encode_move(sq, t));
                    if ((sq >> 3) == start_rank && board[t + forward] == 0)
                        out.push(Chess::encode_move(sq, t + forward, 0, Chess::FLAG_DOUBLE));
                }
            }
            // Captures towards the a file first: that target is the lower square
            // for either colour.
            for (uint64_t hits = PAWN_ATTACKS[us][sq] & pawn_targets; hits; hits &= hits - 1) {
                const int c = lsb(hits);
                if (!(enemy >> c & 1)) {
                    out.push(Chess::encode_move(sq, c, 0, Chess::FLAG_EP));
                } else if (trank == promo_rank) {
                    push_promotions(out, sq, c, CAP);
                } else {
                    out.push(Chess::encode_move(sq, c, 0, CAP));
                }
            }
            continue;
        }
        if (knight_set & bit) {
            step_targets(sq, ChessPosition::KNIGHT_TO[sq], KNIGHT_BB[sq] & allowed);
            continue;
        }
        if (king_set & bit) {
            step_targets(sq, ChessPosition::KING_TO[sq], KING_BB[sq] & allowed);
            if (captures_only || p.castling == 0) continue;
            // King side before queen side; b1 / b8 need only be empty.
            const int home = us == ChessPosition::W ? 4 : 60;
            if (sq != home || p.is_attacked(home, them)) continue;
            const int rook = Chess::make_piece(us, Chess::ROOK);
            const int ks = us == ChessPosition::W ? Chess::CASTLE_WK : Chess::CASTLE_BK;
            const int qs = us == ChessPosition::W ? Chess::CASTLE_WQ : Chess::CASTLE_BQ;
            if ((p.castling & ks) && board[home + 1] == 0 && board[home + 2] == 0 &&
                board[home + 3] == rook && !p.is_attacked(home + 1, them) && !p.is_attacked(home + 2, them))
                out.push(Chess::encode_move(home, home + 2, 0, Chess::FLAG_CASTLE));
            if ((p.castling & qs) && board[home - 1] == 0 && board[home - 2] == 0 && board[home - 3] == 0 &&
                board[home - 4] == rook && !p.is_attacked(home - 1, them) && !p.is_attacked(home - 2, them))
                out.push(Chess::encode_move(home, home - 2, 0, Chess::FLAG_CASTLE));
            continue;
        }
        if (rook_like & bit) rook_rays(sq);
        if (bishop_like & bit) bishop_rays(sq);
    }
}

void ChessPosition::gen_moves(std::vector<int32_t>& out, bool captures_only) const {
    VectorSink sink{&out};
    generate(*this, _occ, sink, captures_only);
}

int ChessPosition::gen_moves(int32_t* out, bool captures_only) const {
    ArraySink sink{out};
    generate(*this, _occ, sink, captures_only);
    return static_cast<int>(sink.p - out);
}

std::vector<int32_t> ChessPosition::legal_moves() {
    int32_t buf[MAX_MOVES];
    const int n = gen_moves(buf);
    std::vector<int32_t> legal;
    legal.reserve(n);
    for (int i = 0; i < n; ++i) {
        make_move(buf[i]);
        if (!left_in_check()) legal.push_back(buf[i]);
        unmake_move();
    }
    return legal;
}

bool ChessPosition::has_legal_move() {
    int32_t buf[MAX_MOVES];
    const int n = gen_moves(buf);
    for (int i = 0; i < n; ++i) {
        make_move(buf[i]);
        const bool ok = !left_in_check();
        unmake_move();
        if (ok) return true;
    }
    return false;
}

bool ChessPosition::is_legal(int32_t m) {
    if (m == 0) return false;
    for (int32_t legal : legal_moves())
        if (legal == m) return true;
    return false;
}

int32_t ChessPosition::find_move(int from, int to, int promo) {
    for (int32_t m : legal_moves())
        if (Chess::move_from(m) == from && Chess::move_to(m) == to && Chess::move_promo(m) == promo) return m;
    return 0;
}

int32_t ChessPosition::move_from_uci(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return 0;
    const int from = Chess::parse_square(text.substr(0, 2));
    const int to = Chess::parse_square(text.substr(2, 2));
    if (from < 0 || to < 0) return 0;
    int promo = 0;
    if (text.size() == 5) {
        switch (std::tolower(static_cast<unsigned char>(text[4]))) {
            case 'n':
                promo = Chess::KNIGHT;
                break;
            case 'b':
                promo = Chess::BISHOP;
                break;
            case 'r':
                promo = Chess::ROOK;
                break;
            case 'q':
                promo = Chess::QUEEN;
                break;
            default:
                return 0;
        }
    }
    return find_move(from, to, promo);
}

bool ChessPosition::insufficient_material() const {
    using C = Chess;
    if (counts[C::W_PAWN] || counts[C::B_PAWN] || counts[C::W_ROOK] || counts[C::B_ROOK] ||
        counts[C::W_QUEEN] || counts[C::B_QUEEN])
        return false;
    const int knights = counts[C::W_KNIGHT] + counts[C::B_KNIGHT];
    const int bishops = counts[C::W_BISHOP] + counts[C::B_BISHOP];
    if (knights + bishops <= 1) return true;
    if (knights > 0) return false;
    // Only bishops, at least two: dead when all stand on one square colour.
    constexpr uint64_t LIGHT = 0x55AA55AA55AA55AAULL;  // rank + file odd
    const uint64_t all = _bb[C::W_BISHOP] | _bb[C::B_BISHOP];
    return (all & LIGHT) == 0 || (all & ~LIGHT) == 0;
}

int64_t ChessPosition::repetition_key() {
    if (ep < 0 || !_ep_capturable()) return hash;
    for (int32_t m : legal_moves())
        if (m & Chess::FLAG_EP) return hash;
    return hash ^ Z_EP[ep & 7];
}

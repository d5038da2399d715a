// Position state, tables and keys, FEN, making and unmaking moves, attacks.
#include "core/position.h"

#include <cassert>

#include "common/rng.h"
#include "core/eval_tables.h"
#include "core/position_tables.h"

using namespace position_detail;

// ---- Program-wide tables ----

std::array<ChessPosition::SquareList, 64> ChessPosition::KNIGHT_TO{};
std::array<ChessPosition::SquareList, 64> ChessPosition::KING_TO{};
std::array<ChessPosition::SquareList, 512> ChessPosition::RAYS{};
// Indexed by code * 64 + square. A code is side * 8 + piece type, so 16 codes by 64 squares give
// the 1024 entries; PSQ uses the same index.
std::array<int64_t, 1024> ChessPosition::Z_PIECE{};
std::array<int64_t, 16> ChessPosition::Z_CASTLE{};
std::array<int64_t, 8> ChessPosition::Z_EP{};
int64_t ChessPosition::Z_SIDE = 0;
// The castling rights that survive a move touching the square. make_move ANDs the entries of both
// the from and the to square into `castling`.
std::array<int32_t, 64> ChessPosition::CASTLE_MASK{};

namespace position_detail {
std::array<PieceSquare, 1024> PSQ{};
std::array<PieceValue, 16> VALUE{};
// PAWN_ATTACKS[side][sq] holds the squares a pawn of `side` on sq attacks. It is also read
// backwards: the pawns of one side that attack sq stand on the squares a pawn of the other side
// would attack from sq.
std::array<std::array<uint64_t, 64>, 2> PAWN_ATTACKS{};
std::array<uint64_t, 64> KNIGHT_BB{};
std::array<uint64_t, 64> KING_BB{};
std::array<std::array<uint64_t, 64>, 8> RAY_BB{};
// The squares strictly between two squares on a common line. The entry is 0 both for neighbours
// and for squares that share no line, so callers test ROOK_LINES or BISHOP_LINES first and only
// then read 0 as "nothing in the way".
std::array<std::array<uint64_t, 64>, 64> BETWEEN{};
std::array<uint64_t, 64> ROOK_LINES{};
std::array<uint64_t, 64> BISHOP_LINES{};
std::array<uint64_t, 64> ROOK_MASK{};
std::array<uint64_t, 64> BISHOP_MASK{};
std::array<SliderMagic, 64> ROOK_MAGIC{};
std::array<SliderMagic, 64> BISHOP_MAGIC{};
}  // namespace position_detail

namespace {

// Set at the end of init_tables. The tables are filled with `count++` and `|=`, so a second run
// would append to square lists that are already full.
bool tables_built = false;

bool on_board(int f, int r) {
    return f >= 0 && f < 8 && r >= 0 && r < 8;
}

// The two halves are drawn in separate statements because the order of calls inside one expression
// is not fixed, and the keys depend on that order.
int64_t draw_key(Rng& rng) {
    const uint64_t hi = rng.next_u32();
    const uint64_t lo = rng.next_u32();
    return static_cast<int64_t>((hi << 32) ^ lo);
}

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// The slider lookup's attack sets, every square's section one after the other: 2^bits
// entries for a mask of `bits` squares (102400 for the rook, 5248 for the bishop).
std::array<uint64_t, 102400 + 5248> slider_attacks{};

// Fills the lookup of one slider kind from `next` on and returns the end of its section:
// every blocker pattern of each square's mask goes through the reference walk.
uint64_t* fill_slider(std::array<SliderMagic, 64>& magic, const std::array<uint64_t, 64>& masks,
                      const std::array<uint64_t, 64>& magics, uint64_t (*walk)(int, uint64_t),
                      uint64_t* next) {
    for (int sq = 0; sq < 64; ++sq) {
        const uint64_t mask = masks[sq];
        const int bits = __builtin_popcountll(mask);
        SliderMagic& m = magic[sq];
        // The shift leaves the top `bits` bits of the product as the index. A rook on a1 has 12
        // mask squares, so its shift is 52 and its section has 4096 entries.
        m = {next, mask, magics[sq], 64 - bits};
        uint64_t blockers = 0;
        do {
            // Patterns that land on the same slot overwrite each other without a test, so a magic
            // may only bring together patterns with the same attack set.
            next[(blockers * m.magic) >> m.shift] = walk(sq, blockers);
            // Steps to the next subset of the mask: the subtraction carries through the bits
            // outside it. For mask 101 the patterns run 000, 001, 100, 101 and then 000 again,
            // which ends the loop. The empty pattern comes first, hence do-while.
            blockers = (blockers - mask) & mask;
        } while (blockers);
        next += size_t{1} << bits;
    }
    return next;
}

}  // namespace

void ChessPosition::init_tables() {
    if (tables_built) return;
    // Has to come first: PSQ and VALUE below are copied out of the EvalTables arrays.
    EvalTables::ensure();

    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq & 7;
        const int r = sq >> 3;
        SquareList& kn = KNIGHT_TO[sq];
        for (const auto& st : KNIGHT_STEPS) {
            // File and rank are tested apart because the square number alone would wrap round the
            // edge: from h1 (7) the step {1, 2} gives 24, which is a4.
            if (!on_board(f + st[0], r + st[1])) continue;
            const int t = (r + st[1]) * 8 + f + st[0];
            kn.squares[kn.count++] = static_cast<int8_t>(t);
            KNIGHT_BB[sq] |= 1ULL << t;
        }
        SquareList& kg = KING_TO[sq];
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || !on_board(f + df, r + dr)) continue;
                const int t = (r + dr) * 8 + f + df;
                kg.squares[kg.count++] = static_cast<int8_t>(t);
                KING_BB[sq] |= 1ULL << t;
            }
        }
        for (int d = 0; d < 8; ++d) {
            SquareList& ray = RAYS[d * 64 + sq];
            for (int k = 1;; ++k) {
                const int tf = f + DIR_DF[d] * k;
                const int tr = r + DIR_DR[d] * k;
                if (!on_board(tf, tr)) break;
                const int t = tr * 8 + tf;
                ray.squares[ray.count++] = static_cast<int8_t>(t);
                RAY_BB[d][sq] |= 1ULL << t;
            }
            (d < 4 ? ROOK_LINES : BISHOP_LINES)[sq] |= RAY_BB[d][sq];
            // A blocker on the last square of a ray hides nothing behind it, so that square stays
            // out of the mask and the lookup is smaller. The test also keeps an empty ray from
            // indexing squares[-1].
            if (ray.count > 1)
                (d < 4 ? ROOK_MASK : BISHOP_MASK)[sq] |=
                    RAY_BB[d][sq] & ~(1ULL << ray.squares[ray.count - 1]);
            // Each entry is written before its own square is added, so both ends stay out. From a1
            // going right, b1 gets 0, c1 gets {b1} and d1 gets {b1, c1}.
            uint64_t between = 0;
            for (int t : ray) {
                BETWEEN[sq][t] = between;
                between |= 1ULL << t;
            }
        }
        // Pawns never stand on the first or last rank, but those entries are needed for the
        // backward reading: a black pawn attacking a white king on e1 is found through
        // PAWN_ATTACKS[W][e1].
        for (int df : {-1, 1}) {
            if (on_board(f + df, r + 1)) PAWN_ATTACKS[W][sq] |= 1ULL << ((r + 1) * 8 + f + df);
            if (on_board(f + df, r - 1)) PAWN_ATTACKS[B][sq] |= 1ULL << ((r - 1) * 8 + f + df);
        }
        CASTLE_MASK[sq] = 15;
    }
    uint64_t* const rook_end =
        fill_slider(ROOK_MAGIC, ROOK_MASK, ROOK_MAGICS, rook_ray_walk, slider_attacks.data());
    uint64_t* const end = fill_slider(BISHOP_MAGIC, BISHOP_MASK, BISHOP_MAGICS, bishop_ray_walk, rook_end);
    // Both kinds share one array, so the bishop section has to end exactly at its last entry. A
    // mask with a wrong number of squares would shift every section after it.
    assert(end == slider_attacks.data() + slider_attacks.size());
    (void)end;
    // The corners drop one right each, the king squares both of their side: 13 is 1101 in binary
    // and clears the bit worth 2 when a move leaves or reaches a1, and 12 clears the bits worth 1
    // and 2 for e1.
    CASTLE_MASK[0] = 13;
    CASTLE_MASK[7] = 14;
    CASTLE_MASK[4] = 12;
    CASTLE_MASK[56] = 7;
    CASTLE_MASK[63] = 11;
    CASTLE_MASK[60] = 3;

    // Keys: a fixed seed and a fixed drawing order, so every run has the same keys.
    Rng rng(25482251861ULL);
    for (auto& k : Z_PIECE) k = draw_key(rng);
    // No rights add nothing to the hash. The loop starts at 1, so no key is drawn for this entry.
    Z_CASTLE[0] = 0;
    for (int i = 1; i < 16; ++i) Z_CASTLE[i] = draw_key(rng);
    for (auto& k : Z_EP) k = draw_key(rng);
    Z_SIDE = draw_key(rng);

    for (int code = 0; code < 16; ++code) {
        VALUE[code] = {EvalTables::mat_mg[code], EvalTables::mat_eg[code], EvalTables::phase[code],
                       (code & 7) == Chess::PAWN ? 1 : 0};
        for (int sq = 0; sq < 64; ++sq) {
            const int i = code * 64 + sq;
            // These are copies: EvalTables values changed after this point would not reach the
            // running sums, while is_consistent reads EvalTables directly and would see the
            // difference.
            PSQ[i] = {Z_PIECE[i], EvalTables::pst_mg[i], EvalTables::pst_eg[i]};
        }
    }
    tables_built = true;
}

// ---- Construction ----

ChessPosition::ChessPosition() {
    init_tables();
    // Sized rather than reserved, because _push_undo writes to entries by index and only grows the
    // stack when _sp reaches _capacity.
    _stack.resize(static_cast<size_t>(_capacity));
}

std::optional<ChessPosition> ChessPosition::from_fen(std::string_view fen) {
    ChessPosition p;
    if (!p.set_fen(fen)) return std::nullopt;
    return p;
}

ChessPosition ChessPosition::start() {
    return *from_fen(Chess::START_FEN);
}

// The copy is rebuilt from the FEN text, so it has the same position but an empty undo stack:
// moves made before the copy cannot be unmade on it, and last_move() gives 0.
ChessPosition ChessPosition::copy() const {
    ChessPosition p;
    const bool ok = p.set_fen(to_fen());
    assert(ok);
    (void)ok;
    return p;
}

void ChessPosition::_clear() {
    board.fill(0);
    counts.fill(0);
    side = W;
    castling = 0;
    ep = -1;
    halfmove = 0;
    fullmove = 1;
    hash = 0;
    pawn_hash = 0;
    psq_mg = psq_eg = mat_mg = mat_eg = phase = 0;
    _sp = 0;
    // -1 stands for "no king". is_attacked answers false for it, and move_gives_check and
    // check_squares test for it before they index a table.
    king_sq = {-1, -1};
    _bb.fill(0);
    _occ.fill(0);
}

// ---- Placing and removing pieces: the only way the board changes ----

template <bool Keys>
inline void ChessPosition::_place(int sq, int code) {
    // The square must be empty, since nothing here takes an old piece out of the sums. With Keys
    // false the hashes and square terms are left alone for unmake_move to restore from the undo
    // entry; material, phase, counts and bitboards are always updated because the entry does not
    // hold them.
    board[sq] = code;
    const PieceSquare& e = PSQ[code * 64 + sq];
    const PieceValue& v = VALUE[code];
    if constexpr (Keys) {
        hash ^= e.z;
        psq_mg += e.mg;
        psq_eg += e.eg;
    }
    mat_mg += v.mat_mg;
    mat_eg += v.mat_eg;
    phase += v.phase;
    counts[code] += 1;
    if (Keys && v.is_pawn) pawn_hash ^= e.z;
    const uint64_t bit = 1ULL << sq;
    _bb[code] |= bit;
    _occ[code >> 3] |= bit;
}

template <bool Keys>
inline int ChessPosition::_remove(int sq) {
    // The square must hold a piece: on an empty one, counts[0] would drop to -1. The code is
    // returned so that make_move can store it as the captured piece.
    const int code = board[sq];
    board[sq] = 0;
    const PieceSquare& e = PSQ[code * 64 + sq];
    const PieceValue& v = VALUE[code];
    if constexpr (Keys) {
        hash ^= e.z;
        psq_mg -= e.mg;
        psq_eg -= e.eg;
    }
    mat_mg -= v.mat_mg;
    mat_eg -= v.mat_eg;
    phase -= v.phase;
    counts[code] -= 1;
    if (Keys && v.is_pawn) pawn_hash ^= e.z;
    const uint64_t bit = 1ULL << sq;
    _bb[code] &= ~bit;
    _occ[code >> 3] &= ~bit;
    return code;
}

// A removal from `from` and a placement of the same piece on the empty `to`, with
// the unchanged material terms left alone.
template <bool Keys>
inline void ChessPosition::_move_piece(int from, int to) {
    const int code = board[from];
    board[from] = 0;
    board[to] = code;
    if constexpr (Keys) {
        const PieceSquare& a = PSQ[code * 64 + from];
        const PieceSquare& b = PSQ[code * 64 + to];
        psq_mg += b.mg - a.mg;
        psq_eg += b.eg - a.eg;
        const int64_t dz = a.z ^ b.z;
        hash ^= dz;
        if (VALUE[code].is_pawn) pawn_hash ^= dz;
    }
    // One XOR clears `from` and sets `to`, which works only while `to` is empty. make_move
    // therefore removes a captured piece first, and unmake_move puts it back last.
    const uint64_t bits = (1ULL << from) | (1ULL << to);
    _bb[code] ^= bits;
    _occ[code >> 3] ^= bits;
}

// With `side` to move and `ep` set: a pawn of `side` stands beside the pawn that has
// just advanced (pins and checks ignored).
bool ChessPosition::_ep_capturable() const {
    // Reads the pawn table backwards from the passed square. After e2-e4, ep is e3 (20) and Black
    // is to move; a white pawn on e3 would attack d4 and f4, exactly where a black pawn must stand
    // to capture there.
    return (PAWN_ATTACKS[side ^ 1][ep] & _bb[side * 8 + Chess::PAWN]) != 0;
}

// ---- FEN ----

namespace {

bool is_fen_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Leading optional sign and decimal digits; 0 when there are none. Saturates far
// beyond any real clock so that later increments cannot overflow.
int read_number(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Clamped at every digit, so even a very long run of digits cannot overflow the 64-bit
        // value.
        if (v > 1000000000) v = 1000000000;
    }
    return static_cast<int>(negative ? -v : v);
}

int piece_from_letter(char c) {
    switch (c) {
        case 'P':
            return Chess::W_PAWN;
        case 'N':
            return Chess::W_KNIGHT;
        case 'B':
            return Chess::W_BISHOP;
        case 'R':
            return Chess::W_ROOK;
        case 'Q':
            return Chess::W_QUEEN;
        case 'K':
            return Chess::W_KING;
        case 'p':
            return Chess::B_PAWN;
        case 'n':
            return Chess::B_KNIGHT;
        case 'b':
            return Chess::B_BISHOP;
        case 'r':
            return Chess::B_ROOK;
        case 'q':
            return Chess::B_QUEEN;
        case 'k':
            return Chess::B_KING;
        default:
            return 0;
    }
}

}  // namespace

bool ChessPosition::set_fen(std::string_view fen) {
    // _place only adds to the sums, so they must start from zero. A text that fails leaves the
    // object cleared; the position it held before is lost.
    _clear();
    auto fail = [this] {
        _clear();
        return false;
    };

    // Fields: trimmed text split at blanks, empty pieces dropped.
    while (!fen.empty() && is_fen_space(fen.front())) fen.remove_prefix(1);
    while (!fen.empty() && is_fen_space(fen.back())) fen.remove_suffix(1);
    std::string_view fields[6];
    int nfields = 0;
    size_t i = 0;
    while (i < fen.size() && nfields < 6) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        size_t j = i;
        while (j < fen.size() && fen[j] != ' ') ++j;
        if (j > i) fields[nfields++] = fen.substr(i, j - i);
        i = j;
    }
    // The clocks may be missing and then keep the 0 and 1 set by _clear. Text after the sixth
    // field is never looked at.
    if (nfields < 4) return fail();

    // 1. Piece placement, rank 8 first.
    int rank = 7;
    int file = 0;
    int white_kings = 0;
    int black_kings = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            // A rank must be filled exactly before the slash: "4P3" counts 4, 5, 8. The test for
            // rank 0 refuses a ninth rank before `rank` could turn negative and spoil the square
            // index.
            if (file != 8 || rank == 0) return fail();
            --rank;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return fail();
            continue;
        }
        const int code = piece_from_letter(c);
        if (code == 0 || file >= 8) return fail();
        const int type = Chess::piece_type(code);
        if (type == Chess::PAWN && (rank == 0 || rank == 7)) return fail();
        const int sq = rank * 8 + file;
        _place(sq, code);
        if (type == Chess::KING) {
            king_sq[Chess::piece_color(code)] = sq;
            (code == Chess::W_KING ? white_kings : black_kings) += 1;
        }
        ++file;
    }
    if (rank != 0 || file != 8) return fail();
    if (white_kings != 1 || black_kings != 1) return fail();

    // 2. Side to move.
    if (fields[1] == "w") {
        side = W;
    } else if (fields[1] == "b") {
        side = B;
    } else {
        return fail();
    }

    // 3. Castling rights, then those the board contradicts are dropped.
    if (fields[2] != "-") {
        for (char c : fields[2]) {
            switch (c) {
                case 'K':
                    castling |= Chess::CASTLE_WK;
                    break;
                case 'Q':
                    castling |= Chess::CASTLE_WQ;
                    break;
                case 'k':
                    castling |= Chess::CASTLE_BK;
                    break;
                case 'q':
                    castling |= Chess::CASTLE_BQ;
                    break;
                default:
                    return fail();
            }
        }
    }
    // A right stays only while king and rook stand on their home squares: "KQkq" without a white
    // rook on h1 becomes "Qkq". This comes before the castling key is chosen, so the hash matches
    // the rights that were kept.
    if (board[4] != Chess::W_KING) castling &= ~(Chess::CASTLE_WK | Chess::CASTLE_WQ);
    if (board[60] != Chess::B_KING) castling &= ~(Chess::CASTLE_BK | Chess::CASTLE_BQ);
    if (board[7] != Chess::W_ROOK) castling &= ~Chess::CASTLE_WK;
    if (board[0] != Chess::W_ROOK) castling &= ~Chess::CASTLE_WQ;
    if (board[63] != Chess::B_ROOK) castling &= ~Chess::CASTLE_BK;
    if (board[56] != Chess::B_ROOK) castling &= ~Chess::CASTLE_BQ;

    // 4. En-passant square: kept only where a pawn has just passed over it.
    if (fields[3] != "-") {
        const int sq = Chess::parse_square(fields[3]);
        if (sq < 0) return fail();
        const int need_rank = side == W ? 5 : 2;
        const int pawn_sq = side == W ? sq - 8 : sq + 8;
        const int pawn = side == W ? Chess::B_PAWN : Chess::W_PAWN;
        // With White to move, e6 (44) needs an empty e6 and a black pawn on e5 (36). A valid
        // square that does not fit is dropped without failing the FEN. The rank is tested first,
        // which keeps pawn_sq on the board.
        if (Chess::rank_of(sq) == need_rank && board[sq] == 0 && board[pawn_sq] == pawn) ep = sq;
    }

    // 5. Clocks.
    if (nfields >= 5) {
        halfmove = read_number(fields[4]);
        if (halfmove < 0) halfmove = 0;
    }
    if (nfields >= 6) {
        fullmove = read_number(fields[5]);
        if (fullmove < 1) fullmove = 1;
    }

    // 6. The rest of the hash.
    hash ^= Z_CASTLE[castling];
    if (side == B) hash ^= Z_SIDE;
    // The file counts only when a pawn can take, so positions that differ in an en-passant square
    // of no use share a hash. make_move, _push_undo and is_consistent apply the same condition and
    // must change together with this one.
    if (ep >= 0 && _ep_capturable()) hash ^= Z_EP[ep & 7];

    // 7. The side that has just moved cannot be in check.
    if (left_in_check()) return fail();
    return true;
}

std::string ChessPosition::to_fen() const {
    std::string s;
    s.reserve(90);
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const int code = board[r * 8 + f];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            s += Chess::piece_char(code);
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (r > 0) s += '/';
    }
    s += side == W ? " w " : " b ";
    if (castling == 0) s += '-';
    if (castling & Chess::CASTLE_WK) s += 'K';
    if (castling & Chess::CASTLE_WQ) s += 'Q';
    if (castling & Chess::CASTLE_BK) s += 'k';
    if (castling & Chess::CASTLE_BQ) s += 'q';
    s += ' ';
    // Written whenever ep is set, even if no pawn can capture there, so two positions with equal
    // hashes can still give different FEN texts.
    s += ep >= 0 ? Chess::square_name(ep) : "-";
    s += ' ';
    s += std::to_string(halfmove);
    s += ' ';
    s += std::to_string(fullmove);
    return s;
}

// ---- Making and unmaking moves ----

// Pushes an entry with the state from before move m (growing the stack when full)
// and takes the en-passant key out of the hash; the caller fills in the capture.
inline ChessPosition::Undo& ChessPosition::_push_undo(int32_t m) {
    if (_sp == _capacity) {
        _capacity *= 2;
        // Growing can move the entries, so a reference returned from here is good only until the
        // next push.
        _stack.resize(static_cast<size_t>(_capacity));
    }
    Undo& u = _stack[_sp++];
    u.move = m;
    u.castling = castling;
    u.ep = ep;
    u.halfmove = halfmove;
    u.hash = hash;
    u.pawn_hash = pawn_hash;
    u.psq_mg = psq_mg;
    u.psq_eg = psq_eg;
    // The old hash is already saved above. This must run before the board or `side` changes,
    // because _ep_capturable reads both and has to give the answer it gave when the key went in.
    if (ep >= 0 && _ep_capturable()) hash ^= Z_EP[ep & 7];
    return u;
}

// A move packs the from square in bits 0-5, the to square in bits 6-11 and the promotion type in
// bits 12-14, with flags beside them: e2-e4 is 12 + 28 * 64 = 1804 plus FLAG_DOUBLE. Legality is
// not tested here; the mover's king may be left in check.
void ChessPosition::make_move(int32_t m) {
    const int us = side;
    const int from = m & 63;
    const int to = (m >> 6) & 63;
    Undo& u = _push_undo(m);

    int captured = 0;
    if (m & Chess::FLAG_EP) {
        captured = _remove(Chess::en_passant_victim(to, us));
    } else if (board[to] != 0) {
        captured = _remove(to);
    }
    u.captured = captured;

    // Read before the piece leaves `from`. On a promotion it still names the pawn, which the
    // halfmove reset below depends on.
    const int moving = board[from];
    const int promo = (m >> 12) & 7;
    if (promo) {
        _remove(from);
        _place(to, (us << 3) | promo);
    } else {
        _move_piece(from, to);
    }

    if ((moving & 7) == Chess::KING) {
        king_sq[us] = to;
        if (m & Chess::FLAG_CASTLE) {
            const auto rook = Chess::castling_rook(to);
            if (rook.from >= 0) _move_piece(rook.from, rook.to);
        }
    }

    if (castling) {
        // Both squares count, as a capture on a rook's home square ends that right too. With all
        // rights left, a rook taking from a1 to a8 gives 15 & 13 & 7 = 5: one right gone on each
        // side.
        const int rights = castling & CASTLE_MASK[from] & CASTLE_MASK[to];
        if (rights != castling) {
            hash ^= Z_CASTLE[castling] ^ Z_CASTLE[rights];
            castling = rights;
        }
    }

    if ((moving & 7) == Chess::PAWN || captured) {
        halfmove = 0;
    } else {
        ++halfmove;
    }
    if (us == B) ++fullmove;

    side = us ^ 1;
    hash ^= Z_SIDE;

    if (m & Chess::FLAG_DOUBLE) {
        // The square passed over is the midpoint: (12 + 28) >> 1 = 20, e3. The key test that
        // follows needs `side` already switched, since it looks for pawns of the side now to move.
        ep = (from + to) >> 1;
        if (_ep_capturable()) hash ^= Z_EP[ep & 7];
    } else {
        ep = -1;
    }
}

void ChessPosition::unmake_move() {
    // Moves come off in reverse order, and there must be one to take back: the index is not
    // tested. The entry stays readable after the pop because nothing is pushed before the end.
    const Undo& u = _stack[--_sp];
    const int m = u.move;
    const int us = side ^ 1;
    side = us;
    if (us == B) --fullmove;
    const int from = m & 63;
    const int to = (m >> 6) & 63;

    if ((m >> 12) & 7) {
        _remove<false>(to);
        _place<false>(from, (us << 3) | Chess::PAWN);
    } else {
        // The mover leaves `to` before the captured piece is placed there, as _place needs an
        // empty square.
        _move_piece<false>(to, from);
        if ((board[from] & 7) == Chess::KING) {
            king_sq[us] = from;
            if (m & Chess::FLAG_CASTLE) {
                const auto rook = Chess::castling_rook(to);
                if (rook.from >= 0) _move_piece<false>(rook.to, rook.from);
            }
        }
    }
    if (u.captured) {
        if (m & Chess::FLAG_EP) {
            _place<false>(Chess::en_passant_victim(to, us), u.captured);
        } else {
            _place<false>(to, u.captured);
        }
    }
    castling = u.castling;
    ep = u.ep;
    halfmove = u.halfmove;
    // Put back from the entry rather than worked out again, which is why the piece steps above run
    // with Keys false.
    hash = u.hash;
    pawn_hash = u.pawn_hash;
    psq_mg = u.psq_mg;
    psq_eg = u.psq_eg;
    // Placed after the last restored field, as the check compares them all. With asserts on, every
    // unmake scans the whole board.
    assert(is_consistent());
}

// Passes the turn. The stored move is 0, so last_move() cannot tell a null move from an empty
// stack. fullmove stays as it is even when Black passes, and unmake_null relies on that;
// unmake_move would count it down.
void ChessPosition::make_null() {
    Undo& u = _push_undo(0);
    u.captured = 0;
    ep = -1;
    ++halfmove;
    side ^= 1;
    hash ^= Z_SIDE;
}

void ChessPosition::unmake_null() {
    const Undo& u = _stack[--_sp];
    side ^= 1;
    ep = u.ep;
    halfmove = u.halfmove;
    hash = u.hash;
    assert(is_consistent());
}

int32_t ChessPosition::last_move() const {
    return _sp > 0 ? _stack[_sp - 1].move : 0;
}

int32_t ChessPosition::last_captured() const {
    return _sp > 0 ? _stack[_sp - 1].captured : 0;
}

// ---- Attacks ----

bool ChessPosition::is_attacked(int sq, int by) const {
    if (sq < 0 || sq > 63) return false;
    const int base = by << 3;
    if (PAWN_ATTACKS[by ^ 1][sq] & _bb[base | Chess::PAWN]) return true;
    if (KNIGHT_BB[sq] & _bb[base | Chess::KNIGHT]) return true;
    if (KING_BB[sq] & _bb[base | Chess::KING]) return true;
    // Sliders: a rook, bishop or queen on one of its lines with nothing between.
    const uint64_t occ = _occ[0] | _occ[1];
    const uint64_t queens = _bb[base | Chess::QUEEN];
    const uint64_t rq = _bb[base | Chess::ROOK] | queens;
    const uint64_t bq = _bb[base | Chess::BISHOP] | queens;
    // Visits each slider on a line to sq by clearing the lowest set bit. A slider next to sq has
    // an empty BETWEEN entry and attacks whatever else is on the board.
    for (uint64_t c = (rq & ROOK_LINES[sq]) | (bq & BISHOP_LINES[sq]); c; c &= c - 1)
        if (!(BETWEEN[sq][lsb(c)] & occ)) return true;
    return false;
}

bool ChessPosition::move_gives_check(int32_t m) const {
    const int from = Chess::move_from(m), to = Chess::move_to(m);
    const int piece = board[from];
    const int us = Chess::piece_color(piece), type = Chess::piece_type(piece);
    const int king = king_sq[us ^ 1];
    if (king < 0) return false;
    const uint64_t king_bit = uint64_t{1} << king;
    if (type == Chess::KNIGHT && (KNIGHT_BB[to] & king_bit)) return true;
    if (type == Chess::PAWN && (PAWN_ATTACKS[us][to] & king_bit)) return true;
    // Lines with the board as it is after the move: the mover's own line to the king
    // (a direct check), or a line of one of our sliders through the square it leaves.
    const uint64_t from_bit = uint64_t{1} << from, to_bit = uint64_t{1} << to;
    const uint64_t occ = ((_occ[0] | _occ[1]) & ~from_bit) | to_bit;
    const bool rook_like = type == Chess::ROOK || type == Chess::QUEEN;
    const bool bishop_like = type == Chess::BISHOP || type == Chess::QUEEN;
    if (((rook_like && (ROOK_LINES[king] & to_bit)) || (bishop_like && (BISHOP_LINES[king] & to_bit))) &&
        !(BETWEEN[king][to] & occ))
        return true;
    // Only a piece that stood on a line to the king can uncover a check by leaving, so other moves
    // end here without a look at the sliders.
    if (!((ROOK_LINES[king] | BISHOP_LINES[king]) & from_bit)) return false;
    const int base = us << 3;
    const uint64_t queens = _bb[base | Chess::QUEEN];
    const uint64_t sliders = (((_bb[base | Chess::ROOK] | queens) & ROOK_LINES[king]) |
                              ((_bb[base | Chess::BISHOP] | queens) & BISHOP_LINES[king])) &
                             ~from_bit;
    for (uint64_t c = sliders; c; c &= c - 1) {
        const uint64_t between = BETWEEN[king][lsb(c)];
        // The line must run through `from` and be clear afterwards. With a king on e8 and our rook
        // on e1, a knight leaving e4 opens the file, but a pawn going e4-e5 stays on it: its new
        // square is in `occ` and still blocks.
        if ((between & from_bit) && !(between & occ)) return true;
    }
    return false;
}

ChessPosition::CheckSquares ChessPosition::check_squares() const {
    CheckSquares cs{};
    const int king = king_sq[side ^ 1];
    if (king < 0) return cs;
    const uint64_t occ = _occ[0] | _occ[1];
    const uint64_t rook = rook_attacks(king, occ), bishop = bishop_attacks(king, occ);
    // The table is read backwards from the enemy king: a piece of the given type gives check from
    // exactly the squares found here. The king's entry stays 0 because a king never gives check.
    cs.by_type[Chess::PAWN] = PAWN_ATTACKS[side ^ 1][king];
    cs.by_type[Chess::KNIGHT] = KNIGHT_BB[king];
    cs.by_type[Chess::BISHOP] = bishop;
    cs.by_type[Chess::ROOK] = rook;
    cs.by_type[Chess::QUEEN] = rook | bishop;
    cs.lines = ROOK_LINES[king] | BISHOP_LINES[king];
    return cs;
}

uint64_t ChessPosition::attackers_within(int sq, int by, uint64_t occupied) const {
    if (sq < 0 || sq > 63) return 0;
    const int base = by << 3;
    const uint64_t queens = _bb[base | Chess::QUEEN];
    uint64_t set = (PAWN_ATTACKS[by ^ 1][sq] & _bb[base | Chess::PAWN]) |
                   (KNIGHT_BB[sq] & _bb[base | Chess::KNIGHT]) | (KING_BB[sq] & _bb[base | Chess::KING]);
    // The lines are followed only when a slider of the kind stands on one of them.
    const uint64_t rq = (_bb[base | Chess::ROOK] | queens) & occupied & ROOK_LINES[sq];
    const uint64_t bq = (_bb[base | Chess::BISHOP] | queens) & occupied & BISHOP_LINES[sq];
    if (rq) set |= rook_attacks(sq, occupied) & rq;
    if (bq) set |= bishop_attacks(sq, occupied) & bq;
    // `occupied` may leave out pieces still on the board. Those no longer attack, which this mask
    // ensures for pawns, knights and kings too, and sliders behind them now reach sq.
    return set & occupied;
}

std::vector<int> ChessPosition::attackers(int sq, int by) const {
    std::vector<int> out;
    if (sq < 0 || sq > 63) return out;
    const int base = by << 3;
    const uint64_t occ = _occ[0] | _occ[1];
    const uint64_t queens = _bb[base | Chess::QUEEN];
    uint64_t set = (PAWN_ATTACKS[by ^ 1][sq] & _bb[base | Chess::PAWN]) |
                   (KNIGHT_BB[sq] & _bb[base | Chess::KNIGHT]) | (KING_BB[sq] & _bb[base | Chess::KING]) |
                   (rook_attacks(sq, occ) & (_bb[base | Chess::ROOK] | queens)) |
                   (bishop_attacks(sq, occ) & (_bb[base | Chess::BISHOP] | queens));
    // Taking the lowest bit first lists the squares in ascending order.
    for (; set; set &= set - 1) out.push_back(lsb(set));
    return out;
}

// ---- Debugging ----

bool ChessPosition::is_consistent() const {
    int64_t h = 0;
    int64_t ph = 0;
    std::array<int32_t, 16> c{};
    int32_t pmg = 0, peg = 0, mmg = 0, meg = 0, phs = 0;
    std::array<uint64_t, 16> bb{};
    std::array<uint64_t, 2> occ{};
    for (int sq = 0; sq < 64; ++sq) {
        const int code = board[sq];
        if (code == 0) continue;
        // Refuses a bad code before it is used as an index below. Piece types run from 1 to 6, so
        // 0 and 7 in the low three bits are never valid.
        if (code < 0 || code > 15 || (code & 7) == 0 || (code & 7) == 7) return false;
        const int i = code * 64 + sq;
        h ^= Z_PIECE[i];
        if ((code & 7) == Chess::PAWN) ph ^= Z_PIECE[i];
        pmg += EvalTables::pst_mg[i];
        peg += EvalTables::pst_eg[i];
        mmg += EvalTables::mat_mg[code];
        meg += EvalTables::mat_eg[code];
        phs += EvalTables::phase[code];
        c[code] += 1;
        bb[code] |= 1ULL << sq;
        occ[code >> 3] |= 1ULL << sq;
        // Compares only kings that are on the board, so a missing king is not reported here.
        if ((code & 7) == Chess::KING && king_sq[code >> 3] != sq) return false;
    }
    h ^= Z_CASTLE[castling & 15];
    if (side == B) h ^= Z_SIDE;
    if (ep >= 0 && _ep_capturable()) h ^= Z_EP[ep & 7];
    return h == hash && ph == pawn_hash && c == counts && pmg == psq_mg && peg == psq_eg && mmg == mat_mg &&
           meg == mat_eg && phs == phase && bb == _bb && occ == _occ;
}

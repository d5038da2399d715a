// One chess position with everything the rules and the search need to walk through
// positions fast: board, side, rights, clocks, Zobrist keys, piece counts and the
// running evaluation sums, made and unmade in place on an undo stack.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chess.h"

// Representation. `board` (64 piece codes) is the authority that the documented
// orders (generation, FEN) are read from. Beside it the position keeps one bitboard
// per piece code and per colour, used only to answer attack questions quickly; all
// derived state (bitboards, hash, pawn_hash, counts, sums) changes only through the
// private placement steps (_place, _remove, _move_piece), so it never drifts from
// the board; debug builds assert is_consistent() after every unmake.
//
// Undo stack. One entry per move or null move made and not yet taken back: the move
// (0 for a null move), the captured piece code, and the castling rights, en-passant
// square, halfmove clock, hash and pawn hash from before the move (and, as a
// shortcut for unmaking, the two piece-square sums). It starts with room for 256
// entries and doubles when full; making a move allocates nothing while there is
// room. Fullmove, king squares, counts and material are recomputed when unmaking.
class ChessPosition {
public:
    // Colour aliases.
    static constexpr int W = 0;
    static constexpr int B = 1;

    // A fixed-size list of target squares, iterable with range-for.
    struct SquareList {
        int32_t count = 0;
        std::array<int8_t, 8> squares{};
        const int8_t* begin() const { return squares.data(); }
        const int8_t* end() const { return squares.data() + count; }
        int operator[](int i) const { return squares[i]; }
        int size() const { return count; }
    };

    // ---- Program-wide tables (built by init_tables) ----
    // Directions: 0 (0,+1) 1 (0,-1) 2 (+1,0) 3 (-1,0) 4 (+1,+1) 5 (-1,+1) 6 (+1,-1) 7 (-1,-1),
    // as (file step, rank step). 0-3 are the rook's, 4-7 the bishop's.
    static constexpr std::array<int, 8> DIR_DF = {0, 0, 1, -1, 1, -1, 1, -1};
    static constexpr std::array<int, 8> DIR_DR = {1, -1, 0, 0, 1, 1, -1, -1};
    static std::array<SquareList, 64> KNIGHT_TO;
    static std::array<SquareList, 64> KING_TO;
    // Index direction * 64 + square: squares outward to the edge, nearest first.
    static std::array<SquareList, 512> RAYS;
    static std::array<int64_t, 1024> Z_PIECE;
    static std::array<int64_t, 16> Z_CASTLE;
    static std::array<int64_t, 8> Z_EP;
    static int64_t Z_SIDE;
    static std::array<int32_t, 64> CASTLE_MASK;

    // Builds the tables once (and EvalTables before them); later calls return at once.
    static void init_tables();

    // ---- State (public fields) ----
    std::array<int32_t, 64> board{};
    int side = W;
    int castling = 0;
    int ep = -1;  // en-passant target square or -1
    int halfmove = 0;
    int fullmove = 1;
    std::array<int32_t, 2> king_sq{-1, -1};
    int64_t hash = 0;
    int64_t pawn_hash = 0;
    std::array<int32_t, 16> counts{};
    int32_t psq_mg = 0;
    int32_t psq_eg = 0;
    int32_t mat_mg = 0;
    int32_t mat_eg = 0;
    int32_t phase = 0;

    // ---- Construction and FEN ----
    // An empty (cleared) position; fill it with set_fen before use.
    ChessPosition();
    // A new position, or none when the FEN does not parse.
    static std::optional<ChessPosition> from_fen(std::string_view fen);
    static ChessPosition start();
    // An equal position (board, side, rights, ep, clocks, sums, hash) with an empty
    // undo stack.
    ChessPosition copy() const;
    // True on success; on failure false with the position cleared.
    bool set_fen(std::string_view fen);
    std::string to_fen() const;

    // ---- Doing and undoing moves ----
    // Plays a move generated for this position (legal or pseudo-legal). Nothing is
    // checked.
    void make_move(int32_t m);
    // Takes back the move on top of the stack; afterwards the position is exactly
    // as it was before that move.
    void unmake_move();
    // Passes the turn (the search's null move); pushes an entry with move 0.
    void make_null();
    void unmake_null();
    // The move on top of the stack, 0 when empty or a null move.
    int32_t last_move() const;
    // The piece code captured by the move on top of the stack, 0 when none.
    int32_t last_captured() const;
    int ply_count() const { return _sp; }

    // ---- Attacks ----
    bool is_attacked(int sq, int by) const;
    // The king of the side to move is attacked.
    bool in_check() const { return is_attacked(king_sq[side], side ^ 1); }
    // The king of the side not to move is attacked (right after make_move of a
    // pseudo-legal move: the move was illegal).
    bool left_in_check() const { return is_attacked(king_sq[side ^ 1], side); }
    // The squares of piece code `code` (0 .. 15), and of all of colour `color`'s
    // pieces, as bit sets (bit n: square n).
    uint64_t piece_set(int code) const { return _bb[static_cast<size_t>(code)]; }
    uint64_t color_set(int color) const { return _occ[static_cast<size_t>(color)]; }
    // Whether move `m` of the side to move (pseudo-legal, not made, not castling)
    // attacks the enemy king from its target square, or uncovers a line to it of one
    // of the mover's sliders. A promoting pawn checks as the pawn it was, and a pawn
    // taken en passant still stands in the way.
    bool move_gives_check(int32_t m) const;
    // For asking the same of many moves of one position: the squares from which a
    // piece of the side to move, by type, attacks the enemy king as the board stands
    // (none for the king), and the enemy king's lines.
    struct CheckSquares {
        std::array<uint64_t, 7> by_type;
        uint64_t lines;
    };
    CheckSquares check_squares() const;
    // move_gives_check(m), with `cs` from check_squares() of this very position. A
    // move from off the enemy king's lines uncovers none of them, and the lines from
    // its target square are those of the board as it stands: the mover only checks
    // directly, as the sets tell.
    bool move_gives_check(int32_t m, const CheckSquares& cs) const {
        const int from = Chess::move_from(m);
        if (cs.lines >> from & 1) return move_gives_check(m);
        return cs.by_type[static_cast<size_t>(Chess::piece_type(board[from]))] >> Chess::move_to(m) & 1;
    }
    // The pieces of colour `by` among `occupied` that attack `sq` when only the
    // squares of `occupied` hold pieces (lines open through the others), as a set.
    uint64_t attackers_within(int sq, int by, uint64_t occupied) const;
    // Squares of the pieces of colour `by` that attack `sq`, in ascending order.
    std::vector<int> attackers(int sq, int by) const;

    // ---- Move generation and legality ----
    // Appends the pseudo-legal moves of the side to move to `out` (not cleared).
    void gen_moves(std::vector<int32_t>& out, bool captures_only = false) const;
    // The same into a caller's array with room for MAX_MOVES; returns the count.
    // The bound holds for any board the FEN reader accepts: at most 62 pieces
    // besides the king with at most 27 moves each, plus 8 king moves and 2 castlings.
    static constexpr int MAX_MOVES = 2048;
    int gen_moves(int32_t* out, bool captures_only = false) const;
    // The legal moves in generation order.
    std::vector<int32_t> legal_moves();
    bool is_legal(int32_t m);
    bool has_legal_move();
    // The first legal move with that origin, destination and promotion type, or 0.
    int32_t find_move(int from, int to, int promo = 0);
    // The legal move named by UCI text ("e2e4", "e7e8q", "e7e8Q"), or 0.
    int32_t move_from_uci(std::string_view text);
    // Neither side can ever mate.
    bool insufficient_material() const;
    // The key under which this position counts for repetitions: the hash, without
    // the en-passant key when no legal en-passant capture exists.
    int64_t repetition_key();

    // ---- Debugging ----
    // True when every derived field agrees with the board (hash, pawn hash, counts,
    // sums, king squares, bitboards). Asserted after unmake in debug builds.
    bool is_consistent() const;

private:
    struct Undo {
        int32_t move;
        int32_t captured;
        int32_t castling;
        int32_t ep;
        int32_t halfmove;
        int32_t psq_mg;  // kept so that unmaking skips the piece-square lookups
        int32_t psq_eg;
        int64_t hash;
        int64_t pawn_hash;
    };

    void _clear();
    // Keys = false leaves hash, pawn_hash and the piece-square sums alone:
    // unmaking restores them from the undo entry instead.
    template <bool Keys = true>
    void _place(int sq, int code);
    template <bool Keys = true>
    int _remove(int sq);
    template <bool Keys = true>
    void _move_piece(int from, int to);
    bool _ep_capturable() const;
    Undo& _push_undo(int32_t m);

    std::array<uint64_t, 16> _bb{};  // per piece code
    std::array<uint64_t, 2> _occ{};  // per colour
    std::vector<Undo> _stack;
    int _capacity = 256;  // _stack.size(), kept as an int for the hot path
    int _sp = 0;
};

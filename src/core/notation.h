// Standard Algebraic Notation: writing a legal move of a position ("Nf3", "exd8=Q+",
// "O-O") and reading SAN typed or stored by people back into a move, tolerant of
// zeros in castling, annotation marks, missing "=" and over-disambiguation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/position.h"

class ChessNotation {
public:
    // SAN piece letter by piece type ("" for empty and pawn).
    static constexpr std::array<const char*, 7> LETTERS = {"", "", "N", "B", "R", "Q", "K"};

    // The SAN of the legal move `m` with its check or mate mark. `pos` is changed
    // during the call and restored before it returns.
    static std::string to_san(ChessPosition& pos, int32_t m);
    // The legal move of `pos` that `text` names, or 0. Also accepts UCI text.
    static int32_t from_san(ChessPosition& pos, std::string_view text);

    // The comparison form used by from_san: trimmed, zeros in castling made O,
    // "+#!?" removed, "=" inserted before a trailing promotion capital of a pawn move.
    static std::string normalize(std::string_view text);

private:
    // SAN without check mark, with the disambiguation found among `legal`.
    static std::string _san_body(const ChessPosition& pos, int32_t m, const int32_t* legal, int n);
};

// Shorthands for chess tests: a position from FEN text, a square from its name.
#pragma once

#include <gtest/gtest.h>

#include "core/chess.h"
#include "core/position.h"

// The position of `fen`; a failed test (and the start position) when it doesn't read.
inline ChessPosition at(const char* fen) {
    auto p = ChessPosition::from_fen(fen);
    EXPECT_TRUE(p.has_value()) << fen;
    return p ? *p : ChessPosition::start();
}

// The square named `name` ("e4"), -1 when it is not one.
inline int sq(const char* name) {
    return Chess::parse_square(name);
}

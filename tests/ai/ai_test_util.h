// Small helpers shared by the computer-opponent tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/position.h"

inline ChessPosition position_of(const std::string& fen) {
    std::optional<ChessPosition> p = ChessPosition::from_fen(fen);
    EXPECT_TRUE(p.has_value()) << fen;
    return p ? std::move(*p) : ChessPosition::start();
}

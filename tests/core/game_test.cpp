// The game record: playing, taking back, automatic ends, claims, resignation.
#include "core/game.h"

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE leaves only this helper, so after a refused move the calling test still runs on,
// with the remaining moves unplayed.
void play_all(ChessGame& g, std::initializer_list<const char*> moves) {
    for (const char* m : moves) ASSERT_TRUE(g.play_uci(m)) << m;
}

// Both knights go out and come back, so four plies later the same position stands with the same
// side to move and the same castling rights. Each pass adds one occurrence.
const std::initializer_list<const char*> KNIGHT_DANCE = {"g1f3", "g8f6", "f3g1", "f6g8"};

TEST(Game, FoolsMateEndsTheGame) {
    ChessGame g;
    play_all(g, {"f2f3", "e7e5", "g2g4", "d8h4"});
    EXPECT_TRUE(g.is_over());
    EXPECT_EQ(g.result, "0-1");
    EXPECT_EQ(g.reason, "checkmate");
    EXPECT_EQ(g.winner, 1);
    EXPECT_EQ(g.san, (std::vector<std::string>{"f3", "e5", "g4", "Qh4#"}));
    // One entry per ply, kept level with moves and san; 0 marks a ply that took nothing.
    EXPECT_EQ(g.captured, (std::vector<int32_t>{0, 0, 0, 0}));
    // The start position has a key too, so four plies give 4 + 1 = 5 keys, and the undo below
    // brings them to 4.
    EXPECT_EQ(g.rep_keys.size(), 5u);
    EXPECT_FALSE(g.play_uci("a2a3"));
    EXPECT_TRUE(g.legal_moves().empty());
    EXPECT_FALSE(g.claim_draw());
    EXPECT_FALSE(g.resign(Chess::WHITE));
    EXPECT_FALSE(g.agree_draw());

    // Taking the mating move back reopens the game.
    ASSERT_TRUE(g.undo());
    EXPECT_FALSE(g.is_over());
    EXPECT_EQ(g.result, "");
    EXPECT_EQ(g.winner, -1);
    EXPECT_EQ(g.moves.size(), 3u);
    EXPECT_EQ(g.rep_keys.size(), 4u);
    EXPECT_EQ(g.rep_keys.back(), g.pos.repetition_key());
}

TEST(Game, RefusalsChangeNothing) {
    ChessGame g;
    EXPECT_FALSE(g.play(0));
    // Squares count from a1 = 0, rank by rank: e2 is 4 + 8 * 1 = 12 and e4 is 4 + 8 * 3 = 28. play
    // wants the exact encoded integer, flags included.
    EXPECT_FALSE(g.play(Chess::encode_move(12, 28)));  // e2e4 without its flag
    EXPECT_FALSE(g.play_uci("e2e5"));
    EXPECT_FALSE(g.play_san("Nxf3"));
    EXPECT_FALSE(g.undo());
    EXPECT_FALSE(g.claim_draw());
    EXPECT_FALSE(g.resign(7));
    EXPECT_TRUE(g.moves.empty());
    EXPECT_EQ(g.fen(), Chess::START_FEN);
    EXPECT_TRUE(g.play_san("Nf3"));
    EXPECT_EQ(g.last_move(), Chess::encode_move(6, 21));
    EXPECT_EQ(g.uci_moves(), std::vector<std::string>{"g1f3"});
}

TEST(Game, RepetitionClaimsAndFivefold) {
    ChessGame g;
    // The start position already counts once, so after round n it has stood n + 1 times. Round 2
    // makes 3, enough for a claim; round 3 makes 4 and the game goes on; round 4 makes 5, which
    // ends it without a claim.
    for (int round = 1; round <= 4; ++round) {
        for (const char* m : KNIGHT_DANCE) ASSERT_TRUE(g.play_uci(m));
        if (round == 1) {
            EXPECT_EQ(g.repetition_count(), 2);
            EXPECT_FALSE(g.can_claim_threefold());
        }
        if (round == 2) {
            EXPECT_EQ(g.repetition_count(), 3);
            EXPECT_TRUE(g.can_claim_threefold());
            EXPECT_TRUE(g.can_claim_draw());
            EXPECT_FALSE(g.can_claim_fifty());
        }
        if (round < 4) {
            EXPECT_FALSE(g.is_over());
        }
    }
    EXPECT_TRUE(g.is_over());
    EXPECT_EQ(g.reason, "fivefold_repetition");
    EXPECT_EQ(g.result, "1/2-1/2");
    EXPECT_EQ(g.winner, -1);
    EXPECT_FALSE(g.can_claim_threefold());
}

TEST(Game, RepetitionWindowEndsAtTheLastIrreversibleMove) {
    ChessGame g;
    play_all(g, KNIGHT_DANCE);
    play_all(g, {"e2e4", "e7e5"});
    play_all(g, KNIGHT_DANCE);
    // The position after e7e5 stands once before the second dance and once after it. The earlier
    // occurrences of the start position add nothing, as pawn moves lie between.
    EXPECT_EQ(g.repetition_count(), 2);
}

TEST(Game, ClaimingThreefoldAndFifty) {
    ChessGame g;
    play_all(g, KNIGHT_DANCE);
    play_all(g, KNIGHT_DANCE);
    ASSERT_TRUE(g.claim_draw());
    EXPECT_EQ(g.reason, "threefold_repetition");
    EXPECT_EQ(g.result, "1/2-1/2");

    // The fifth FEN field is the halfmove clock. At 99 there is no claim yet; the rook move takes
    // nothing and moves no pawn, so it brings the clock to 100.
    ChessGame fifty("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    EXPECT_FALSE(fifty.can_claim_fifty());
    play_all(fifty, {"a1a2"});
    EXPECT_TRUE(fifty.can_claim_fifty());
    ASSERT_TRUE(fifty.claim_draw());
    EXPECT_EQ(fifty.reason, "fifty_move_rule");

    // Both apply: threefold repetition is the reason given.
    ChessGame both("4k3/8/8/8/8/8/8/R3K3 w - - 96 80");
    // Eight quiet plies take the clock from 96 to 104, past 100 but short of the automatic draw at
    // 150. The first position stands at plies 0, 4 and 8, which makes three occurrences.
    play_all(both, {"a1a2", "e8d8", "a2a1", "d8e8", "a1a2", "e8d8", "a2a1", "d8e8"});
    EXPECT_TRUE(both.can_claim_threefold());
    EXPECT_TRUE(both.can_claim_fifty());
    ASSERT_TRUE(both.claim_draw());
    EXPECT_EQ(both.reason, "threefold_repetition");
}

TEST(Game, SeventyFiveMovesUnlessMate) {
    ChessGame g("6k1/5ppp/8/8/8/8/8/R3K3 w - - 149 80");
    // Copied before a move is made, so both games go on from clock 149 and the next quiet move
    // reaches 150 in each. The king move draws, but a1a8 mates, and mate goes before the move
    // count.
    ChessGame mate = g;
    play_all(g, {"e1e2"});
    EXPECT_EQ(g.reason, "seventy_five_move_rule");
    EXPECT_EQ(g.result, "1/2-1/2");
    play_all(mate, {"a1a8"});
    EXPECT_EQ(mate.reason, "checkmate");
    EXPECT_EQ(mate.result, "1-0");
    EXPECT_EQ(mate.winner, 0);
}

TEST(Game, CapturingTheLastPieceIsADeadDraw) {
    ChessGame g("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
    play_all(g, {"e1d2"});
    EXPECT_EQ(g.reason, "insufficient_material");
    EXPECT_EQ(g.captured.back(), Chess::B_ROOK);
}

TEST(Game, StartPositionsThatAreAlreadyOver) {
    struct Case {
        const char* fen;
        const char* result;
        const char* reason;
        int winner;
    };
    // The constructor itself must judge the position: no move is played here, so the result,
    // reason and winner come from the FEN alone.
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "0-1", "checkmate", 1},
        {"k7/8/1Q6/8/8/8/8/4K3 b - - 0 1", "1/2-1/2", "stalemate", -1},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "1/2-1/2", "insufficient_material", -1},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 150 90", "1/2-1/2", "seventy_five_move_rule", -1},
    };
    for (const Case& c : cases) {
        ChessGame g(c.fen);
        EXPECT_EQ(g.result, c.result) << c.fen;
        EXPECT_EQ(g.reason, c.reason) << c.fen;
        EXPECT_EQ(g.winner, c.winner) << c.fen;
    }
}

TEST(Game, ResignationAndAgreement) {
    ChessGame g;
    ASSERT_TRUE(g.resign(Chess::WHITE));
    EXPECT_EQ(g.result, "0-1");
    EXPECT_EQ(g.reason, "resignation");
    EXPECT_EQ(g.winner, 1);
    EXPECT_FALSE(g.resign(Chess::BLACK));
    EXPECT_EQ(g.result, "0-1");

    ChessGame b;
    ASSERT_TRUE(b.resign(Chess::BLACK));
    EXPECT_EQ(b.result, "1-0");
    EXPECT_EQ(b.winner, 0);

    ChessGame a;
    play_all(a, {"e2e4"});
    ASSERT_TRUE(a.agree_draw());
    EXPECT_EQ(a.result, "1/2-1/2");
    EXPECT_EQ(a.reason, "agreement");
    ASSERT_TRUE(a.undo());  // a result on request is cleared the same way
    EXPECT_FALSE(a.is_over());
}

TEST(Game, FullMoveCountAndReset) {
    ChessGame g("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(g.full_move_count(), 0);
    // With Black to move first, the count rises on Black's moves: e7e5 makes 1, g1f3 leaves it,
    // b8c6 makes 2.
    const int expected[] = {1, 1, 2};
    const char* moves[] = {"e7e5", "g1f3", "b8c6"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g.play_uci(moves[i]));
        EXPECT_EQ(g.full_move_count(), expected[i]);
    }
    ASSERT_TRUE(g.resign(Chess::WHITE));
    // A refused reset keeps the moves, the result and the start FEN, so the new FEN has to be
    // checked before the old record is cleared.
    EXPECT_FALSE(g.reset("not a fen"));
    EXPECT_EQ(g.moves.size(), 3u);
    EXPECT_EQ(g.result, "0-1");
    EXPECT_EQ(g.start_fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");

    ASSERT_TRUE(g.reset());
    EXPECT_TRUE(g.moves.empty());
    EXPECT_EQ(g.result, "");
    EXPECT_EQ(g.rep_keys.size(), 1u);
    EXPECT_EQ(g.start_fen, Chess::START_FEN);

    // An unreadable FEN at construction falls back to the start position.
    ChessGame fallback("nonsense");
    EXPECT_EQ(fallback.fen(), Chess::START_FEN);
}

}  // namespace

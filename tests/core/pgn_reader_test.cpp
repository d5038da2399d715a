// Reading PGN: what people and programs write reads, and what cannot be read is
// named by game and move without a crash.
#include "core/pgn_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PgnReader, SkipsCommentsVariationsGlyphsAndReadsSeveralGames) {
    const std::string text =
        "% an escaped line\n"
        "[Event \"First\"]\n[White \"Ann \\\"the\\\" Best\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
        "1. e4 {opening; (not a variation)} e5 (1... c5 2. Nf3 (2. c3) d6) 2.Nf3 $1 Nc6!? ; to the end\n"
        "3. Bb5 a6 4. Ba4 Nf6?? 1-0\n"
        "\n[Event \"Second\"]\n[SetUp \"1\"]\n[FEN \"7k/8/8/8/8/8/8/KR6 w - - 0 40\"]\n\n"
        "40. Rb8+ Kh7 41. Rb7+ 1/2-1/2\n"
        "1. d4 d5 *";  // a game without tags
    const PgnReader::Result r = PgnReader::read(text);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    ASSERT_EQ(r.games.size(), 3u);
    EXPECT_EQ(r.games_seen, 3);
    const PgnRecord& first = r.games[0];
    EXPECT_EQ(first.tag("White"), "Ann \"the\" Best");
    EXPECT_EQ(first.game.uci_moves(),
              (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6"}));
    EXPECT_EQ(first.game.san.back(), "Nf6");
    // The moves did not end it: the marker's result stands, as a resignation.
    EXPECT_EQ(first.game.result, "1-0");
    EXPECT_EQ(first.game.reason, ChessGame::REASON_RESIGNATION);
    EXPECT_EQ(r.games[1].game.start_fen, "7k/8/8/8/8/8/8/KR6 w - - 0 40");
    EXPECT_EQ(r.games[1].game.moves.size(), 3u);
    EXPECT_EQ(r.games[1].game.reason, ChessGame::REASON_AGREEMENT);
    EXPECT_EQ(r.games[2].game.san, (std::vector<std::string>{"d4", "d5"}));
    EXPECT_EQ(r.games[2].tag("Result"), "*");
    EXPECT_FALSE(r.games[2].game.is_over());
}

TEST(PgnReader, ADrawnResultIsClaimedWhereTheLastPositionAllowsIt) {
    // The record names no reason: a draw the last position could claim is taken as that
    // claim (what a review of the game must know), any other as agreed.
    struct Case {
        const char* text;
        const char* result;
        const char* reason;
    };
    const Case cases[] = {
        {"[FEN \"7k/8/8/8/8/8/8/KR6 w - - 99 80\"]\n\n80. Rb2 1/2-1/2", "1/2-1/2", ChessGame::REASON_FIFTY},
        {"[FEN \"7k/8/8/8/8/8/8/KR6 w - - 98 80\"]\n\n80. Rb2 1/2-1/2", "1/2-1/2",
         ChessGame::REASON_AGREEMENT},
        {"1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 1/2-1/2", "1/2-1/2", ChessGame::REASON_THREEFOLD},
        {"1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 1/2-1/2", "1/2-1/2", ChessGame::REASON_AGREEMENT},
        // A claim is never read into a decisive result.
        {"[FEN \"7k/8/8/8/8/8/8/KR6 w - - 99 80\"]\n\n80. Rb2 1-0", "1-0", ChessGame::REASON_RESIGNATION},
    };
    for (const Case& c : cases) {
        const PgnReader::Result r = PgnReader::read(c.text);
        ASSERT_EQ(r.games.size(), 1u) << c.text;
        EXPECT_EQ(r.games[0].game.result, c.result) << c.text;
        EXPECT_EQ(r.games[0].game.reason, c.reason) << c.text;
    }
}

TEST(PgnReader, TheStartPositionExportsAsItWasRead) {
    // Each game reads to its start position, and its export reads back to the same
    // start and moves.
    struct Case {
        std::string text;
        const char* start;
    };
    const Case cases[] = {
        // The position reader passes over what follows the six fields; the game must
        // not keep it, or its export (a control character, a brace in the FEN tag)
        // reads back as another game.
        {std::string("[FEN \"7k/8/8/8/8/8/8/KR6 w - - 0 40 \x01") + '\0' + "a0\r {t\"]\n\n40. Rb8+ Kh7 *",
         "7k/8/8/8/8/8/8/KR6 w - - 0 40"},
        // A repeated tag reads as its first value, in the export too: an empty FEN
        // tag (the usual start) followed by one that is no position.
        {"[FEN \"\"]\n[FEN \"7k,\"]\n\n1. e4 *", Chess::START_FEN},
        {"[FEN \"7k/8/8/8/8/8/8/KR6 w - - 0 40\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n40. Rb8+ *",
         "7k/8/8/8/8/8/8/KR6 w - - 0 40"},
    };
    for (const Case& c : cases) {
        const PgnReader::Result r = PgnReader::read(c.text);
        ASSERT_EQ(r.games.size(), 1u) << c.text;
        const PgnRecord& rec = r.games[0];
        EXPECT_EQ(rec.game.start_fen, c.start);
        const PgnReader::Result again = PgnReader::read(rec.game.to_pgn(rec.headers()));
        ASSERT_EQ(again.games.size(), 1u) << rec.game.to_pgn(rec.headers());
        EXPECT_EQ(again.games[0].game.start_fen, rec.game.start_fen);
        EXPECT_EQ(again.games[0].game.moves, rec.game.moves);
    }
    // The game's own start decides the position tags of its export, whatever the
    // headers given say.
    const std::string pgn = ChessGame().to_pgn(Dict{{"FEN", "7k,"}, {"SetUp", "1"}, {"Event", "Club"}});
    EXPECT_EQ(pgn.find("FEN"), std::string::npos) << pgn;
    EXPECT_EQ(pgn.find("SetUp"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Event \"Club\"]"), std::string::npos) << pgn;
}

TEST(PgnReader, BadGamesAreNamedByGameAndMoveAndTheOthersStillRead) {
    struct Case {
        const char* text;
        const char* error;  // the whole message (the bad game is the second)
    };
    const Case cases[] = {
        {"[White \"Ann\"]\n[Black \"Bob\"]\n\n1. e4 e5 2. Ke3 *",
         "game 2 (Ann - Bob), move 2. Ke3: not a legal move in the position"},
        {"1. e4 e5 2. Nf3 Nf3 *", "game 2, move 2... Nf3: not a legal move in the position"},
        {"1. e4 zz9 *", "game 2, move 1... zz9: not a legal move in the position"},
        {"1. f3 e5 2. g4 Qh4# 3. a3 0-1", "game 2, move 3. a3: the game was already over"},
        {"1. e4 -- *", "game 2, move 1... --: a null move cannot be played"},
        {"1. e4 { never closed", "game 2: a comment is not closed"},
        {"1. e4 (1. d4 d5", "game 2: a variation is not closed"},
        {"1. e4 ) e5 *", "game 2: a ')' closes no variation"},
        {"[White \"Ann]\n1. e4 *", "game 2: a tag pair is not of the form [Name \"value\"]"},
        {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4 *", "game 2: its FEN tag is not a valid position"},
        {"1. e4 } e5 *", "game 2: a stray '}'"},
    };
    for (const Case& c : cases) {
        // Each bad game sits between two good ones, which still read.
        const std::string text = std::string("1. d4 *\n\n") + c.text + "\n\n[Event \"after\"]\n1. c4 *";
        const PgnReader::Result r = PgnReader::read(text);
        ASSERT_EQ(r.errors.size(), 1u) << c.text;
        EXPECT_EQ(r.errors[0], c.error);
        if (std::string(c.text).find("never closed") == std::string::npos) {
            ASSERT_EQ(r.games.size(), 2u) << c.text;
            EXPECT_EQ(r.games[1].tag("Event"), "after");
        }
    }
}

TEST(PgnReader, HostileTextsEndWithAnAnswer) {
    // Deep nesting, endless games, huge tags, binary noise: each gives a result.
    EXPECT_EQ(PgnReader::read(std::string(100000, '(')).errors.size(), 1u);
    std::string endless;
    for (int i = 0; i < 700; ++i) endless += "Nf3 Nf6 Ng1 Ng8 ";
    const PgnReader::Result r = PgnReader::read(endless);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "game 1, move 9. Nf3: the game was already over");  // fivefold repetition
    std::string tags;
    for (int i = 0; i < 200; ++i) tags += "[T" + std::to_string(i) + " \"" + std::string(5000, 'x') + "\"]\n";
    const PgnReader::Result t = PgnReader::read(tags + "1. e4 *");
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_NE(t.errors[0].find("more than 100 tag pairs"), std::string::npos);
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919) & 0xff);
    PgnReader::read(noise);
    EXPECT_TRUE(PgnReader::read("").games.empty());
    EXPECT_EQ(PgnReader::read("  \n\n ").games_seen, 0);
}

}  // namespace

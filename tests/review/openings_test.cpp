// Opening names: the packaged table names games by the last named position they
// reach, transpositions included; odd rows and set-up games are handled.
#include "review/openings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ChessGame game_of(const std::vector<std::string>& uci, const char* fen = Chess::START_FEN) {
    ChessGame g(fen);
    for (const std::string& m : uci) EXPECT_TRUE(g.play_uci(m)) << m;
    return g;
}

TEST(Openings, ThePackagedTableNamesGamesByPosition) {
    const Openings& t = Openings::shared();
    ASSERT_GT(t.size(), 3000u);
    struct Case {
        std::vector<std::string> moves;
        const char* eco;
        const char* name;
        int ply;
    };
    const Case cases[] = {
        {{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, "C60", "Ruy Lopez", 5},
        {{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}, "C70", "Ruy Lopez: Morphy Defense", 6},
        // Moves past the table keep the last name reached.
        {{"e2e4", "c7c5", "a2a3", "h7h6", "h2h3", "a7a6"}, "B20", "Sicilian Defense: Mengarini Variation", 3},
        // The Queen's Gambit Declined reached through 1. c4.
        {{"c2c4", "e7e6", "d2d4", "d7d5"}, "D30", "Queen's Gambit Declined", 4},
        {{"d2d4", "d7d5", "c2c4", "e7e6"}, "D30", "Queen's Gambit Declined", 4},
    };
    for (const Case& c : cases) {
        const OpeningName n = t.name_game(game_of(c.moves));
        EXPECT_EQ(n.eco, c.eco) << c.moves.size();
        EXPECT_EQ(n.name, c.name);
        EXPECT_EQ(n.ply, c.ply);
    }
    // Only the first plies asked for count; an unnamed game and a set-up one have none.
    EXPECT_EQ(t.name_game(game_of({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}), 1).name, "King's Pawn Game");
    EXPECT_FALSE(t.name_game(ChessGame()).known());
    EXPECT_FALSE(t.name_game(game_of({"e2e4"}, "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1")).known());
}

TEST(Openings, RowsWithoutTheirFieldsAreSkipped) {
    const char* after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq";
    const char* after_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq";
    const std::string text = std::string("eco\tname\tposition\r\n") + "A00\tFirst\t" + after_e4 + "\r\n" +
                             "A01\tSame place, later row\t" + after_e4 + "\n" + "A03\tNo position\t\n" +
                             "A05\t\t" + after_e5 + "\n" + "broken line without tabs\n" + "A04\tSecond\t" +
                             after_e5;
    const Openings t = Openings::from_text(text);
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.name_game(game_of({"e2e4"})).name, "First");
    EXPECT_EQ(t.name_game(game_of({"e2e4", "e7e5"})).eco, "A04");
    EXPECT_EQ(Openings::from_text("").size(), 0u);
    // The key of a position is what the table holds.
    ChessPosition p = ChessPosition::start();
    p.make_move(p.move_from_uci("e2e4"));
    EXPECT_EQ(Openings::key_of(p), after_e4);
}

}  // namespace

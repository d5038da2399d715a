// A scripted UCI conversation, including malformed commands.
#include "cli/uci.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the whole script and returns the output lines.
std::vector<std::string> converse(const std::string& script, UciEngine** keep = nullptr) {
    // A script need not end with quit: run() also returns once this stream is exhausted, which
    // most of the scripts below rely on.
    std::istringstream in(script);
    std::ostringstream out;
    UciEngine engine(in, out);
    engine.run();
    if (keep) *keep = nullptr;
    std::vector<std::string> lines;
    // getline drops each newline, so output ending in one adds no empty entry, while blank lines
    // inside the output stay as empty strings and count towards the indices used by the tests.
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Later matches overwrite earlier ones, so the last display wins. The result is empty when no line
// starts with the five characters "Fen: ".
std::string last_fen(const std::vector<std::string>& lines) {
    std::string fen;
    for (const std::string& l : lines)
        if (l.rfind("Fen: ", 0) == 0) fen = l.substr(5);
    return fen;
}

TEST(Uci, HandshakeAndReadiness) {
    const auto lines = converse("uci\nisready\nquit\nisready\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "id name Torvane");
    EXPECT_EQ(lines[1].rfind("id author ", 0), 0u);
    EXPECT_EQ(lines[2], "uciok");
    EXPECT_EQ(lines[3], "readyok");  // nothing after quit
}

TEST(Uci, PerftDivide) {
    const auto lines = converse("position startpos moves e2e4\ngo perft 2\n");
    // After e2e4 Black has 20 moves, one line each at indices 0 to 19, then a blank line and the
    // total: 22 lines. Each count is the number of positions below that root move.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "a7a6: 30");  // generation order: a7 comes before b8
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "Nodes searched: 600");

    const auto kiwi = converse(
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ngo perft 3\n");
    EXPECT_EQ(kiwi.back(), "Nodes searched: 97862");
    // 48 root moves, plus the blank line and the total.
    EXPECT_EQ(kiwi.size(), 48u + 2u);
}

TEST(Uci, DisplayShowsBoardFenKeyCheckersAndLegalMoves) {
    const auto lines =
        converse("position startpos moves f2f3 e7e5 g2g4\nd\nposition startpos moves e2e4 f7f6 d1h5\nd\n");
    // The script displays two positions. Cutting the output in half works only because both
    // displays print the same number of lines, so a line printed only in check, for example, would
    // break the split.
    std::vector<std::string> first(lines.begin(), lines.begin() + static_cast<long>(lines.size() / 2));
    EXPECT_EQ(first[0], " +---+---+---+---+---+---+---+---+");
    EXPECT_EQ(first[1], " | r | n | b | q | k | b | n | r | 8");
    // Nine border rows and eight rank rows fill indices 0 to 16, which puts the file letters at
    // 17.
    EXPECT_EQ(first[17], "   a   b   c   d   e   f   g   h");
    // The en passant square g3 is written after the double push although no black pawn stands on
    // f4 or h4 to use it.
    EXPECT_EQ(last_fen(first), "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2");
    const ChessPosition p = *ChessPosition::from_fen(last_fen(first));
    char key[32];
    std::snprintf(key, sizeof key, "Key: %016llX", static_cast<unsigned long long>(p.hash));
    EXPECT_NE(std::find(first.begin(), first.end(), key), first.end());
    // The whole line is compared, so with no check there must be no trailing space after the
    // colon.
    EXPECT_NE(std::find(first.begin(), first.end(), "Checkers:"), first.end());
    const std::string& legal = first.back();
    // Moves come in ascending order of origin square, which is why e4, played from e5 (36),
    // precedes the moves from a7 (48), and the knight on b8 (57) follows the pawns.
    EXPECT_EQ(legal.rfind("Legal: e4 a6 a5 b6 b5 c6 c5 d6 d5 f6 f5 g6 g5 h6 h5 Nc6 Na6 Qe7", 0), 0u) << legal;
    EXPECT_NE(legal.find(" Qh4#"), std::string::npos);

    // Black in check from the queen on h5.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Checkers: h5"), lines.end());
    // The queen checks along h5-g6-f7-e8 and also covers f7, so blocking on g6 is the only legal
    // reply.
    EXPECT_EQ(lines.back(), "Legal: g6");
}

// Seven of these commands must report an error and the other bad ones must pass silently. A change
// that starts answering unknown commands with an info string, or drops a message, breaks the exact
// comparison below.
TEST(Uci, BadInputIsReportedOrIgnored) {
    const auto lines = converse(
        "position startpos moves e2e4\n"
        "position fen 8/8/8 w - - 0 1\n"  // unreadable: the previous game stays
        "d\n"
        "position startpos moves e2e4 e7e5 e1e3 g1f3\n"  // stops after e7e5
        "d\n"
        "frobnicate 1 2 3\n"
        "\n"
        "   \t  \n"
        "go perft\n"
        "go perft -1\n"
        "go perft 99\n"
        "go perft x\n"
        "go depth 5\n"
        "go\n"
        "position\n"
        "position sideways\n"
        "position fen\n"
        "position startpos moves\n"
        "d\n");
    std::vector<std::string> info;
    for (const auto& l : lines)
        if (l.rfind("info string", 0) == 0) info.push_back(l);
    // In order: the short FEN, the illegal king move, the four bad perft depths (absent, -1, 99,
    // x) and the FEN command with no text. Blank lines, the unknown word, go without a handler and
    // incomplete position commands add nothing here.
    const std::vector<std::string> expected = {
        "info string invalid fen",         "info string illegal move e1e3",
        "info string invalid perft depth", "info string invalid perft depth",
        "info string invalid perft depth", "info string invalid perft depth",
        "info string invalid fen",
    };
    EXPECT_EQ(info, expected);
    std::vector<std::string> fens;
    for (const auto& l : lines)
        if (l.rfind("Fen: ", 0) == 0) fens.push_back(l.substr(5));
    ASSERT_EQ(fens.size(), 3u);
    EXPECT_EQ(fens[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // Moves before the illegal one stay played, and the rest of the list is dropped: g1f3 is
    // absent even though it would be legal here.
    EXPECT_EQ(fens[1], "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    // An empty move list is valid and resets to the start position.
    EXPECT_EQ(fens[2], Chess::START_FEN);
}

TEST(Uci, PgnOfThePositionCommand) {
    const auto lines = converse("position startpos moves e2e4 e7e5 g1f3\npgn\nucinewgame\npgn\n");
    // Two games are printed, and the move text at index 8 means at least nine lines for each.
    ASSERT_GE(lines.size(), 18u);
    EXPECT_EQ(lines[0], "[Event \"Casual game\"]");
    EXPECT_EQ(lines[8], "1. e4 e5 2. Nf3 *");
    // ucinewgame has cleared the moves, so only the result token is left as move text.
    EXPECT_EQ(lines.back(), "*");
}

TEST(Uci, ExtensionPoints) {
    std::istringstream in("go depth 3 movetime 100\nsetoption name Hash value 1\ngo perft 1\n");
    std::ostringstream out;
    UciEngine engine(in, out);
    std::vector<std::string> go_args;
    // The handler receives the words after "go". The later "go perft 1" must stay with the
    // built-in command: had it come here too, go_args would end up holding "perft" and "1".
    engine.set_go_handler([&](const std::vector<std::string>& args) {
        go_args = args;
        engine.send("bestmove " + Chess::move_to_uci(engine.game().pos.legal_moves().front()));
    });
    std::vector<std::string> option;
    engine.add_command("setoption", [&](const std::vector<std::string>& args) { option = args; });
    engine.run();
    EXPECT_EQ(go_args, (std::vector<std::string>{"depth", "3", "movetime", "100"}));
    EXPECT_EQ(option, (std::vector<std::string>{"name", "Hash", "value", "1"}));
    // b1 (square 1) is the lowest origin square with a move, so its knight leads the list. The 14
    // characters include the newline that send() appends.
    EXPECT_EQ(out.str().substr(0, 14), "bestmove b1c3\n");
    EXPECT_NE(out.str().find("Nodes searched: 20\n"), std::string::npos);
    // handle() returns false to end the loop and true to go on.
    EXPECT_FALSE(engine.handle("quit"));
    EXPECT_TRUE(engine.handle("isready"));
}

TEST(Uci, LinesAreReadWithinABound) {
    const std::string longest(UciEngine::MAX_LINE, 'x');
    struct Case {
        const char* name;
        std::string input;
        std::vector<UciEngine::Read> reads;
        std::vector<size_t> sizes;
    };
    using R = UciEngine::Read;
    // A line of exactly MAX_LINE characters is accepted. One character more gives TOO_LONG, keeps
    // the first MAX_LINE characters and discards the rest up to the newline, so the next read
    // starts at "d" and not at the stray "y". END leaves the string empty.
    const Case cases[] = {
        {"plain lines and a last one without an end",
         "uci\n\nisready",
         {R::LINE, R::LINE, R::LINE, R::END},
         {3, 0, 7, 0}},
        {"exactly the limit", longest + "\nd\n", {R::LINE, R::LINE, R::END}, {UciEngine::MAX_LINE, 1, 0}},
        {"one past the limit, then the next line",
         longest + "y\nd\n",
         {R::TOO_LONG, R::LINE, R::END},
         {UciEngine::MAX_LINE, 1, 0}},
        {"a long line at the end of the input",
         longest + longest,
         {R::TOO_LONG, R::END},
         {UciEngine::MAX_LINE, 0}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        // One string serves every read of a case, so the sizes also show that old content is
        // replaced.
        std::string line;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            EXPECT_EQ(UciEngine::read_line(in, line), c.reads[i]) << c.name << " " << i;
            EXPECT_EQ(line.size(), c.sizes[i]) << c.name << " " << i;
        }
    }
    // Through the command loop: refused, and the next command answered.
    const auto lines = converse(std::string(UciEngine::MAX_LINE + 5, 'p') + "\nisready\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"info string line too long", "readyok"}));
}

TEST(Uci, PositionTakesEveryLegalMoveAndNeverEndsTheGame) {
    // A fivefold repetition, then a further move; a halfmove clock past 150; bare kings.
    std::string shuffle;
    // Each round returns both knights home, so the start position occurs once at first and once
    // after each of four rounds, five times in all. That is 16 moves, and e2e4 makes 17.
    for (int i = 0; i < 4; ++i) shuffle += " g1f3 g8f6 f3g1 f6g8";
    std::istringstream in("position startpos moves" + shuffle + " e2e4\n");
    std::ostringstream out;
    UciEngine engine(in, out);
    engine.run();
    // Silence shows that no move was refused as illegal.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(engine.game().moves.size(), 17u);
    EXPECT_FALSE(engine.game().is_over());
    // The king move takes the first clock from 150 to 151; the second position has too little
    // material to mate. Neither may close the game, or a GUI could not continue from it.
    for (const char* fen : {"4k3/8/8/8/8/8/4P3/4K3 w - - 150 200", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}) {
        engine.handle(std::string("position fen ") + fen + " moves e1d1");
        EXPECT_FALSE(engine.game().is_over()) << fen;
        EXPECT_EQ(engine.game().moves.size(), 1u) << fen;
    }
    // Checkmate keeps its result.
    engine.handle("position startpos moves f2f3 e7e5 g2g4 d8h4");
    EXPECT_EQ(engine.game().result, "0-1");
}

}  // namespace

// The stored game record map and the PGN export.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "common/rng.h"
#include "core/game.h"

namespace {

// Checks the two text forms a ChessGame can take: the Dict that to_dict writes and from_dict
// rebuilds by replaying the moves, and the PGN text from to_pgn. The record tests build a Dict or
// parse JSON text, pass it to from_dict and look at the rebuilt game, or at the empty optional
// that means refusal. The PGN tests play moves on a live game and take the export apart into tag
// lines and move text. Tests share only constants and helpers, so they can run in any order.
const char* const FOOLS_MATE[] = {"f2f3", "e7e5", "g2g4", "d8h4"};

// A null fen leaves start_fen out altogether, which from_dict reads as the normal start position.
// winner is a Dict so that a case can store an integer or a double such as 1.0.
Dict record(const char* fen, std::vector<std::string> moves, const char* result, const char* reason,
            Dict winner) {
    Dict d = Dict::object();
    if (fen) d["start_fen"] = fen;
    d["moves"] = moves;
    d["result"] = result;
    d["reason"] = reason;
    d["winner"] = winner;
    return d;
}

// The empty line between tags and moves is kept as an empty string, while a final newline adds no
// entry: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The move text: everything after the first empty line.
std::string move_text(const std::string& pgn) {
    // The text must contain an empty line. Adding 2 steps over both newlines, and the newline that
    // ends the export stays in the result.
    return pgn.substr(pgn.find("\n\n") + 2);
}

TEST(GameRecord, RoundTripOfAGameInProgress) {
    ChessGame g;
    ASSERT_TRUE(g.play_uci("e2e4"));
    ASSERT_TRUE(g.play_uci("e7e5"));
    const Dict d = g.to_dict();
    // Comparing the whole dump pins the key order as well as the values, including "" and -1 for a
    // game without an end.
    EXPECT_EQ(
        d.dump(),
        R"({"start_fen":"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1","moves":["e2e4","e7e5"],)"
        R"("result":"","reason":"","winner":-1})");
    const std::optional<ChessGame> back = ChessGame::from_dict(parse_dict(d.dump()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->fen(), g.fen());
    EXPECT_EQ(back->moves, g.moves);
    // Neither san nor rep_keys is stored in the record, so equality here shows that the replay
    // rebuilt them.
    EXPECT_EQ(back->san, g.san);
    EXPECT_EQ(back->rep_keys, g.rep_keys);
    EXPECT_FALSE(back->is_over());
}

TEST(GameRecord, EndsComeFromTheReplayOrFromARequest) {
    const std::vector<std::string> mate(std::begin(FOOLS_MATE), std::end(FOOLS_MATE));
    for (const char* stored : {"0-1", ""}) {
        // stored[0] is the terminating zero for "", so that round stores an empty reason too and
        // the mate has to be found by the replay.
        const auto g = ChessGame::from_dict(record(nullptr, mate, stored, stored[0] ? "checkmate" : "", 1));
        ASSERT_TRUE(g.has_value()) << stored;
        EXPECT_EQ(g->reason, "checkmate");
        EXPECT_EQ(g->winner, 1);
    }
    // A replayed end stands whatever the record says.
    const auto odd = ChessGame::from_dict(record(nullptr, mate, "1/2-1/2", "agreement", -1));
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->reason, "checkmate");

    // One pawn move ends nothing by itself, so here the stored result and reason decide.
    const auto agreed = ChessGame::from_dict(record(nullptr, {"e2e4"}, "1/2-1/2", "agreement", -1));
    ASSERT_TRUE(agreed.has_value());
    EXPECT_EQ(agreed->reason, "agreement");
    EXPECT_EQ(agreed->result, "1/2-1/2");

    const auto resigned = ChessGame::from_dict(record(nullptr, {}, "1-0", "resignation", 1.0));
    ASSERT_TRUE(resigned.has_value());
    EXPECT_EQ(resigned->winner, 1);  // taken as stored, not compared with the result

    Dict minimal = Dict::object();
    const auto empty = ChessGame::from_dict(minimal);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->fen(), Chess::START_FEN);

    const auto claimed =
        ChessGame::from_dict(record(nullptr, {"g1f3"}, "1/2-1/2", "threefold_repetition", -1));
    ASSERT_TRUE(claimed.has_value());  // a claimed repetition is not re-examined
    EXPECT_EQ(claimed->reason, "threefold_repetition");
}

// Regression: the end fields of a record were read (and refused when not text)
// even where the rules do not consult them: after a replay that ends by itself,
// and the reason when the stored result is "".
TEST(GameRecord, EndFieldsTheReplayDoesNotNeedAreNotRead) {
    struct Case {
        const char* json;
        const char* reason;  // of the rebuilt game
    };
    // The first two cases mate on the board; the last two leave the game open. The last has no
    // result key at all, which counts like "", so its numeric reason is passed over.
    const Case cases[] = {
        {R"({"moves":["f2f3","e7e5","g2g4","d8h4"],"result":null,"reason":5,"winner":"x"})", "checkmate"},
        {R"({"moves":["f2f3","e7e5","g2g4","d8h4"],"result":7})", "checkmate"},
        {R"({"moves":["e2e4"],"result":"","reason":null,"winner":[]})", ""},
        {R"({"moves":["e2e4"],"reason":3})", ""},
    };
    for (const Case& c : cases) {
        const std::optional<ChessGame> g = ChessGame::from_dict(parse_dict(c.json));
        ASSERT_TRUE(g.has_value()) << c.json;
        EXPECT_EQ(g->reason, c.reason) << c.json;
    }
}

TEST(GameRecord, RejectsEveryFlawedRecord) {
    const std::vector<std::string> mate(std::begin(FOOLS_MATE), std::end(FOOLS_MATE));
    std::vector<std::string> after_mate = mate;
    // White is to move after d8h4, so a2a3 is refused because the game has ended, not because the
    // wrong side moves.
    after_mate.push_back("a2a3");
    // The rows with flawed end fields use an empty move list: the replay then reaches no end, and
    // the stored fields have to be examined.
    const char* bad_json[] = {
        R"([])",
        R"("text")",
        R"(null)",
        R"({"start_fen":"4k3/8/8/8/8/8/8/4K3 w -"})",
        R"({"start_fen":5})",
        R"({"moves":"e2e4"})",
        R"({"moves":[12]})",
        R"({"moves":["e2e4",null]})",
        R"({"moves":["e2e5"]})",
        R"({"moves":["e2e4","e2e4"]})",
        R"({"moves":["E2E4"]})",
        R"({"moves":[],"result":"0-1","reason":"checkmate","winner":1})",
        R"({"moves":[],"result":"1-0","reason":"stalemate","winner":0})",
        R"({"moves":[],"result":"1-0","reason":"","winner":0})",
        R"({"moves":[],"result":"2-0","reason":"resignation","winner":0})",
        R"({"moves":[],"result":"*","reason":"agreement","winner":-1})",
        R"({"moves":[],"result":"1-0","reason":"resignation","winner":"0"})",
        R"({"moves":[],"result":"1-0","reason":"resignation","winner":5})",
        R"({"moves":[],"result":"1-0","reason":"resignation","winner":0.5})",
        R"({"moves":[],"result":1,"reason":"resignation","winner":0})",
        R"({"moves":[],"result":"1-0","reason":null,"winner":0})",
    };
    for (const char* text : bad_json) {
        const Dict d = parse_dict(text);
        // Stops on text that is not valid JSON, so that a typo in a case cannot pass for a refusal
        // by from_dict.
        ASSERT_FALSE(d.is_discarded()) << text;
        EXPECT_FALSE(ChessGame::from_dict(d).has_value()) << text;
    }
    EXPECT_FALSE(ChessGame::from_dict(record(nullptr, after_mate, "0-1", "checkmate", 1)).has_value());
    EXPECT_FALSE(ChessGame::from_dict(Dict()).has_value());
}

TEST(Pgn, TagsInOrderWithOverridesAndSetUp) {
    ChessGame g("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12");
    ASSERT_TRUE(g.play_san("e5"));
    ASSERT_TRUE(g.play_san("Nf3"));
    Dict headers = Dict::object();
    headers["White"] = "Ann \"the rook\" Lee";
    headers["Black"] = "Computer (easy)";
    headers["Annotator"] = 42;
    const std::vector<std::string> lines = lines_of(g.to_pgn(headers));
    // Seven standard tags, the added Annotator, SetUp, FEN, the empty line and one line of moves
    // make 12. It is an ASSERT because the fixed indexes below rely on it.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "[Event \"Casual game\"]");
    EXPECT_EQ(lines[1], "[Site \"Torvane\"]");
    // [Date "YYYY.MM.DD"]
    const std::string date = lines[2];
    // 7 characters of opening, 10 of date and 2 of closing make 19. The dots fall at 7 + 4 = 11
    // and 11 + 3 = 14; only the shape is checked, since the date varies.
    ASSERT_EQ(date.size(), 19u) << date;
    EXPECT_EQ(date.substr(0, 7), "[Date \"");
    EXPECT_EQ(date.substr(17), "\"]");
    for (size_t i = 7; i < 17; ++i)
        EXPECT_TRUE(i == 11 || i == 14 ? date[i] == '.' : std::isdigit(date[i])) << date;
    EXPECT_EQ(lines[3], "[Round \"-\"]");
    EXPECT_EQ(lines[4], "[White \"Ann 'the rook' Lee\"]");
    EXPECT_EQ(lines[5], "[Black \"Computer (easy)\"]");
    EXPECT_EQ(lines[6], "[Result \"*\"]");
    EXPECT_EQ(lines[7], "[Annotator \"42\"]");
    EXPECT_EQ(lines[8], "[SetUp \"1\"]");
    EXPECT_EQ(lines[9], "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12\"]");
    EXPECT_EQ(lines[10], "");
    // Black moves first from this start, so the number 12 takes three dots and White's reply
    // begins move 13.
    EXPECT_EQ(lines[11], "12... e5 13. Nf3 *");
}

TEST(Pgn, MoveTextNumberingAndResult) {
    ChessGame g;
    EXPECT_EQ(move_text(g.to_pgn()), "*\n");
    EXPECT_EQ(g.to_pgn().find("SetUp"), std::string::npos);
    ASSERT_TRUE(g.play_san("e4"));
    ASSERT_TRUE(g.play_san("e5"));
    ASSERT_TRUE(g.play_san("Nf3"));
    EXPECT_EQ(move_text(g.to_pgn()), "1. e4 e5 2. Nf3 *\n");
    ASSERT_TRUE(g.resign(Chess::BLACK));
    EXPECT_EQ(move_text(g.to_pgn()), "1. e4 e5 2. Nf3 1-0\n");
    EXPECT_NE(g.to_pgn().find("[Result \"1-0\"]"), std::string::npos);

    // A line break in a tag value would end the tag line early.
    Dict headers = Dict::object();
    headers["Site"] = "two\nlines";
    EXPECT_NE(g.to_pgn(headers).find("[Site \"two lines\"]\n"), std::string::npos);
}

TEST(Pgn, LongMoveTextWrapsAtWords) {
    Rng rng(11);
    ChessGame g;
    while (!g.is_over() && g.moves.size() < 160) {
        const std::vector<int32_t> legal = g.legal_moves();
        // The loop condition guarantees a legal move, and range includes its upper bound, hence
        // size - 1.
        ASSERT_TRUE(g.play(legal[rng.range(0, static_cast<int64_t>(legal.size()) - 1)]));
    }
    const std::string text = move_text(g.to_pgn());
    ASSERT_EQ(text.back(), '\n');
    std::string joined;
    for (const std::string& line : lines_of(text)) {
        EXPECT_LE(line.size(), 80u);
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        // The next word would not have fitted on this line.
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    // Rebuilds the unwrapped text from san: index 0 gives "1. " and White's move, index 1 adds
    // Black's move and raises the number to 2.
    std::string expected;
    int number = 1;
    for (size_t i = 0; i < g.san.size(); ++i) {
        if (i % 2 == 0) expected += std::to_string(number) + ". ";
        expected += g.san[i] + " ";
        if (i % 2 == 1) ++number;
    }
    expected += g.is_over() ? g.result : "*";
    EXPECT_EQ(joined, expected);
    const std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
        // A line of 77 before "Nf3" passes, as 77 + 1 + 3 = 81; one of 76 fails, since the word
        // would have fitted exactly in 80.
        EXPECT_GT(lines[i].size() + 1 + next_word.size(), 80u);
    }
}

}  // namespace

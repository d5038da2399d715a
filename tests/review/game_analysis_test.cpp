// The analyser on real games with known marks, its time slices, and the stored form
// of an analysis kept with an archived game.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/game.h"
#include "core/notation.h"
#include "core/pgn_reader.h"
#include "review/game_analyser.h"
#include "review/hint.h"

namespace {

// Small budgets keep the tests quick; the marks below hold from far smaller ones.
constexpr int64_t TEST_NODES = 30000;

ChessGame game_of(const std::vector<std::string>& uci, const char* fen = Chess::START_FEN) {
    ChessGame g(fen);
    for (const std::string& m : uci) EXPECT_TRUE(g.play_uci(m)) << m;
    return g;
}

GameAnalysis analyse(const ChessGame& g, int64_t nodes = TEST_NODES) {
    GameAnalyser a(nodes);
    a.start(g);
    a.run_blocking();
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(a.analysis().complete());
    return a.analysis();
}

TEST(GameAnalyser, MarksTheMovesOfKnownGames) {
    struct Case {
        const char* name;
        std::vector<std::string> moves;
        // The label of every ply, in order; ANY where the move lies near a boundary.
        std::vector<int> labels;
    };
    using L = WinModel::Label;
    constexpr int ANY = -1;
    const Case cases[] = {
        // 2...Qg5 puts the queen where the knight takes it.
        {"hangs the queen",
         {"e2e4", "e7e5", "g1f3", "d8g5", "f3g5"},
         {L::GOOD, L::GOOD, L::GOOD, L::BLUNDER, L::GOOD}},
        // 2...Nc6 misses Qh4 mate.
        {"misses mate in one", {"f2f3", "e7e5", "g2g4", "b8c6"}, {ANY, L::GOOD, L::BLUNDER, L::BLUNDER}},
        // 2.g4 allows the mate, which Black gives.
        {"allows mate", {"f2f3", "e7e5", "g2g4", "d8h4"}, {ANY, L::GOOD, L::BLUNDER, L::GOOD}},
        {"a quiet opening",
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"},
         std::vector<int>(10, L::GOOD)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChessGame g = game_of(c.moves);
        const GameAnalysis a = analyse(g);
        ASSERT_EQ(a.moves.size(), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i) {
            if (c.labels[i] != ANY) {
                EXPECT_EQ(a.moves[i].label, c.labels[i]) << "ply " << i;
            }
        }
        int marked[2] = {0, 0};
        for (const MoveReview& m : a.moves) marked[m.mover] += m.label != L::GOOD;
        for (int side = 0; side < 2; ++side) {
            const SideSummary& s = a.sides[static_cast<size_t>(side)];
            EXPECT_EQ(s.counts[1] + s.counts[2] + s.counts[3], marked[side]);
            if (marked[side] == 0) {
                EXPECT_GT(s.accuracy, 90.0);
            }
        }
    }
}

// 5. Ke2 costs White about 2 pawns (Stockfish at depth 14: +0.15 before, -1.83 after),
// a blunder. One search per position at this budget saw the position before it a
// little worse for White than it is and the move as an inaccuracy; the second pass
// searches both positions again, the one after the move first.
TEST(GameAnalyser, TheSecondPassMarksABlunderTheFirstTakesForAnInaccuracy) {
    const GameAnalysis a =
        analyse(game_of({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "c2c3", "g8f6", "e1e2"}));
    EXPECT_GE(a.moves[8].label, WinModel::MISTAKE)
        << a.positions[8].pgn_text() << " " << a.positions[9].pgn_text();
    EXPECT_TRUE(a.refined[8] && a.refined[9]);
}

TEST(GameAnalyser, EndPositionsAndForcedMovesNeedNoSearch) {
    // Fool's mate: the last position is mated, and the one before is a mate in one
    // for Black found by the search.
    const GameAnalysis mate = analyse(game_of({"f2f3", "e7e5", "g2g4", "d8h4"}));
    EXPECT_EQ(mate.positions[4].pgn_text(), "#-0");
    EXPECT_EQ(mate.positions[3].pgn_text(), "#-1");
    EXPECT_EQ(Chess::move_to_uci(mate.positions[3].best_move), "d8h4");
    EXPECT_EQ(mate.positions[4].best_move, 0);

    // White's king, in check from the rook on a1, can only take the rook on g2:
    // the position's value is the next one's.
    ChessGame forced("7k/8/8/8/8/8/6r1/r6K w - - 0 1");
    ASSERT_EQ(forced.legal_moves().size(), 1u);
    ASSERT_TRUE(forced.play(forced.legal_moves()[0]));
    ASSERT_TRUE(forced.play_uci("a1a2"));
    const GameAnalysis f = analyse(forced);
    EXPECT_TRUE(f.positions[0].known);
    EXPECT_EQ(f.positions[0].is_mate, f.positions[1].is_mate);
    EXPECT_EQ(f.positions[0].cp, f.positions[1].cp);
    EXPECT_EQ(f.moves[0].label, WinModel::GOOD);

    // A stalemate: the end position is a draw by rule.
    ChessGame s2("k7/2Q5/8/8/8/8/8/7K w - - 0 1");
    ASSERT_TRUE(s2.play_uci("c7b6"));
    ASSERT_EQ(s2.reason, ChessGame::REASON_STALEMATE);
    const GameAnalysis s = analyse(s2);
    EXPECT_EQ(s.positions[1].pgn_text(), "0.00");
    EXPECT_EQ(s.moves[0].label, WinModel::BLUNDER);  // a won queen ending thrown away
}

// Regression: the search took a return to any earlier position of the game as a
// draw, so a won ending whose moves passed a position a second time read as 0.00.
TEST(GameAnalyser, APositionSeenOnceBeforeIsNoDraw) {
    const GameAnalysis a =
        analyse(game_of({"g1g2", "h8h7", "g2g1", "h7h8", "g1g2", "h8h7"}, "7k/8/5K2/8/8/8/8/6Q1 w - - 0 1"));
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const PositionEval& p = a.positions[i];
        EXPECT_TRUE(p.is_mate || p.cp > 500) << "position " << i << ": " << p.pgn_text();
    }
    for (const MoveReview& m : a.moves) EXPECT_EQ(m.label, WinModel::GOOD);
}

TEST(GameAnalyser, SlicesGiveTheBlockingResultAndCanBeSteppedMeanwhile) {
    const ChessGame g = game_of({"e2e4", "e7e5", "g1f3", "d8g5", "f3g5", "f8c5"});
    const GameAnalysis whole = analyse(g);

    GameAnalyser a(TEST_NODES);
    a.start(g);
    double last = -1;
    int slices = 0;
    while (!a.step(2000)) {
        ++slices;
        // What is known is readable at every step, and only grows.
        EXPECT_GE(a.progress(), last);
        last = a.progress();
        const GameAnalysis& part = a.analysis();
        for (size_t i = 0; i < part.moves.size(); ++i)
            if (part.moves[i].known) {
                EXPECT_TRUE(part.positions[i].known && part.positions[i + 1].known);
            }
    }
    EXPECT_GT(slices, 5);
    EXPECT_EQ(a.progress(), 1.0);
    ASSERT_EQ(a.analysis().positions.size(), whole.positions.size());
    for (size_t i = 0; i < whole.positions.size(); ++i) {
        EXPECT_EQ(a.analysis().positions[i].pgn_text(), whole.positions[i].pgn_text()) << i;
        EXPECT_EQ(a.analysis().positions[i].best_move, whole.positions[i].best_move) << i;
    }
}

TEST(GameAnalysis, StoredFormRoundTripsAndResumes) {
    const ChessGame g = game_of({"e2e4", "e7e5", "g1f3", "d8g5", "f3g5"});
    const GameAnalysis a = analyse(g);
    const Dict stored = a.to_dict();
    const std::optional<GameAnalysis> back = GameAnalysis::from_dict(stored, g);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->to_dict(), stored);
    EXPECT_EQ(back->moves[3].label, WinModel::BLUNDER);
    EXPECT_EQ(back->sides[1].counts[3], 1);

    // A stored analysis with the same budget is taken over: nothing is searched again.
    GameAnalyser resumed(TEST_NODES);
    resumed.start(g, back);
    EXPECT_EQ(resumed.progress(), 1.0);
    EXPECT_TRUE(resumed.step(1));

    // One from before the second pass (no flags, no deep budget), or made another
    // way (an older version, or none stored: the search's own centipawns), is
    // analysed afresh.
    Dict one_pass = stored;
    one_pass.erase("deep");
    one_pass.erase("refined");
    Dict older = stored;
    older["version"] = GameAnalyser::VERSION - 1;
    Dict unversioned = stored;
    unversioned.erase("version");
    for (const Dict& other : {one_pass, older, unversioned}) {
        const std::optional<GameAnalysis> read = GameAnalysis::from_dict(other, g);
        ASSERT_TRUE(read) << other.dump();
        GameAnalyser again(TEST_NODES);
        again.start(g, read);
        EXPECT_LT(again.progress(), 1.0) << other.dump();
        again.run_blocking();
        EXPECT_EQ(again.analysis().to_dict(), stored);
    }

    // Stopped within the second pass and stored, an analysis goes on from there:
    // what the second pass settled is kept, and the rest is done.
    GameAnalyser cut(TEST_NODES);
    cut.start(g);
    const auto settled = [](const GameAnalysis& x) {
        return std::count(x.refined.begin(), x.refined.end(), true);
    };
    while (!cut.done() && settled(cut.analysis()) == 0) cut.step(2000);
    ASSERT_FALSE(cut.done());
    const std::optional<GameAnalysis> midway = GameAnalysis::from_dict(cut.analysis().to_dict(), g);
    ASSERT_TRUE(midway);
    GameAnalyser goes_on(TEST_NODES);
    goes_on.start(g, midway);
    EXPECT_GE(goes_on.progress(), 0.5);
    goes_on.run_blocking();
    const GameAnalysis& end = goes_on.analysis();
    for (size_t i = 0; i < end.positions.size(); ++i)
        if (midway->refined[i]) {
            EXPECT_EQ(end.positions[i].pgn_text(), midway->positions[i].pgn_text()) << i;
        }
    EXPECT_EQ(end.moves[3].label, WinModel::BLUNDER);
    EXPECT_GT(settled(end), settled(*midway));

    // A partial one resumes from its first unknown position.
    Dict partial = stored;
    partial["evals"] = "0.30 0.25 ? ? ? ?";
    partial["best"] = "e2e4 e7e5 - - - -";
    const std::optional<GameAnalysis> p = GameAnalysis::from_dict(partial, g);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->known_positions(), 2);
    EXPECT_FALSE(p->complete());
}

TEST(GameAnalysis, StoredFormsThatDoNotFitTheGameAreRefused) {
    const ChessGame g = game_of({"e2e4", "e7e5"});
    const Dict good{{"nodes", 1000}, {"evals", "0.30 0.25 0.30"}, {"best", "e2e4 e7e5 g1f3"}};
    ASSERT_TRUE(GameAnalysis::from_dict(good, g));
    const std::pair<const char*, const char*> bad[] = {
        {"0.30 0.25", "e2e4 e7e5"},                  // too short for the game
        {"0.30 0.25 0.30 0.1", "e2e4 e7e5 g1f3 -"},  // too long
        {"0.30 abc 0.30", "e2e4 e7e5 g1f3"},         // not an evaluation
        {"0.30 #x 0.30", "e2e4 e7e5 g1f3"},
        {"0.30 0.25 0.30", "e2e4 e2e4 g1f3"},  // not legal where it stands
        {"0.30 0.25 0.30", "e2e4 e7e5 zz"},
    };
    for (auto [evals, best] : bad) {
        Dict d = good;
        d["evals"] = evals;
        d["best"] = best;
        EXPECT_FALSE(GameAnalysis::from_dict(d, g)) << evals << " / " << best;
    }
    EXPECT_FALSE(GameAnalysis::from_dict(Dict::array(), g));
    EXPECT_FALSE(GameAnalysis::from_dict(Dict{{"evals", 3}, {"best", ""}}, g));
    // The second pass's flags: one '0' or '1' per position.
    for (const Dict& flags : {Dict("01"), Dict("0110"), Dict("0x1"), Dict(7)}) {
        Dict d = good;
        d["refined"] = flags;
        EXPECT_FALSE(GameAnalysis::from_dict(d, g)) << flags.dump();
    }
    Dict d = good;
    d["refined"] = "101";
    const std::optional<GameAnalysis> flagged = GameAnalysis::from_dict(d, g);
    ASSERT_TRUE(flagged);
    EXPECT_EQ(flagged->refined, (std::vector<bool>{true, false, true}));
}

TEST(GameAnalysis, AnnotatedPgnReadsBackToTheSameMoves) {
    const ChessGame g = game_of({"f2f3", "e7e5", "g2g4", "d8h4"});
    const GameAnalysis a = analyse(g);
    const std::string pgn = a.annotated_pgn(g, Dict{{"White", "Ann"}, {"Black", "Bob"}});
    EXPECT_NE(pgn.find("[WhiteAccuracy \""), std::string::npos);
    // Black's two moves lose next to nothing.
    const size_t black = pgn.find("[BlackAccuracy \"");
    ASSERT_NE(black, std::string::npos);
    EXPECT_GT(std::stod(pgn.substr(black + 16)), 95.0) << pgn;
    std::string flat = pgn;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find("2. g4 $4 { [%eval #-1] } 2... Qh4# { [%eval #-0] } 0-1"), std::string::npos) << pgn;
    const PgnReader::Result back = PgnReader::read(pgn);
    ASSERT_EQ(back.games.size(), 1u);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(back.games[0].game.moves, g.moves);
    EXPECT_EQ(back.games[0].tag("White"), "Ann");
}

// Regression: a wrapped line could start inside a comment, with "[%eval", which
// readers take for a tag pair. Comments stay whole on their line.
TEST(GameAnalysis, AnnotatedLinesNeverOpenInsideAComment) {
    ChessGame g;
    for (int i = 0; i < 10; ++i)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"})
            if (!g.is_over()) g.play_uci(m);
    // Comments of every length a note can have, so that some would straddle a break.
    std::vector<std::string> notes;
    for (size_t i = 0; i < g.moves.size(); ++i)
        notes.push_back(std::string(i % 3 == 0 ? "$6 " : "") + "{ [%eval " + std::string(1 + i % 5, '1') +
                        ".05] }");
    const std::string pgn = g.to_pgn(Dict::object(), notes);
    std::istringstream lines(pgn);
    bool tags = true;
    int moves_lines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            tags = false;
            continue;
        }
        if (tags) continue;
        ++moves_lines;
        EXPECT_NE(line.rfind("[", 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '{'), std::count(line.begin(), line.end(), '}'))
            << line;
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_GT(moves_lines, 3);
}

// A search's score from the side to move, as White's evaluation: centipawns in
// the win model's scale, mates as they are.
TEST(GameAnalyser, SearchScoresReadFromWhitesSide) {
    struct Case {
        int score, side;
        const char* text;
    };
    const Case cases[] = {
        {100, Chess::WHITE, "1.39"},
        {100, Chess::BLACK, "-1.39"},
        {-250, Chess::BLACK, "3.29"},
        {ChessSearch::MATE - 1, Chess::WHITE, "#1"},     // mates next move
        {ChessSearch::MATE - 3, Chess::BLACK, "#-2"},    // Black mates in two
        {-(ChessSearch::MATE - 2), Chess::BLACK, "#1"},  // Black is mated next move
    };
    for (const Case& c : cases) {
        ChessSearch search;
        search.best_score = c.score;
        EXPECT_EQ(GameAnalyser::eval_of(search, c.side).pgn_text(), c.text) << c.score << " side " << c.side;
    }
}

// Material that seldom wins whatever its count: scores there are taken toward 0, so
// that a drawn rook-and-pawn ending our evaluation rates +2.6 marks no blunders as the
// lead comes and goes.
TEST(GameAnalyser, DrawishMaterialScoresNearerZero) {
    struct Case {
        const char* fen;
        int divisor;
    };
    const Case cases[] = {
        {"4k3/r7/8/8/8/8/8/3BK2R w - - 0 1", 4},      // rook and bishop against rook
        {"4k1nr/8/8/8/8/8/8/R3K3 b - - 0 1", 4},      // the same for Black, with a knight
        {"4k3/8/8/8/8/8/n7/4K2R w - - 0 1", 4},       // rook against a minor
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 4},     // two knights against a bare king
        {"4k3/8/8/8/8/8/n7/2B1KB2 w - - 0 1", 1},     // the bishop pair against a knight wins
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 1},        // rook against a bare king
        {"4k3/r7/8/8/8/8/8/3QK3 w - - 0 1", 1},       // queen against rook
        {"5k2/2R5/6P1/5K2/8/8/r7/8 w - - 38 71", 2},  // rook and pawn against rook
        {"4k3/8/8/8/8/8/b3P3/4K2R w - - 0 1", 1},     // rook and pawn against bishop
        {"4k3/r7/8/8/8/8/4PP2/4K2R w - - 0 1", 1},    // two pawns
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1},       // pawn ending: the search sees it through
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},        {Chess::START_FEN, 1},
    };
    for (const Case& c : cases) {
        const std::optional<ChessPosition> pos = ChessPosition::from_fen(c.fen);
        ASSERT_TRUE(pos) << c.fen;
        EXPECT_EQ(GameAnalyser::drawish_divisor(*pos), c.divisor) << c.fen;
    }
    // In a search's result: centipawns divided, mates as they are.
    ChessSearch search;
    search.pos = *ChessPosition::from_fen(cases[0].fen);
    search.best_score = 100;
    EXPECT_EQ(GameAnalyser::eval_of(search, Chess::WHITE).pgn_text(), "0.34");
    search.best_score = ChessSearch::MATE - 3;
    EXPECT_EQ(GameAnalyser::eval_of(search, Chess::WHITE).pgn_text(), "#2");
}

TEST(PositionEval, PgnTextsReadBack) {
    const char* texts[] = {"0.35", "-1.20", "0.00", "#3", "#-2", "#0", "#-0", "10.41"};
    for (const char* t : texts) EXPECT_EQ(PositionEval::from_pgn_text(t).pgn_text(), t);
    const char* bad[] = {"", "#", "#-", "x", "1.2.3", "#3x", "nan", "inf", "1e300"};
    for (const char* t : bad) EXPECT_FALSE(PositionEval::from_pgn_text(t).known) << t;
    EXPECT_EQ(PositionEval::centipawns(-1).pgn_text(), "-0.01");
}

}  // namespace

namespace {

TEST(Hint, NeverAnIllegalMoveNorOneTheReviewWouldMark) {
    struct Case {
        const char* fen;
        const char* name;
    };
    const Case cases[] = {
        {"r1b1kbnr/pppp1ppp/2n5/4p1q1/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "the queen to take"},
        {"rnb1kbnr/pppp1ppp/8/4p1q1/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", "the queen attacked"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "mate in one"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "back-rank mate"},
        {"r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w KQkq - 0 1", "a quiet position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChessGame g(c.fen);
        const int32_t hint = Hint::best_move(g);
        const std::vector<int32_t> legal = g.legal_moves();
        ASSERT_NE(std::find(legal.begin(), legal.end(), hint), legal.end());
        ChessGame after = g;
        ASSERT_TRUE(after.play(hint));
        const GameAnalysis a = analyse(after);
        EXPECT_EQ(a.moves[0].label, WinModel::GOOD) << ChessNotation::to_san(g.pos, hint);
        EXPECT_LE(a.moves[0].drop, WinModel::HINT_TOLERANCE);
    }
    EXPECT_EQ(Hint::best_move(game_of({"f2f3", "e7e5", "g2g4", "d8h4"})), 0);  // over
}

}  // namespace

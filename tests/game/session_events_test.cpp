// The session's events in order for each kind of turn, the undo rule, pausing,
// and restoring from a session record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "common/log.h"
#include "core/chess.h"
#include "game/computer_controller.h"
#include "game/game_session.h"
#include "game/human_controller.h"

namespace {

// Records every event of a session as a line of text.
struct EventLog {
    // One entry per event in the order the session emits them, so comparing the whole vector
    // checks order and absence of extra events at once.
    std::vector<std::string> lines;
    Connections links;
    std::vector<Dict> summaries;

    // The slots capture this, so a log must stay where it was built: a copy or a moved log would
    // leave them writing to the old object. Build it before a start or restore to record that
    // call's events, or after the set-up moves to record only what follows.
    explicit EventLog(GameSession& s) {
        // The integer move is turned back into UCI text, so a pawn push with no capture reads
        // "move e2e4 e4 0".
        links += s.move_played.connect([this](int32_t m, const std::string& san, int cap) {
            lines.push_back("move " + Chess::move_to_uci(m) + " " + san + " " + std::to_string(cap));
        });
        links += s.undone.connect([this](int plies) { lines.push_back("undone " + std::to_string(plies)); });
        links += s.turn_started.connect([this](int c) { lines.push_back("turn " + std::to_string(c)); });
        links += s.thinking_changed.connect(
            [this](bool t) { lines.push_back(std::string("thinking ") + (t ? "on" : "off")); });
        // The text line keeps only the reason. The full summary is stored as well, so tests can
        // check its fields and, by its count, that the game ended once.
        links += s.game_ended.connect([this](const Dict& d) {
            lines.push_back("ended " + d["reason"].get<std::string>());
            summaries.push_back(d);
        });
    }
    void clear() { lines.clear(); }
};

// The text is resolved against the position as it stands now, because the encoded integer depends
// on it. Look up each move just before submitting it, not in advance.
int32_t find(GameSession& s, const char* uci) {
    return s.game.pos.move_from_uci(uci);
}

// Steps frames until the computer has moved or the limit is reached.
void run_computer(GameSession& s, int max_frames = 2000) {
    // The limit is 2000 frames of 0.05 s, or 100 simulated seconds. Reaching it raises no failure
    // here, so callers check the move count themselves. The loop also stops when the game is over,
    // since the computer can end a game by a draw claim without adding a move.
    const size_t before = s.game.moves.size();
    for (int i = 0; i < max_frames && s.game.moves.size() == before && !s.game.is_over(); ++i)
        s.process(0.05);
}

}  // namespace

TEST(GameSession, PersonsMoveThenComputerThinksThenItsTurn) {
    GameSession s;
    s.start_ai_game("easy", Chess::WHITE, 1);
    EventLog log(s);
    ASSERT_TRUE(s.is_human_turn());
    ASSERT_TRUE(s.submit_human_move(find(s, "e2e4")));
    // All three events arrive inside submit_human_move, before any frame runs. The computer's
    // search is announced ahead of its turn, and turn 1 is Black.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"move e2e4 e4 0", "thinking on", "turn 1"}));
    log.clear();
    run_computer(s);
    ASSERT_EQ(s.game.moves.size(), 2u);
    // Asserted rather than expected, because the next lines index the first three entries.
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "thinking off");
    // rfind with position 0 is a prefix test. Which move the computer picks is left open.
    EXPECT_EQ(log.lines[1].rfind("move ", 0), 0u);
    EXPECT_EQ(log.lines[2], "turn 0");
}

TEST(GameSession, ComputerAsWhiteBeginsAtOnceAndNeverBefore350ms) {
    GameSession s;
    // Connected before the start, because the computer's first turn begins within start_ai_game
    // itself.
    EventLog log(s);
    s.start_ai_game("easy", Chess::BLACK, 3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"thinking on", "turn 0"}));
    // 0.34 s of frames: thinking may be done, but the move is held back.
    for (int i = 0; i < 34; ++i) s.process(0.01);
    EXPECT_TRUE(s.game.moves.empty());
    // Now up to 20 more simulated seconds are allowed, as only the lower limit on the reply time
    // is checked closely.
    for (int i = 0; i < 2000 && s.game.moves.empty(); ++i) s.process(0.01);
    EXPECT_EQ(s.game.moves.size(), 1u);
    EXPECT_FALSE(s.can_undo()) << "the computer's first move alone cannot be taken back";
}

TEST(GameSession, GameEndingMoveAnnouncesTheEndRightAfterTheMove) {
    GameSession s;
    s.start_local_game();
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) ASSERT_TRUE(s.submit_human_move(find(s, m)));
    // Connected after three moves, so the log holds only what the mating move causes. No "turn"
    // line may follow the end.
    EventLog log(s);
    ASSERT_TRUE(s.submit_human_move(find(s, "d8h4")));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"move d8h4 Qh4# 0", "ended checkmate"}));
    ASSERT_EQ(log.summaries.size(), 1u);
    EXPECT_EQ(log.summaries[0]["outcome"], "black");
    EXPECT_EQ(log.summaries[0]["category"], "local");
    // Full moves are plies halved and rounded up: 4 plies give 2.
    EXPECT_EQ(log.summaries[0]["moves"], 2);
    EXPECT_EQ(log.summaries[0]["plies"], 4);
    EXPECT_FALSE(s.can_undo());
    EXPECT_FALSE(s.submit_human_move(find(s, "a2a3")));
}

TEST(GameSession, UndoCountsDependOnWhoIsToMove) {
    struct Case {
        const char* name;
        bool local;
        int human;
        bool wait_for_computer;
        // Plies taken back. While the computer thinks, only e2e4 is on the board, so 1 goes; once
        // it has replied, its move and the person's both go, so 2. In each case White is to move
        // again.
        int expected;
    };
    const Case cases[] = {
        {"local takes one ply", true, Chess::WHITE, false, 1},
        {"while the computer thinks", false, Chess::WHITE, false, 1},
        {"on the person's turn", false, Chess::WHITE, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSession s;
        if (c.local)
            s.start_local_game();
        else
            s.start_ai_game("easy", c.human, 5);
        ASSERT_TRUE(s.submit_human_move(find(s, "e2e4")));
        if (c.wait_for_computer) run_computer(s);
        // Connected after the moves, so the first and last lines belong to the undo alone.
        EventLog log(s);
        EXPECT_EQ(s.undo(), c.expected);
        EXPECT_TRUE(s.undo_used);
        EXPECT_TRUE(s.summary()["assisted"].get<bool>());
        ASSERT_FALSE(log.lines.empty());
        // Only here is a search running when undo is called, and its end must be announced before
        // anything else.
        if (!c.local && !c.wait_for_computer) {
            EXPECT_EQ(log.lines.front(), "thinking off");
        }
        EXPECT_EQ(log.lines.back(), "turn 0");
    }
}

TEST(GameSession, PersonAsBlackMayUndoOnlyAfterReplying) {
    GameSession s;
    s.start_ai_game("easy", Chess::BLACK, 9);
    run_computer(s);
    ASSERT_EQ(s.game.moves.size(), 1u);
    EXPECT_FALSE(s.can_undo());
    // The computer's opening move isn't fixed, so the reply is whichever legal move comes first.
    ASSERT_TRUE(s.submit_human_move(s.game.legal_moves().front()));
    EXPECT_TRUE(s.can_undo());
    EXPECT_EQ(s.undo(), 1) << "the computer is thinking: only the person's reply goes";
}

TEST(GameSession, ResignationEndsOnceWithTheRightOutcome) {
    GameSession ai;
    ai.start_ai_game("medium", Chess::WHITE, 2);
    EventLog log(ai);
    ai.resign();
    // The second call must have no effect; the single summary below shows that the end isn't
    // announced again.
    ai.resign();
    ASSERT_EQ(log.summaries.size(), 1u);
    // Against the computer the outcome is told from the person's side; in the local game below it
    // names the winning colour instead.
    EXPECT_EQ(log.summaries[0]["outcome"], "loss");
    EXPECT_EQ(log.summaries[0]["reason"], "resignation");

    GameSession local;
    local.start_local_game();
    ASSERT_TRUE(local.submit_human_move(find(local, "e2e4")));
    EventLog local_log(local);
    local.resign();  // Black is to move and resigns
    ASSERT_EQ(local_log.summaries.size(), 1u);
    EXPECT_EQ(local_log.summaries[0]["outcome"], "white");
    EXPECT_EQ(local_log.summaries[0]["result"], "1-0");
}

TEST(GameSession, AgreementOnlyInLocalGames) {
    GameSession s;
    s.start_ai_game("easy", Chess::WHITE, 1);
    EXPECT_FALSE(s.agree_draw());
    EXPECT_FALSE(s.game.is_over());
    // Starting a local game on the same session replaces the unfinished computer game, and the
    // draw is then accepted.
    s.start_local_game();
    EXPECT_TRUE(s.agree_draw());
    EXPECT_EQ(s.game.reason, "agreement");
}

TEST(GameSession, ComputerClaimsARepetitionOnlyWhenNotAhead) {
    // The knights shuffle until a threefold claim is open on the computer's (Black's)
    // turn. With White's knight developed Black stands worse and claims; a queen up
    // it plays on.
    struct Case {
        const char* fen;
        bool claims;
    };
    // Both cases replay the same nine plies. The position with White's knight on f3 and Black to
    // move arises after plies 1, 5 and 9, which opens the claim. The starting position has also
    // occurred three times by ply 8, so a repetition alone must not end the game during the
    // replay.
    const Case cases[] = {
        {"4k1n1/p7/8/8/8/8/P7/4K1N1 w - - 0 1", true},
        {"3qk1n1/p7/8/8/8/8/P7/4K1N1 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        GameSession s;
        Dict record = {{"game",
                        {{"start_fen", c.fen},
                         {"moves", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}},
                         {"result", ""},
                         {"reason", ""},
                         {"winner", -1}}},
                       {"mode", "ai"},
                       {"difficulty", "easy"},
                       {"human_color", 0}};
        // Connected before restore, since the computer decides whether to claim inside that call.
        EventLog log(s);
        ASSERT_TRUE(s.restore(record));
        if (c.claims) {
            // A claim leaves neither a "thinking" nor a "turn" line: it is settled before the turn
            // is announced.
            EXPECT_EQ(log.lines, (std::vector<std::string>{"ended threefold_repetition"}));
            EXPECT_EQ(log.summaries.at(0)["outcome"], "draw");
        } else {
            EXPECT_FALSE(s.game.is_over());
            EXPECT_TRUE(s.is_computer_thinking());
        }
    }
}

TEST(GameSession, PauseStopsClockAndSearch) {
    GameSession s;
    s.start_ai_game("easy", Chess::BLACK, 4);
    s.paused = true;
    // Ten simulated seconds, far beyond the 350 ms for which a move is held back, so a search or
    // clock still running would show.
    for (int i = 0; i < 100; ++i) s.process(0.1);
    EXPECT_EQ(s.play_seconds, 0.0);
    EXPECT_TRUE(s.game.moves.empty());
    s.paused = false;
    run_computer(s);
    EXPECT_EQ(s.game.moves.size(), 1u);
    EXPECT_GT(s.play_seconds, 0.0);
}

TEST(GameSession, SummaryRoundsSecondsHalfUp) {
    GameSession s;
    s.start_local_game();
    // A tie, which tells the rounding rules apart: half up gives 3, half to even would give 2. No
    // frame runs afterwards, so the clock stays at 2.5.
    s.play_seconds = 2.5;
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) ASSERT_TRUE(s.submit_human_move(find(s, m)));
    Dict d = s.summary();
    EXPECT_EQ(d["seconds"], 3);
    EXPECT_EQ(d["moves"], 2);
    // Compared as a list, so the order of the keys counts as well as their names. Adding, removing
    // or reordering a summary field means changing this list.
    const std::vector<std::string> keys = {"id",       "category",   "mode",    "outcome", "result",
                                           "reason",   "color",      "moves",   "plies",   "seconds",
                                           "assisted", "started_at", "ended_at"};
    std::vector<std::string> got;
    for (auto& [k, v] : d.items()) got.push_back(k);
    EXPECT_EQ(got, keys);
}

TEST(GameSession, RestoreRefusesBadRecordsWithoutTouchingTheSession) {
    GameSession s;
    s.start_local_game();
    ASSERT_TRUE(s.submit_human_move(find(s, "e2e4")));
    const Dict before = s.to_dict();
    // In order: not an object, an unknown mode, an illegal move, a game already finished by
    // checkmate, and a game that is text instead of an object.
    const Dict bad[] = {
        Dict::array(),
        {{"mode", "online"}},
        {{"game", {{"moves", {"e2e5"}}}}, {"mode", "local"}},
        {{"game", {{"moves", {"f2f3", "e7e5", "g2g4", "d8h4"}}}}, {"mode", "local"}},
        {{"game", "e2e4"}, {"mode", "ai"}},
    };
    for (const Dict& record : bad) {
        SCOPED_TRACE(record.dump());
        EXPECT_FALSE(s.restore(record));
        // The whole saved state is compared, so a restore that fails halfway must not leave even
        // one field changed.
        EXPECT_EQ(s.to_dict(), before);
        EXPECT_TRUE(s.is_human_turn());
    }
}

TEST(GameSession, RestoreContinuesTheSameGame) {
    GameSession a;
    a.start_ai_game("hard", Chess::WHITE, 8);
    ASSERT_TRUE(a.submit_human_move(find(a, "d2d4")));
    // 12.25 has an exact binary form, so the restored clock can be compared for equality.
    a.play_seconds = 12.25;
    Dict record = a.to_dict();
    // An unknown level doesn't make the record unusable; it falls back to "medium", though the
    // game was started as "hard".
    record["difficulty"] = "impossible";

    GameSession b;
    EventLog log(b);
    ASSERT_TRUE(b.restore(record));
    EXPECT_EQ(b.difficulty, "medium");
    EXPECT_EQ(b.game.fen(), a.game.fen());
    EXPECT_EQ(b.game_id, a.game_id);
    EXPECT_EQ(b.play_seconds, 12.25);
    EXPECT_TRUE(b.is_computer_thinking()) << "the computer to move begins in the same call";
    // Replaying the stored d2d4 emits no "move" line; listeners hear only the turn that begins
    // now.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"thinking on", "turn 1"}));
}

// Regression: numbers beyond the 64-bit range in a session record were converted
// to integers unchecked (undefined behaviour; on x86 a start time of INT64_MIN and
// a negative "seconds" in the summary).
TEST(GameSession, RestoreAndSummaryStayInRangeForHugeNumbers) {
    constexpr int64_t NOW = 1;  // marks "the time of the restore": unreadable, as if missing
    struct Case {
        const char* json;
        int64_t started_at;
        int human_color;
        int64_t seconds;
    };
    // 18446744073709551615 is 2^64 - 1, too large for int64_t, so the restore time is used; -9e18
    // still fits and is kept. A colour of 3 becomes Black, while 1e300 and -1e300 fall back to
    // White. Huge play times stop at the limits of int64_t in the summary.
    const Case cases[] = {
        {R"({"mode":"local","started_at":1e300,"human_color":1e300,"play_seconds":1e300})", NOW, Chess::WHITE,
         INT64_MAX},
        {R"({"mode":"local","started_at":18446744073709551615,"human_color":-1e300,"play_seconds":-1e300})",
         NOW, Chess::WHITE, INT64_MIN},
        {R"({"mode":"local","started_at":-9e18,"human_color":3,"play_seconds":2.5})", -9000000000000000000,
         Chess::BLACK, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        GameSession s;
        // Read before the restore, so that the start time can be checked between two readings; an
        // exact match could fail when the second changes in between.
        const int64_t before = Clock::unix_time();
        // These records have no "game" entry, and are accepted all the same.
        ASSERT_TRUE(s.restore(parse_dict(c.json)));
        if (c.started_at == NOW) {
            EXPECT_GE(s.started_at, before);
            EXPECT_LE(s.started_at, Clock::unix_time());
        } else {
            EXPECT_EQ(s.started_at, c.started_at);
        }
        EXPECT_EQ(s.human_color, c.human_color);
        EXPECT_EQ(s.summary()["seconds"].get<int64_t>(), c.seconds);
    }
}

TEST(GameSession, NewIdHasTheDocumentedShape) {
    const std::string a = GameSession::new_id(), b = GameSession::new_id();
    EXPECT_NE(a, b);
    const size_t dash = a.find('-');
    ASSERT_NE(dash, std::string::npos);
    // What follows the first dash is 16 characters long: with the dash at index 8, the whole id
    // would have 25, and 25 - 8 - 1 = 16.
    EXPECT_EQ(a.size() - dash - 1, 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef-"), std::string::npos);
}

// A controller that announces a move the position doesn't allow: nothing is played, a
// warning names the move, and the same side's turn starts over.
TEST(GameSession, IllegalMoveFromAControllerIsRefusedWithAWarning) {
    GameSession s;
    s.start_local_game();
    // Encoded while White is to move and used twice: first as a legal move, then as an illegal one
    // on Black's turn.
    const int32_t e2e4 = find(s, "e2e4");
    ASSERT_TRUE(s.submit_human_move(e2e4));
    EventLog log(s);
    WarningSink sink;
    // Emitting the signal directly goes round the controller's own check in submit, so the
    // session's check is the one that has to refuse.
    s.controllers[Chess::BLACK]->move_ready.emit(e2e4);
    EXPECT_EQ(s.game.moves.size(), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"turn 1"}));
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{"SESSION: rejected illegal move e2e4"}));
    EXPECT_TRUE(s.is_human_turn());
}

TEST(Controllers, HumanRefusesOutOfTurnAndSecondMoves) {
    ChessGame game;
    HumanController h(Chess::WHITE);
    int announced = 0;
    Connection c = h.move_ready.connect([&](int32_t) { ++announced; });
    const int32_t e4 = game.pos.move_from_uci("e2e4");
    EXPECT_FALSE(h.submit(e4)) << "before begin_turn";
    h.begin_turn(game);
    // Squares count from a1 = 0 along each rank, so e2 is 8 + 4 = 12 and e4 is 24 + 4 = 28. The
    // squares match e2e4, but a move must equal a legal one in full, flags included.
    EXPECT_FALSE(h.submit(Chess::encode_move(12, 28)))
        << "without the double-step flag it is another integer";
    EXPECT_TRUE(h.submit(e4));
    EXPECT_FALSE(h.submit(e4)) << "second move in the turn";
    // A new turn makes the controller accept moves again, so the refusal after cancel comes from
    // the cancel and not from the move made earlier.
    h.begin_turn(game);
    h.cancel();
    EXPECT_FALSE(h.submit(e4)) << "after cancel";
    HumanController black(Chess::BLACK);
    black.begin_turn(game);
    EXPECT_FALSE(black.submit(game.pos.move_from_uci("e7e5"))) << "wrong side to move";
    // Only the one accepted submit is announced; the refused ones emit nothing.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(h.display_name(), "White");
    EXPECT_EQ(HumanController(Chess::BLACK, "You").display_name(), "You");
}

TEST(Controllers, ComputerCancelAnnouncesOnceAndNoMove) {
    ChessGame game;
    ComputerController cc(Chess::WHITE, "hard", 1);
    std::vector<bool> thinking;
    int moves = 0;
    Connection a = cc.thinking_changed.connect([&](bool t) { thinking.push_back(t); });
    Connection b = cc.move_ready.connect([&](int32_t) { ++moves; });
    cc.begin_turn(game);
    // One frame of 10 ms starts the work but stays well inside the 350 ms wait, so cancel arrives
    // before a move can be announced.
    cc.process(0.01);
    cc.cancel();
    cc.cancel();
    // Five more simulated seconds, in which a result left over from the cancelled turn would come
    // out.
    for (int i = 0; i < 50; ++i) cc.process(0.1);
    EXPECT_EQ(thinking, (std::vector<bool>{true, false}));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(cc.display_name().rfind("Computer (", 0), 0u);
}

TEST(Controllers, ComputerWithOneLegalMoveStillWaits) {
    ChessGame game("1r6/8/8/8/8/2k5/8/K7 w - - 0 1");  // Ka2 is White's only move
    ASSERT_EQ(game.legal_moves().size(), 1u);
    ComputerController cc(Chess::WHITE, "easy", 1);
    int moves = 0;
    Connection b = cc.move_ready.connect([&](int32_t) { ++moves; });
    cc.begin_turn(game);
    // 34 frames make 0.34 s, just short of the 350 ms wait, which holds even with nothing to
    // choose between. The next 0.02 s brings the total to 0.36 s, and the move must come within
    // that very call.
    for (int i = 0; i < 34; ++i) cc.process(0.01);
    EXPECT_EQ(moves, 0);
    cc.process(0.02);
    EXPECT_EQ(moves, 1);
}

// The game screen through the real root node, headless: whole games by taps on
// the squares' screen points, two players with and without turning the board,
// promotion, en passant and castling on the board, undo, leaving and continuing,
// the game menu (pause, resignation, claims, agreement, turning, PGN), the results
// dialog after the last animation, typed moves, and the two layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <sstream>

#include "common/rng.h"
#include "core/notation.h"
#include "game_screen_harness.h"
#include "platform/os/os_services.h"
#include "ui/move_list.h"

namespace {

// Lets a case table name the ordinary start beside its special positions, and serves wherever a
// starting FEN has to be passed along with a list of moves.
constexpr const char* START = Chess::START_FEN;

// ---------------------------------------------------------------- whole games

// A greedy player: mate in one, else the biggest capture, else a pawn move, else
// anything, the choice among equals drawn from `rng`.
std::string choose_move(ChessGame& game, Rng& rng) {
    // Looked up by the type of the piece standing on the destination square. Taking a piece valued
    // 9 scores 100 + 90 = 190, one valued 5 scores 150, so every capture that finds its victim
    // there ranks above a pawn move at 50.
    static const int VALUE[7] = {0, 1, 3, 3, 5, 9, 0};
    std::vector<int32_t> best;
    int best_score = -1;
    for (int32_t m : game.legal_moves()) {
        // Each candidate is played on its own copy, because whether a move mates is known only
        // after it has been made. The caller's game is a reference to the live session and must
        // stay untouched; the real move is made later by taps.
        ChessGame probe = game;
        probe.play(m);
        int score = 0;
        // The reason is compared as well as the end, because a move can also end the game in a
        // draw. Such a move gets no 1000 and falls through to the ordinary capture and pawn
        // scores.
        if (probe.is_over() && probe.reason == "checkmate")
            score = 1000;
        else if (Chess::is_capture(m))
            score = 100 + 10 * VALUE[Chess::piece_type(game.pos.board[Chess::move_to(m)])];
        else if (Chess::piece_type(game.pos.board[Chess::move_from(m)]) == Chess::PAWN)
            score = 50;
        // Added on top of the score so far: a plain push to the last rank makes 50 + 80 = 130, and
        // taking a piece valued 9 while promoting makes 190 + 80 = 270. Both stay far below a mate
        // at 1000. The other promotion pieces get nothing extra, so the queen is preferred.
        if (Chess::move_promo(m) == Chess::QUEEN) score += 80;
        // A better score throws away the earlier ties, and since the best score is already raised,
        // the next line then collects this move as the first of the new group. Starting from -1
        // lets a quiet piece move with score 0 be collected too.
        if (score > best_score) best_score = score, best.clear();
        if (score == best_score) best.push_back(m);
    }
    // An empty list means there was no legal move, and the early "" keeps the upper bound of the
    // draw from becoming -1. Otherwise the index runs from 0 to the last of the equally good
    // moves.
    return best.empty() ? "" : Chess::move_to_uci(best[size_t(rng.range(0, int64_t(best.size()) - 1))]);
}

// The parameter is the person's colour. The fixture holds no state of its own: the test body
// builds its own harness, so the two runs share no session, saved game or statistics.
class WholeGameTest : public ::testing::TestWithParam<int> {};

// A full game by taps, then everything that follows its end in the order a person meets it: sounds
// and record, the results dialog, the final position with its menu, and Play Again. Each stage
// relies on the one before, so the steps can't be reordered; for instance, the menu is opened over
// the final position only after View Board has closed the results.
TEST_P(WholeGameTest, AgainstTheComputerToTheEnd) {
    const int human = GetParam();
    GameHarness h;
    h.start_ai("easy", human);
    ASSERT_EQ(h.screen(), "game");
    // The seed differs by colour, so the two runs draw different sequences, while the sequence of
    // one colour stays the same from run to run.
    Rng rng(7 + uint64_t(human));
    size_t plies_seen = 0;
    // The cap of 500 plies keeps a game that drags on from running without end. Leaving the loop
    // by the cap is still a failure, since the assertion after the loop demands a finished game.
    while (!h.game().is_over() && h.game().moves.size() < 500) {
        // The wait returns false both when the game has ended and when the computer never
        // answered. The second case has already recorded a failure, so breaking out is right for
        // both, and the check after the loop tells them apart.
        if (!h.wait_for_human()) break;
        // Comparing here is sound only because the wait returns true once no piece is animating
        // and the board has stopped swinging. In mid-move a piece would be reported as off its
        // square.
        ASSERT_EQ(h.board_mismatch(), "") << "before ply " << h.game().moves.size();
        ASSERT_EQ(h.gs().bottom_strip->color, human);
        ASSERT_TRUE(h.gs().bottom_strip->active());
        const std::string uci = choose_move(h.game(), rng);
        const size_t before = h.game().moves.size();
        h.play(uci);
        // Greater than, not exactly one more: the frames stepped while play() settles may already
        // contain the computer's reply, so the count can have grown by two.
        ASSERT_GT(h.game().moves.size(), before) << "the taps didn't play " << uci;
        plies_seen = h.game().moves.size();
    }
    ASSERT_TRUE(h.game().is_over()) << "no end after " << plies_seen << " plies";
    // The loop can end while the mating or drawing move is still gliding, and the comparison with
    // the position needs each piece on its square's centre.
    h.settle();
    EXPECT_EQ(h.board_mismatch(), "");

    // Every move had its one sound; the end is recorded once and the saved game is gone.
    EXPECT_EQ(h.move_sounds(), int(h.game().moves.size()));
    EXPECT_EQ(h.app().stats.games.size(), 1u);
    EXPECT_FALSE(h.file_exists(SavedGame::DOC_NAME));
    EXPECT_FALSE(h.gs().top_strip->active());
    EXPECT_FALSE(h.gs().bottom_strip->active());
    EXPECT_TRUE(h.gs().undo_button->disabled());

    // The results wait for the last animation and then a short pause, which the checkmate test
    // further down brackets at about 0.45 s. Half a second past the animation is therefore just
    // enough.
    h.run_for(h.gs().last_anim() + 0.5, GameHarness::STEP);
    Dialog* results = h.gs().result_dialog();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->name(), "ResultsDialog");
    // How the game ends isn't known beforehand, so the recorded summary supplies the outcome from
    // which the title and the sound are derived.
    const Dict summary = h.app().stats.games[0];
    EXPECT_EQ(GameHarness::title(results), GameScreen::result_title(summary));
    EXPECT_EQ(h.end_sounds(), 1);
    const std::string outcome = summary.value("outcome", "");
    // Together with the count of one end sound above, this shows that the single sound was the
    // matching one. An outcome other than "win" or "loss" is expected to sound as a draw.
    EXPECT_EQ(h.audio().count(outcome == "win" ? "victory" : outcome == "loss" ? "defeat" : "draw"), 1);
    const auto t = GameHarness::texts(results);
    EXPECT_NE(std::find(t.begin(), t.end(), "Computer · Easy"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), std::to_string(h.game().full_move_count())), t.end());

    // View Board leaves the final position; the menu then starts with Play Again.
    ASSERT_TRUE(h.tap("Dialog_View_Board"));
    h.step(20);
    EXPECT_EQ(h.gs().result_dialog(), nullptr);
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    auto names = h.dialog_buttons();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Dialog_Play_Again");
    EXPECT_EQ(names[1], "Dialog_Close") << "a way to close the menu over the final position";
    EXPECT_EQ(h.app().stats.games.size(), 1u);  // recorded once
    ASSERT_TRUE(h.tap("Dialog_Close"));
    h.step(20);
    EXPECT_EQ(h.gs().menu_dialog(), nullptr);
    EXPECT_EQ(h.screen(), "game");
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);

    // Play Again: no saved game is left, so the same kind of game starts at once.
    const std::string old_id = h.session().game_id;
    ASSERT_TRUE(h.tap("Dialog_Play_Again"));
    h.step(2);
    ASSERT_EQ(h.screen(), "game");
    // A new id shows that a separate game was started, not that the finished one was merely
    // emptied.
    EXPECT_NE(h.session().game_id, old_id);
    EXPECT_FALSE(h.game().is_over());
    // One ply is allowed because the computer may already have opened within the two frames when
    // the person has Black.
    EXPECT_LE(h.game().moves.size(), 1u);
    EXPECT_EQ(h.session().human_color, human);
    EXPECT_EQ(h.session().difficulty, "easy");
}

// The first game is started as White outright, so only the stored "random" choice can bring in the
// other colour. Each round resigns through the session, waits for the results and taps Play Again
// there.
TEST(GameScreenTest, PlayAgainDrawsTheColourWhenTheLastChoiceWasRandom) {
    GameHarness h;
    h.set("last_color", "random");
    h.start_ai("medium", Chess::WHITE);
    // Collects the colours drawn, and the loop stops as soon as both have come up. If each colour
    // is equally likely, 24 rounds of the same one have a chance of 2 in 2 to the 24th, about one
    // in eight million, so a failure means the draw isn't happening.
    std::set<int> colours;
    for (int round = 0; round < 24 && colours.size() < 2; ++round) {
        h.session().resign();
        h.run_for(h.gs().last_anim() + 0.5, GameHarness::STEP);
        ASSERT_TRUE(h.tap("Dialog_Play_Again"));
        h.step(2);
        ASSERT_EQ(h.screen(), "game");
        colours.insert(h.session().human_color);
    }
    EXPECT_EQ(colours.size(), 2u);
}

// With Black the first wait in the loop lets the computer open the game; with White it returns as
// soon as the board is at rest.
INSTANTIATE_TEST_SUITE_P(Colors, WholeGameTest, ::testing::Values(Chess::WHITE, Chess::BLACK));

// ---------------------------------------------------------------- two players

TEST(GameScreenTest, TwoPlayersWithAndWithoutTurningTheBoard) {
    // Both settings run the same script in a harness of their own, and the expectations are
    // written in terms of the flag: the colour at the bottom follows the side to move only when
    // turning is on.
    for (bool rotate : {false, true}) {
        SCOPED_TRACE(rotate ? "auto-rotation" : "fixed board");
        GameHarness h;
        h.set("auto_rotate_local", rotate);
        h.start_local();
        GameScreen& g = h.gs();
        EXPECT_EQ(g.bottom_strip->name_label()->text(), "White");
        EXPECT_EQ(g.top_strip->name_label()->text(), "Black");
        EXPECT_EQ(g.bottom_strip->status_label()->text(), "To move");

        // Two single taps instead of play(), because play() settles the board afterwards and would
        // run past the short interval before the turn that is looked at next.
        h.tap_square(sq("e2"));
        h.tap_square(sq("e4"));
        // Until the board has turned, Black is the active top strip.
        EXPECT_TRUE(h.board().white_bottom);
        EXPECT_TRUE(g.top_strip->active());
        EXPECT_EQ(g.top_strip->color, Chess::BLACK);
        EXPECT_EQ(g.top_strip->status_label()->text(), "To move");
        EXPECT_EQ(g.bottom_strip->status_label()->text(), "");
        const double anim = g.last_anim();
        EXPECT_GT(anim, 0.0);
        // Steps of 0.01 s, finer than the harness's usual 0.05, are needed to hit the interval. At
        // the animation's end + 0.2 s the board must not have turned; the next run reaches + 0.35
        // s, past the 0.25 s pause, and there it must have.
        h.run_for(anim + 0.2, 0.01);
        EXPECT_TRUE(h.board().white_bottom) << "turned before the animation's end + 0.25 s";
        h.run_for(0.15, 0.01);
        h.settle();
        EXPECT_EQ(h.board().white_bottom, !rotate);
        EXPECT_EQ(g.bottom_strip->color, rotate ? Chess::BLACK : Chess::WHITE);
        // It is Black's move here. Black sits at the bottom only after a turn, so the bottom strip
        // is active exactly when turning is on.
        EXPECT_EQ(g.bottom_strip->active(), rotate);
        EXPECT_EQ(h.board_mismatch(), "");

        // Black answers; undo takes back one move and turns the board at once.
        h.play("e7e5");
        // One second covers the reply's animation and the pause before a turn. White is to move
        // again, so White is at the bottom with either setting: turned back in one case, never
        // turned in the other.
        h.run_for(1.0, GameHarness::STEP);
        EXPECT_TRUE(h.board().white_bottom);
        ASSERT_TRUE(h.tap("UndoButton"));
        EXPECT_EQ(h.game().moves.size(), 1u);
        EXPECT_EQ(g.bottom_strip->color, rotate ? Chess::BLACK : Chess::WHITE);
        EXPECT_EQ(h.board().white_bottom, !rotate);
        h.settle();
        EXPECT_EQ(h.board_mismatch(), "");
    }
}

// ---------------------------------------------------------------- selection

TEST(GameScreenTest, TapsSelectDeselectAndMarkTargets) {
    GameHarness h;
    h.start_local();
    GameScreen& g = h.gs();
    // Reads the counter afresh at each call, so each check below sees the total of error sounds up
    // to that moment.
    auto errors = [&] { return h.audio().count("error"); };

    h.tap_square(sq("e4"));  // nothing selected, empty square: nothing
    EXPECT_EQ(g.selected, -1);
    EXPECT_EQ(errors(), 0);
    h.tap_square(sq("e7"));  // the opponent's piece: nothing
    EXPECT_EQ(g.selected, -1);
    EXPECT_EQ(errors(), 0);

    h.tap_square(sq("g1"));
    EXPECT_EQ(g.selected, sq("g1"));
    EXPECT_EQ(h.board().selected(), sq("g1"));
    // From g1 the knight can go to f3 and h3; e2 holds White's own pawn.
    EXPECT_EQ(g.targets().size(), 2u);
    EXPECT_EQ(h.audio().count("select"), 1);
    h.tap_square(sq("b1"));  // another own piece: selected instead
    EXPECT_EQ(g.selected, sq("b1"));
    h.tap_square(sq("b1"));  // the same piece: deselected
    EXPECT_EQ(g.selected, -1);
    EXPECT_EQ(h.board().selected(), -1);
    EXPECT_EQ(errors(), 0);

    h.tap_square(sq("e2"));
    h.tap_square(sq("e6"));  // no target: deselected with an error
    EXPECT_EQ(g.selected, -1);
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(h.game().moves.empty());

    // A drag onto a target plays the move; off the board it keeps the selection.
    h.drag(sq("d2"), -1);
    EXPECT_EQ(g.selected, sq("d2"));
    EXPECT_TRUE(h.game().moves.empty());
    // The d2 pawn is still selected from the drag before, so this one gesture has to change the
    // selection on the press and still finish as a move on the release.
    h.drag(sq("e2"), sq("e4"));  // the press selects another piece, the drag moves it
    h.settle();
    ASSERT_EQ(h.game().moves.size(), 1u);
    EXPECT_EQ(Chess::move_to_uci(h.game().moves[0]), "e2e4");
    EXPECT_EQ(g.selected, -1);
    EXPECT_EQ(h.board_mismatch(), "");
    EXPECT_EQ(h.audio().count("move"), 1);

    // The piece already selected drags too (Black's knight, selected by a tap).
    h.tap_square(sq("g8"));
    ASSERT_EQ(g.selected, sq("g8"));
    // A second tap on a selected piece deselects it, as b1 showed above. A press that goes on into
    // a drag must not end that way, or a piece picked by a tap could not then be dragged.
    h.drag(sq("g8"), sq("f6"));
    h.settle();
    ASSERT_EQ(h.game().moves.size(), 2u);
    EXPECT_EQ(Chess::move_to_uci(h.game().moves[1]), "g8f6");
    EXPECT_EQ(h.board_mismatch(), "");
}

// One legal game leads through en passant, castling by both sides, plain captures and a check.
// Sounds and vibrations are compared with counts taken at the start of each step, so a row can be
// judged without adding up the rows before it.
TEST(GameScreenTest, EnPassantCastlingCheckAndCapturesOnTheBoard) {
    GameHarness h;
    Os::override_device_for_test({true, false, false});  // a phone: vibrations are asked for
    h.start_local();
    // The sound is the name under which the audio counts it, one for each move; the flag says that
    // the move also gives check, which brings a second, later sound and one more vibration.
    struct Step {
        const char* uci;
        const char* sound;
        bool check;
    };
    // The order matters, since each row needs the position left by the rows before it. The last
    // capture gives check only because f7f5 opened f7 and e6 stayed empty, so the bishop on d5
    // looks straight at the king that castled to g8.
    const Step steps[] = {
        {"e2e4", "move", false},    {"d7d5", "move", false},    {"e4e5", "move", false},
        {"f7f5", "move", false},    {"e5f6", "capture", false},  // en passant
        {"e7f6", "capture", false}, {"g1f3", "move", false},    {"f8d6", "move", false},
        {"f1c4", "move", false},    {"g8e7", "move", false},    {"e1g1", "castle", false},
        {"d8d7", "move", false},    {"f1e1", "move", false},    {"e8g8", "castle", false},
        {"c4d5", "capture", true},  // check along the diagonal to g8
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.uci);
        // Taken before the first tap, because the selection itself vibrates. A quiet move must
        // then add 1, a capture 1 + 1 = 2, and the last move, a capture with check, 1 + 1 + 1 = 3.
        const int vib = Os::vibrations_requested();
        const int before = h.audio().count(s.sound);
        // The taps are made singly so that the screen can be seen right after the move: play()
        // would settle the board, and the check sound's delay could no longer be observed.
        h.tap_square(Chess::parse_square(std::string(s.uci).substr(0, 2)));
        h.tap_square(Chess::parse_square(std::string(s.uci).substr(2, 2)));
        // Later rows depend on this move, so the test stops here if it wasn't played. The message
        // gives the selection, the point tapped for the starting square and any mismatch, which
        // shows whether the tap or the rules went astray.
        ASSERT_EQ(Chess::move_to_uci(h.game().last_move()), s.uci)
            << "selected " << h.gs().selected << " at "
            << h.square_point(Chess::parse_square(std::string(s.uci).substr(0, 2))).x << ","
            << h.square_point(Chess::parse_square(std::string(s.uci).substr(0, 2))).y << " "
            << h.board_mismatch();
        EXPECT_EQ(h.audio().count(s.sound), before + 1);
        GameScreen& g = h.gs();
        if (s.check) {
            EXPECT_EQ(g.banner->text(), "Check");
            EXPECT_EQ(h.audio().count("check"), 0);  // not yet: after the animation's most part
            // Just one strip shows a status at this moment. Joining both texts makes the check
            // hold whichever colour is at the bottom.
            EXPECT_EQ(g.bottom_strip->status_label()->text() + g.top_strip->status_label()->text(),
                      "To move · in check");
        }
        h.settle();
        // The check sound comes late in the animation. The extra 0.2 s leaves room for it, and for
        // one that shouldn't come on the other moves.
        h.run_for(0.2, 0.01);
        EXPECT_EQ(h.audio().count("check"), s.check ? 1 : 0);
        EXPECT_EQ(h.board_mismatch(), "");
        // Selection vibrates 10 ms; a capture 25 ms more, a check 40 ms more.
        EXPECT_EQ(Os::vibrations_requested() - vib,
                  1 + (std::string(s.sound) == "capture" ? 1 : 0) + (s.check ? 1 : 0));
    }
    // The last move ran from c4 to d5, so a mark on g8 can't be one of the last move's marks; it
    // has to come from the check.
    bool marked = false;
    for (const auto& m : h.board().marks()) marked |= m.square == sq("g8");
    EXPECT_TRUE(marked) << "no check mark on the king";
    // Captures: White took two pawns (d5 en passant's f5 and d5), Black one.
    GameScreen& g = h.gs();
    // The strip is found by its colour, not by its place, because the colours change places when
    // the board turns.
    PlayerStrip* white = g.bottom_strip->color == Chess::WHITE ? g.bottom_strip : g.top_strip;
    EXPECT_EQ(white->captured_icons().size(), 2u);
    // Two pawns taken against one lost gives 2 - 1 = 1.
    EXPECT_EQ(white->advantage_label()->text(), "+1");
    Os::clear_device_override();
}

// ---------------------------------------------------------------- promotion

TEST(GameScreenTest, PromotionChooserCancelAndEachPiece) {
    struct Case {
        const char* pick;  // "" for Cancel
        const char* to;
        int type;
    };
    // The pawn on e7 can step to e8 or take the rook on f8, and the rows use both, so promotion is
    // tried with and without a capture. White's own rook on h8 is there for the stray tap made
    // while the chooser is open.
    const Case cases[] = {{"", "e8", 0},  // Cancel
                          {"PromoteQ", "e8", Chess::QUEEN},
                          {"PromoteR", "f8", Chess::ROOK},
                          {"PromoteB", "e8", Chess::BISHOP},
                          {"PromoteN", "f8", Chess::KNIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pick) + " on " + c.to);
        GameHarness h;
        Os::override_device_for_test({true, false, false});
        h.start_from("k4r1R/4P3/8/8/8/8/8/4K3 w - - 0 1");
        ASSERT_EQ(h.screen(), "game");
        h.tap_square(sq("e7"));
        h.tap_square(sq(c.to));
        Dialog* chooser = h.gs().promo_dialog();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->name(), "PromotionDialog");
        EXPECT_EQ(GameHarness::title(chooser), "Promote Pawn");
        EXPECT_EQ(GameHarness::body(chooser), "Choose the new piece.");
        h.step(20);
        std::vector<std::string> promote;
        for (auto& n : h.button_names())
            if (n.rfind("Promote", 0) == 0) promote.push_back(n);
        // The comparison also fixes the order from queen to knight. Cancel isn't in the list,
        // because its button name starts with "Dialog_".
        EXPECT_EQ(promote, (std::vector<std::string>{"PromoteQ", "PromoteR", "PromoteB", "PromoteN"}));
        auto q = h.find("PromoteQ");
        ASSERT_TRUE(q);
        EXPECT_GE(q->rect.w, 120.0f);
        EXPECT_GE(q->rect.h, 132.0f);
        // The chooser keeps presses off the board: the rook is not selected.
        const Vec2 rook = h.square_point(sq("h8"));
        // A precondition of the next tap: if the point lay under the chooser's panel, the tap
        // would land on the dialog itself and prove nothing about the board behind it.
        ASSERT_FALSE(chooser->panel->rect().contains(rook));
        h.tap_ui(rook);
        EXPECT_EQ(h.gs().promo_dialog(), chooser);
        EXPECT_EQ(h.gs().selected, sq("e7"));

        // Counted from here so that selecting the pawn isn't included. A queen on e8 or a rook on
        // f8 checks the king on a8 along the open rank, so those two rows expect one vibration
        // more; the bishop on e8 and the knight on f8 give no check and add none.
        const int vib = Os::vibrations_requested();
        const int menu_sounds = h.audio().count("menu");
        // Cancelling must leave no trace: the pawn is still on e7, no ply is recorded, nothing is
        // selected, and White can move again at once.
        if (c.type == 0) {
            ASSERT_TRUE(h.tap("Dialog_Cancel"));
            h.settle();
            EXPECT_EQ(h.gs().promo_dialog(), nullptr);
            EXPECT_EQ(h.board().piece_at(sq("e7")), Chess::W_PAWN);
            EXPECT_EQ(h.gs().selected, -1);
            EXPECT_EQ(h.game().side_to_move(), Chess::WHITE);
            EXPECT_TRUE(h.game().moves.empty());
            EXPECT_TRUE(h.gs().can_input());
        } else {
            ASSERT_TRUE(h.tap(c.pick));
            h.settle();
            EXPECT_EQ(h.gs().promo_dialog(), nullptr);
            ASSERT_EQ(h.game().moves.size(), 1u);
            EXPECT_EQ(Chess::move_promo(h.game().moves[0]), c.type);
            EXPECT_EQ(h.board().piece_at(sq(c.to)), Chess::make_piece(Chess::WHITE, c.type));
            EXPECT_EQ(h.board_mismatch(), "");
            EXPECT_EQ(h.audio().count("promote"), 1);
            // This holds for the rows on f8 too, where a rook is taken: the promotion sound stands
            // in for the capture sound.
            EXPECT_EQ(h.audio().count("capture"), 0);
            // Neither the piece button nor a capture by promotion vibrates; a check does.
            EXPECT_EQ(Os::vibrations_requested(), vib + (h.game().pos.in_check() ? 1 : 0));
            EXPECT_EQ(h.audio().count("menu"), menu_sounds);
        }
        Os::clear_device_override();
    }
}

// ---------------------------------------------------------------- undo

TEST(GameScreenTest, UndoRules) {
    // The colour matters only against the computer. The row for two players keeps White there just
    // to choose e2e4 as the first move.
    struct Case {
        const char* what;
        std::string mode;
        int human;
    };
    const Case cases[] = {{"two players", "local", Chess::WHITE},
                          {"computer, person White", "ai", Chess::WHITE},
                          {"computer, person Black", "ai", Chess::BLACK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        if (c.mode == "local")
            h.start_local();
        else
            h.start_ai("medium", c.human);
        GameScreen& g = h.gs();
        // With Black the computer has already made one ply here, yet undo must stay disabled,
        // because none of the plies on the board is the person's.
        if (c.human == Chess::BLACK) {
            ASSERT_TRUE(h.wait_for_human());
            EXPECT_EQ(h.game().moves.size(), 1u);
        }
        EXPECT_TRUE(g.undo_button->disabled()) << "nothing of the person's to take back";
        h.play(c.human == Chess::WHITE ? "e2e4" : "e7e5");  // legal after any first move
        const size_t after = h.game().moves.size();
        EXPECT_FALSE(g.undo_button->disabled());
        if (c.mode == "local") {
            ASSERT_TRUE(h.tap("UndoButton"));
            EXPECT_EQ(h.game().moves.size(), after - 1);
        } else {
            ASSERT_TRUE(h.wait_for_human());
            // Counted after the reply has come, since undo on the person's turn removes the reply
            // and the person's own move. As White that is 2 - 2 = 0 plies, as Black 3 - 2 = 1, and
            // both times the person is to move again.
            const size_t with_reply = h.game().moves.size();
            ASSERT_TRUE(h.tap("UndoButton"));  // on the person's turn: two plies
            EXPECT_EQ(h.game().moves.size(), with_reply - 2);
            EXPECT_EQ(h.game().side_to_move(), c.human);
            EXPECT_TRUE(h.session().undo_used);
        }
        h.settle();
        EXPECT_EQ(h.board_mismatch(), "");
        EXPECT_EQ(g.selected, -1);
        EXPECT_TRUE(SavedGame::exists());
        Dict saved = SavedGame::load_data();
        // Undo has to write the saved game as well. Even when no move is left the document still
        // exists, here with an empty list of moves.
        EXPECT_EQ(saved["game"]["moves"].size(), h.game().moves.size());
    }
}

// The counterpart to the two-ply case above: the reply hasn't been made, so only the person's ply
// comes off. Input must open again at once, and with no ply left there is nothing more to undo.
TEST(GameScreenTest, UndoWhileTheComputerThinksTakesBackOnePly) {
    GameHarness h;
    h.start_ai("hard", Chess::WHITE);
    h.play("e2e4");
    ASSERT_TRUE(h.session().is_computer_thinking() || h.game().moves.size() == 1u);
    // Makes sure that the reply hasn't arrived yet. Had it come, the undo would take back two
    // plies and the test would be looking at the wrong case.
    ASSERT_EQ(h.game().moves.size(), 1u);
    ASSERT_TRUE(h.tap("UndoButton"));
    EXPECT_TRUE(h.game().moves.empty());
    EXPECT_TRUE(h.gs().can_input());
    EXPECT_TRUE(h.gs().undo_button->disabled());
}

// ---------------------------------------------------------------- leaving and continuing

TEST(GameScreenTest, LeftAndContinuedGameComesBackTheSame) {
    GameHarness h;
    h.start_ai("medium", Chess::WHITE);
    h.play("d2d4");
    ASSERT_TRUE(h.wait_for_human());
    // Lets the clock gather a clear amount on the person's turn, so that a time lost in saving
    // would show up in the comparison.
    h.run_for(1.0, GameHarness::STEP);
    const std::string fen = h.game().fen();
    // Read before the menu is opened. The later comparison allows 0.05 s, because the clock may
    // still run for a moment between this reading and the menu's pause.
    const double seconds = h.session().play_seconds;
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Main_Menu"));
    EXPECT_EQ(h.screen(), "menu");

    h.restart();  // a new run of the app on the same data
    h.main().show_screen(ScreenKey::GAME_RESUME);
    h.step();
    ASSERT_EQ(h.screen(), "game");
    EXPECT_EQ(h.game().fen(), fen);
    EXPECT_EQ(h.game().side_to_move(), Chess::WHITE);
    EXPECT_NEAR(h.session().play_seconds, seconds, 0.05);
    // Fetched only after the restart and the resume, because it has to refer to the game screen
    // that the new run has put up.
    GameScreen& g = h.gs();
    EXPECT_EQ(g.bottom_strip->name_label()->text(), "You");
    EXPECT_EQ(g.top_strip->name_label()->text(), "Computer · Medium");
    EXPECT_EQ(g.bottom_strip->status_label()->text(), "Your move");
    EXPECT_TRUE(g.bottom_strip->active());
    EXPECT_FALSE(g.top_strip->active());
    EXPECT_EQ(h.board_mismatch(), "");
    // White's d4 and the computer's reply share one row.
    EXPECT_EQ(g.history->rows().size(), 1u);
    EXPECT_FALSE(g.undo_button->disabled());
}

// ---------------------------------------------------------------- the game menu

TEST(GameScreenTest, MenuPausesTheClockAndTheComputer) {
    GameHarness h;
    h.start_ai("medium", Chess::BLACK);  // the computer thinks at once
    ASSERT_TRUE(h.tap("MenuButton"));
    ASSERT_NE(h.gs().menu_dialog(), nullptr);
    EXPECT_EQ(h.gs().menu_dialog()->name(), "GameMenu");
    EXPECT_TRUE(h.session().paused);
    const double clock = h.session().play_seconds;
    // The quick level searches for only 20 ms, so two seconds would bring a reply if the pause
    // didn't hold it back.
    h.run_for(2.0, GameHarness::STEP);
    EXPECT_TRUE(h.game().moves.empty());
    // An exact comparison is right here: a paused clock adds nothing at all, not merely very
    // little.
    EXPECT_EQ(h.session().play_seconds, clock);
    // No claim is offered while the computer is to move; the board turns against it too.
    EXPECT_EQ(h.dialog_buttons(), (std::vector<std::string>{
                                      "Dialog_Resume", "Dialog_Resign", "Dialog_Restart", "Dialog_Turn_Board",
                                      "Dialog_Settings", "Dialog_Copy_Game_(PGN)", "Dialog_Main_Menu"}));
    EXPECT_FALSE(h.gs().go_back());  // the screen's own back does nothing while the menu is open
    h.escape();                      // Escape is the menu's Resume
    h.step(20);
    EXPECT_TRUE(h.dialogs().empty());
    EXPECT_FALSE(h.session().paused);
    EXPECT_TRUE(h.wait_for_human());
    EXPECT_EQ(h.game().moves.size(), 1u);
    EXPECT_GT(h.session().play_seconds, clock);
}

// The strip has to follow the session's pause whatever caused it, first a lost focus and then the
// menu, and to go back to "Thinking" when the pause ends while the search still has work to do.
TEST(GameScreenTest, APausedGameSaysSoOnTheStrip) {
    GameHarness h;
    // Loaded after the harness, whose construction loads the quick levels. With 400 ms to search
    // there are enough frames to look at the strip. The quick levels are put back once the game
    // has begun, so that they are what stands in the table afterwards.
    Difficulty::load_from_text(R"({"levels": {"hard": {"label": "Hard", "max_depth": 64, "time_ms": 400}}})");
    h.start_ai("hard", Chess::BLACK);  // the computer, White, thinks
    Difficulty::load_from_text(QUICK_LEVELS);
    GameScreen& g = h.gs();
    ASSERT_TRUE(h.session().is_computer_thinking());
    h.step(3);
    // Only the start of the text is compared, because the number of dots after the word changes
    // from frame to frame.
    EXPECT_EQ(g.top_strip->status_label()->text().rfind("Thinking", 0), 0u);
    h.key(EventType::FOCUS_LOST);  // the window goes to the background
    h.step(3);
    EXPECT_EQ(g.top_strip->status_label()->text(), "Paused");
    EXPECT_FALSE(g.top_strip->thinking) << "no dots running while paused";
    h.key(EventType::FOCUS_GAINED);
    h.step(3);
    EXPECT_EQ(g.top_strip->status_label()->text().rfind("Thinking", 0), 0u);
    ASSERT_TRUE(h.tap("MenuButton"));  // the menu pauses too
    h.step(2);
    EXPECT_EQ(g.top_strip->status_label()->text(), "Paused");
}

// Escape over each dialog does what its Cancel (Resume, Close, View Board) would:
// the dialog closes, nothing opens over it, the screen stays.
TEST(GameScreenTest, EscapeClosesTheTopmostDialogAsItsWayOutWould) {
    struct Case {
        const char* what;
        // Brings a fresh harness to the point where the dialog is open. A failed ASSERT in here
        // leaves just this function, so the loop checks once more that a dialog is there.
        std::function<void(GameHarness&)> open;
        std::string dialog;  // the one Escape must close
        std::string below;   // the dialog left under it ("" for none)
        std::string screen;
    } cases[] = {
        {"game menu",
         [](GameHarness& h) {
             h.start_local();
             ASSERT_TRUE(h.tap("MenuButton"));
         },
         "GameMenu", "", "game"},
        {"resign confirmation over the menu",
         [](GameHarness& h) {
             h.start_local();
             ASSERT_TRUE(h.tap("MenuButton"));
             h.step(20);
             // The menu gives way to the confirmation, so once the loop has stepped on, the
             // confirmation is the sole dialog and closing it leads back to the game.
             ASSERT_TRUE(h.tap("Dialog_Resign"));
         },
         "ResignDialog", "", "game"},
        {"restart confirmation",
         [](GameHarness& h) {
             h.start_local();
             ASSERT_TRUE(h.tap("MenuButton"));
             h.step(20);
             ASSERT_TRUE(h.tap("Dialog_Restart"));
         },
         "RestartDialog", "", "game"},
        {"promotion chooser",
         [](GameHarness& h) {
             h.start_from("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
             h.tap_square(sq("e7"));
             h.tap_square(sq("e8"));
         },
         "", "", "game"},
        {"results",
         [](GameHarness& h) {
             h.start_from("k7/8/1K6/8/8/8/8/7R w - - 0 1");
             // With the white king on b6 covering a7, b7 and b8, the rook's check along the eighth
             // rank is mate, so a single move brings up the results.
             h.play("h1h8");
             h.run_for(h.gs().last_anim() + 0.6, GameHarness::STEP);
             ASSERT_NE(h.gs().result_dialog(), nullptr);
         },
         "ResultsDialog", "", "game"},
        {"licences",
         [](GameHarness& h) {
             h.main().show_screen(ScreenKey::ABOUT);
             h.step(2);
             ASSERT_TRUE(h.tap("Licenses"));
         },
         "LicensesDialog", "", "about"},
        {"start a new game over a saved one",
         [](GameHarness& h) {
             h.start_local();
             // One move makes sure that there is a saved game, and it is this that makes the Two
             // Players button ask before starting.
             h.play("e2e4");
             h.main().show_screen(ScreenKey::MENU);
             h.step(2);
             ASSERT_TRUE(h.tap("TwoPlayers"));
         },
         "StartANewGameDialog", "", "menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        c.open(h);
        h.step(20);
        auto open = h.dialogs();
        ASSERT_FALSE(open.empty());
        // A row with an empty name leaves the dialog's name open and relies on the counts alone.
        if (!c.dialog.empty()) {
            ASSERT_EQ(open.back(), c.dialog);
        }
        const std::string fen = h.game().fen();
        h.escape();
        h.step(20);
        auto after = h.dialogs();
        // Counting catches a dialog that closes but brings up another in its place: the number
        // would then stay the same instead of dropping by one.
        EXPECT_EQ(after.size(), open.size() - 1) << "one dialog closed, none opened";
        if (!c.below.empty()) {
            EXPECT_EQ(after.back(), c.below);
        }
        EXPECT_EQ(h.screen(), c.screen);
        EXPECT_EQ(h.game().fen(), fen) << "nothing played, resigned or restarted";
        EXPECT_EQ(h.quits(), 0);
        // Closing the last dialog on the game screen has to set the game going again. On the other
        // screens the pause isn't looked at.
        if (c.screen == "game" && after.empty()) {
            EXPECT_FALSE(h.session().paused);
        }
    }
}

TEST(GameScreenTest, MenuEntriesByGame) {
    struct Case {
        const char* what;
        std::string fen;
        bool rotate;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> tail = {"Dialog_Settings", "Dialog_Copy_Game_(PGN)", "Dialog_Main_Menu"};
    // Takes the head by value and returns it with the shared tail added, so each row spells out
    // only the entries in which the games differ.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Turn Board is missing when the board turns by itself. In the last row the FEN's fifth field
    // is 100 plies without a capture or pawn move, fifty by each side, and so the claim appears,
    // placed before the agreed draw.
    const Case cases[] = {
        {"two players", START, false,
         with({"Dialog_Resume", "Dialog_Agree_to_a_Draw", "Dialog_Resign", "Dialog_Restart",
               "Dialog_Turn_Board"})},
        {"two players turning by themselves", START, true,
         with({"Dialog_Resume", "Dialog_Agree_to_a_Draw", "Dialog_Resign", "Dialog_Restart"})},
        {"fifty moves", "k7/8/8/8/8/8/8/K6R w - - 100 80", true,
         with({"Dialog_Resume", "Dialog_Claim_Draw_(the_fifty-move_rule)", "Dialog_Agree_to_a_Draw",
               "Dialog_Resign", "Dialog_Restart"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        // Set before the game begins, so that the screen and its menu are made with the setting
        // already in place.
        h.set("auto_rotate_local", c.rotate);
        h.start_from(c.fen);
        ASSERT_TRUE(h.tap("MenuButton"));
        h.step(20);
        EXPECT_EQ(h.dialog_buttons(), c.entries);
    }
}

TEST(GameScreenTest, EndingsByMenuWithTheirTitlesBodiesAndSounds) {
    struct Case {
        const char* what;
        std::string mode;  // "ai" or "local"
        std::vector<std::string> moves;
        // Resigning names the same button twice: the first tap is the menu's entry, the second the
        // button of the confirmation it opens. A claimed draw needs one tap, since it ends the
        // game without asking.
        std::vector<std::string> taps;  // after the menu has opened
        std::string title, body, sound;
        bool undo_first = false;  // take a move back before: an assisted game
    };
    // clang-format off
    const Case cases[] = {
        {"resignation against the computer", "ai", {}, {"Dialog_Resign", "Dialog_Resign"},
         "Defeat", "You resigned", "defeat"},
        {"White resigns", "local", {}, {"Dialog_Resign", "Dialog_Resign"},
         "Black Wins", "White resigned", "victory"},
        {"Black resigns", "local", {"e2e4"}, {"Dialog_Resign", "Dialog_Resign"},
         "White Wins", "Black resigned", "victory"},
        {"agreement", "local", {}, {"Dialog_Agree_to_a_Draw", "Dialog_Agree"},
         "Draw", "Draw by agreement", "draw"},
        {"threefold claim", "local", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         {"Dialog_Claim_Draw_(threefold_repetition)"}, "Draw", "Threefold repetition, claimed", "draw"},
        {"assisted agreement", "local", {"e2e4", "e7e5"}, {"Dialog_Agree_to_a_Draw", "Dialog_Agree"},
         "Draw", "Draw by agreement", "draw", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        if (c.mode == "ai")
            h.start_ai("medium", Chess::WHITE);
        else
            h.start_local();
        // The side to move is the one that resigns, so a single e2e4 makes Black the loser. The
        // eight knight moves bring back the start after plies 4 and 8; with the first position
        // that makes three, and the claim is offered.
        for (const auto& m : c.moves) h.play(m);
        // Undo comes before the menu, whose open dialog would keep the tap from the button. A move
        // taken back is what makes the results call the game assisted.
        if (c.undo_first) {
            ASSERT_TRUE(h.tap("UndoButton"));
        }
        ASSERT_TRUE(h.tap("MenuButton"));
        h.step(20);
        for (const auto& t : c.taps) {
            ASSERT_TRUE(h.tap(t)) << t;
            h.step(20);
        }
        ASSERT_TRUE(h.game().is_over());
        EXPECT_EQ(h.app().stats.games.size(), 1u);
        EXPECT_FALSE(h.file_exists(SavedGame::DOC_NAME));
        h.run_for(h.gs().last_anim() + 0.5, GameHarness::STEP);
        Dialog* results = h.gs().result_dialog();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(GameHarness::title(results), c.title);
        EXPECT_EQ(GameHarness::body(results), c.body);
        EXPECT_EQ(h.audio().count(c.sound), 1);
        EXPECT_EQ(h.end_sounds(), 1);
        const auto t = GameHarness::texts(results);
        EXPECT_NE(std::find(t.begin(), t.end(), c.mode == "ai" ? "Computer · Medium" : "Two players"),
                  t.end());
        // Checked both ways: the line must be there when a move was taken back and must be absent
        // when none was.
        EXPECT_EQ(std::find(t.begin(), t.end(), "Used (assisted game)") != t.end(), c.undo_first);
    }
}

TEST(GameScreenTest, GameEndingWhileTheMenuIsOpenReplacesIt) {
    GameHarness h;
    // The computer (Black) mates at once: Qh4#. Losing and regaining focus lifts the
    // menu's pause, so the game ends under the open menu.
    h.write_file(SavedGame::DOC_NAME, saved_game_text(START, "ai", Chess::WHITE, {"f2f3", "e7e5", "g2g4"}));
    // The record is written by hand because start_from() can't pass moves. It leaves Black to move
    // with mate in one, which a search of depth 1 finds, and its "medium" level has a blunder
    // chance of 0.
    h.main().show_screen(ScreenKey::GAME_RESUME);
    h.step();
    ASSERT_EQ(h.screen(), "game");
    ASSERT_TRUE(h.tap("MenuButton"));
    ASSERT_NE(h.gs().menu_dialog(), nullptr);
    h.send(EventType::FOCUS_LOST);
    h.send(EventType::FOCUS_GAINED);
    // At most 200 steps of 0.05 s, ten seconds of game time. The loop stops at the mate, and the
    // assertion after it reports a game that never ended.
    for (int i = 0; i < 200 && !h.game().is_over(); ++i) h.step(1, GameHarness::STEP);
    ASSERT_TRUE(h.game().is_over());
    EXPECT_EQ(h.game().reason, "checkmate");
    h.run_for(h.gs().last_anim() + 0.5, GameHarness::STEP);
    EXPECT_EQ(h.gs().menu_dialog(), nullptr);
    ASSERT_NE(h.gs().result_dialog(), nullptr);
    EXPECT_EQ(GameHarness::title(h.gs().result_dialog()), "Defeat");
    EXPECT_EQ(h.audio().count("defeat"), 1);
    // Exactly one dialog: the results may neither lie on top of the menu nor be opened twice.
    EXPECT_EQ(h.dialogs(), std::vector<std::string>{"ResultsDialog"});
}

TEST(GameScreenTest, RestartAsksOnceThenStartsTheSameKindOfGameFromWhitesSide) {
    // Two things vary, the opponent and whether the board was turned beforehand. The turned rows
    // show that the view isn't carried over into the new game.
    struct Case {
        const char* what;
        bool local, turn;
    } cases[] = {{"against the computer", false, false},
                 {"two players, board turned first", true, true},
                 {"against the computer, board turned first", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        if (c.local)
            h.start_local();
        else
            h.start_ai("easy", Chess::WHITE);
        h.play("e2e4");
        if (!c.local) {
            ASSERT_TRUE(h.wait_for_human());
        }
        if (c.turn) {
            ASSERT_TRUE(h.tap("MenuButton"));
            h.step(20);
            ASSERT_TRUE(h.tap("Dialog_Turn_Board"));
            h.settle();
            ASSERT_FALSE(h.board().white_bottom);
        }
        const std::string first_id = h.session().game_id;
        ASSERT_TRUE(h.tap("MenuButton"));
        h.step(20);
        ASSERT_TRUE(h.tap("Dialog_Restart"));
        h.step(20);
        ASSERT_EQ(h.dialogs().back(), "RestartDialog");
        // The cast gives null if no such dialog is found, and texts() answers null with an empty
        // list, so a missing dialog fails at the size check below instead of crashing.
        const auto texts = GameHarness::texts(dynamic_cast<Dialog*>(h.main().ui->find("RestartDialog")));
        ASSERT_GE(texts.size(), 2u);
        EXPECT_NE(texts[1].find("discarded"), std::string::npos) << texts[1];
        ASSERT_TRUE(h.tap("Dialog_Restart"));  // "Restart?": the one question
        h.step(2);
        // A saved game exists at this moment, and starting over one normally brings up a question
        // of its own. The confirmed restart has to pass that by.
        EXPECT_FALSE(h.has("Dialog_Start_New_Game"));
        ASSERT_EQ(h.screen(), "game");
        EXPECT_NE(h.session().game_id, first_id);
        EXPECT_LE(h.game().moves.size(), 0u);
        EXPECT_EQ(h.session().mode, c.local ? GameSession::MODE_LOCAL : GameSession::MODE_AI);
        EXPECT_EQ(h.session().human_color, Chess::WHITE);
        h.settle();
        EXPECT_TRUE(h.board().white_bottom) << "a new game is seen from White's side";
        EXPECT_EQ(h.gs().bottom_strip->color, Chess::WHITE);
        EXPECT_TRUE(h.app().stats.games.empty());  // a restart doesn't count
    }
}

// The person keeps White while the view changes: the strips swap places, but the side to move and
// the right to move stay as they were. The turn must also last through a visit to the settings and
// be undone by the same menu entry.
TEST(GameScreenTest, TurnBoardAgainstTheComputerIsKeptForTheGame) {
    GameHarness h;
    h.start_ai("easy", Chess::WHITE);
    h.play("e2e4");
    ASSERT_TRUE(h.wait_for_human());
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Turn_Board"));
    h.settle();
    EXPECT_FALSE(h.board().white_bottom);
    EXPECT_EQ(h.gs().bottom_strip->color, Chess::BLACK);
    EXPECT_EQ(h.gs().bottom_strip->name_label()->text(), "Computer · Easy");
    EXPECT_EQ(h.gs().top_strip->name_label()->text(), "You");
    // play() works from either side, because it finds the point to tap by projecting the square
    // through the board's present camera. The move is legal whatever the computer replied, as one
    // black ply can neither block nor pin the d-pawn.
    h.play("d2d4");  // still White's moves, from the top
    EXPECT_EQ(h.game().moves.size(), 3u);
    ASSERT_TRUE(h.wait_for_human());
    // Through the settings and back: still turned.
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Settings"));
    h.escape();
    ASSERT_EQ(h.screen(), "game");
    h.settle();
    EXPECT_FALSE(h.board().white_bottom);
    EXPECT_EQ(h.gs().bottom_strip->color, Chess::BLACK);
    // And back again.
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Turn_Board"));
    h.settle();
    EXPECT_TRUE(h.board().white_bottom);
}

TEST(GameScreenTest, SettingsFromAGameShowTheGameBehind) {
    GameHarness h;
    h.start_ai("easy", Chess::BLACK);
    ASSERT_TRUE(h.wait_for_human());
    h.play("e7e6");
    ASSERT_TRUE(h.wait_for_human());
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Settings"));
    // Gives the settings screen two frames in which to draw the game behind it, before the board
    // is compared with the session's position.
    h.step(2);
    ASSERT_EQ(h.screen(), "settings");
    EXPECT_EQ(h.board_mismatch(), "") << "the game's position, not the start";
    EXPECT_FALSE(h.board().white_bottom) << "seen from the player's side";
    EXPECT_EQ(h.board().marks().size(), 2u) << "the last move marked";
}

TEST(GameScreenTest, TheMoveListKeepsTheNewestMoveInViewAfterAResize) {
    HarnessOptions o;
    o.width = 1280;
    o.height = 720;
    GameHarness h(o);
    h.start_local();
    // A long list (the texts only matter here), shown at the end as a move would.
    std::vector<std::string> sans;
    // Sixty moves by each side, far more than fit the heights used below. They go straight to the
    // list, so the game itself still has no moves.
    for (int i = 0; i < 120; ++i) sans.push_back(i % 2 ? "Nf6" : "Nf3");
    h.gs().history->show_moves(sans, START);
    h.step(3);
    GameScreen& g = h.gs();
    // Shrinking, growing and shrinking again, since each change of height alters how far the list
    // can scroll, and a scroll position kept from the old size would leave the newest move
    // outside.
    for (auto [w, hgt] : {std::pair{1000, 560}, std::pair{1280, 640}, std::pair{1100, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        h.resize(w, hgt);
        h.step(3);
        ASSERT_TRUE(g.history->is_visible_in_tree());
        // Without something to scroll, the newest move would be in view anyway and the two
        // comparisons below would prove nothing.
        ASSERT_GT(g.history->max_scroll(), 0.0f) << "the list must be longer than its view here";
        const Rect2 view = g.history->rect(), newest = g.history->newest()->rect();
        // The pixel of slack on both edges allows for rounding in the layout.
        EXPECT_GE(newest.y, view.y - 1.0f);
        EXPECT_LE(newest.bottom(), view.bottom() + 1.0f);
    }
}

TEST(GameScreenTest, SettingsFromTheMenuComeBackToTheSameGame) {
    GameHarness h;
    h.start_local();
    h.play("e2e4");
    const std::string fen = h.game().fen();
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Settings"));
    EXPECT_EQ(h.screen(), "settings");
    // Leaving for the settings closes the menu, and its pause has to end with it; otherwise the
    // game would come back stopped, with no dialog left to resume it.
    EXPECT_FALSE(h.session().paused);
    h.escape();  // the settings screen's way back
    ASSERT_EQ(h.screen(), "game");
    EXPECT_EQ(h.game().fen(), fen);
    EXPECT_EQ(h.board_mismatch(), "");
    EXPECT_TRUE(h.gs().can_input());
}

TEST(GameScreenTest, TurnBoardAndCopyPgnReadBack) {
    GameHarness h;
    h.start_ai("easy", Chess::BLACK);
    ASSERT_TRUE(h.wait_for_human());
    h.play("e7e6");  // legal after any first move
    ASSERT_TRUE(h.wait_for_human());
    // Copied while it is the person's turn, so no computer move can be added between this reading
    // and the text put on the clipboard.
    const std::vector<int32_t> moves = h.game().moves;
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    EXPECT_TRUE(h.has("Dialog_Turn_Board"));
    ASSERT_TRUE(h.tap("Dialog_Copy_Game_(PGN)"));
    const std::string pgn = Os::last_clipboard_text();
    EXPECT_NE(pgn.find("[White \"Computer (Easy)\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Black \"Player\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Site \"Torvane\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Result \"*\"]"), std::string::npos) << pgn;
    // The move text read back gives the same moves.
    ChessGame back;
    // A blank line separates the PGN's tags from its moves; the 2 steps over both line breaks, so
    // that no tag is read as a move.
    std::istringstream words(pgn.substr(pgn.find("\n\n") + 2));
    std::string w;
    while (words >> w) {
        // Skips the result "*" and the move numbers, which begin with a digit. A move in SAN
        // begins with a letter, castling included when written with the letter O, so no move is
        // lost.
        if (w == "*" || std::isdigit(static_cast<unsigned char>(w[0]))) continue;
        EXPECT_TRUE(back.play_san(w)) << w;
    }
    EXPECT_EQ(back.moves, moves);
    h.step(6);
    EXPECT_EQ(h.gs().banner->text(), "Copied");
    EXPECT_GT(h.gs().banner->modulate.a, 0.0f);
    // After 1.6 s the banner must have faded out completely, hence the exact comparison with 0.
    h.run_for(1.6, GameHarness::STEP);
    EXPECT_EQ(h.gs().banner->modulate.a, 0.0f);
}

TEST(GameScreenTest, TurnBoardBetweenTwoPlayers) {
    GameHarness h;
    h.start_local();
    ASSERT_TRUE(h.tap("MenuButton"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Turn_Board"));
    h.settle();
    EXPECT_FALSE(h.board().white_bottom);
    EXPECT_EQ(h.gs().bottom_strip->color, Chess::BLACK);
    EXPECT_EQ(h.gs().bottom_strip->name_label()->text(), "Black");
    // White is still to move but now sits at the top: turning the board changes the places, not
    // the turn.
    EXPECT_TRUE(h.gs().top_strip->active());
    h.play("e2e4");  // still White's move from the top
    EXPECT_EQ(h.game().moves.size(), 1u);
    EXPECT_EQ(h.board_mismatch(), "");
}

TEST(GameScreenTest, CheckmateOpensTheResultsAfterTheLastAnimation) {
    GameHarness h;
    h.start_local();
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) h.play(m);
    // The mating move is tapped square by square, because play() would settle the board and use up
    // the very time that is measured next.
    h.tap_square(sq("d8"));
    h.tap_square(sq("h4"));
    ASSERT_TRUE(h.game().is_over());
    EXPECT_EQ(h.game().reason, "checkmate");
    const double anim = h.gs().last_anim();
    EXPECT_GT(anim, 0.1);
    EXPECT_EQ(h.gs().banner->text(), "");  // no "Check" on a mate
    // Brackets the delay from both sides. At the animation's end + 0.40 s there is neither dialog
    // nor sound; the next run ends at + 0.50 s and both are there. Steps of 0.01 s keep the
    // rounding well inside that margin.
    h.run_for(anim + 0.45 - 0.05, 0.01);
    EXPECT_EQ(h.gs().result_dialog(), nullptr);
    EXPECT_EQ(h.end_sounds(), 0);
    h.run_for(0.1, 0.01);
    Dialog* results = h.gs().result_dialog();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(GameHarness::title(results), "Black Wins");
    EXPECT_EQ(GameHarness::body(results), "Checkmate");
    EXPECT_EQ(h.audio().count("victory"), 1);
    EXPECT_EQ(h.audio().count("check"), 0);
    EXPECT_FALSE(h.gs().go_back());  // back does nothing over the results
    EXPECT_EQ(h.gs().menu_dialog(), nullptr);
}

// ---------------------------------------------------------------- typed moves

TEST(GameScreenTest, TypedMoves) {
    struct Case {
        const char* what;
        std::vector<std::string> before;  // moves played first, as UCI
        std::string text;
        std::string played;       // UCI, "" when refused
        // The default lets the rows whose move is played leave the reason out.
        std::string reason = "";  // shown in red when refused
    };
    // In "bxc5" the b is a pawn's file, while in "bc4", where no pawn fits, it is read as a
    // bishop. Nd2 is ambiguous because d2d3 emptied a square that the knights on b1 and f3 both
    // reach. In the pinned row the knight on d2 stands between the bishop on b4 and its own king
    // on e1.
    const Case cases[] = {
        {"SAN pawn", {}, "e4", "e2e4"},
        {"SAN piece", {}, "Nf3", "g1f3"},
        {"UCI", {}, "e2e4", "e2e4"},
        {"capture", {"e2e4", "d7d5"}, "exd5", "e4d5"},
        {"castling", {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}, "O-O", "e1g1"},
        {"lower-case piece", {}, "nf3", "g1f3"},
        {"b-pawn, not bishop", {"b2b4", "c7c5"}, "bxc5", "b4c5"},
        {"lower-case bishop", {"e2e4", "e7e5"}, "bc4", "f1c4"},
        {"lower-case castling", {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}, "o-o", "e1g1"},
        {"illegal", {}, "e5", "", "No pawn can reach e5"},
        {"unknown", {}, "hello", "", "Not a move: hello"},
        {"ambiguous", {"g1f3", "g8f6", "d2d3", "d7d6"}, "Nd2", "", "Ambiguous: Nbd2 or Nfd2"},
        {"illegal square", {}, "e9", "", "Not a move: e9"},
        {"no such piece move", {}, "Nf5", "", "No knight can reach f5"},
        {"lower-case piece that can't go", {}, "qd4", "", "No queen can reach d4"},
        {"UCI that isn't legal", {}, "e2e5", "", "No move from e2 to e5"},
        {"castling not yet", {}, "O-O", "", "Castling isn't possible now"},
        {"pinned", {"d2d3", "e7e5", "b1d2", "f8b4"}, "Nc4", "", "That would leave your king in check"},
        {"capture mark on an empty square", {}, "Nxf3", "", "Did you mean Nf3?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        h.start_local();
        for (const auto& m : c.before) h.play(m);
        // Taken after the preparing moves, so a refused text is measured against the position and
        // the error count it started from.
        const std::string fen = h.game().fen();
        const int errors = h.audio().count("error");
        h.type(c.text);
        EXPECT_EQ(h.gs().typed_text(), c.text);
        EXPECT_TRUE(h.gs().typed_panel()->is_visible_in_tree());
        h.key(EventType::KEY_ENTER);
        if (!c.played.empty()) {
            EXPECT_EQ(Chess::move_to_uci(h.game().last_move()), c.played);
            EXPECT_EQ(h.gs().typed_text(), "");
            EXPECT_FALSE(h.gs().typed_panel()->is_visible_in_tree());
            h.settle();
            EXPECT_EQ(h.board_mismatch(), "");
        } else {
            EXPECT_EQ(h.game().fen(), fen);
            EXPECT_EQ(h.audio().count("error"), errors + 1);
            EXPECT_TRUE(h.gs().typed_error());
            EXPECT_TRUE(h.gs().typed_panel()->is_visible_in_tree());
            EXPECT_EQ(h.gs().typed_label()->text(), c.reason);
            // Looks 0.2 s before the error's time is up and again 0.1 s after it. The message has
            // to last its full time and then go away without a key being pressed.
            h.run_for(GameScreen::TYPED_ERROR_SECONDS - 0.2, GameHarness::STEP);
            EXPECT_TRUE(h.gs().typed_panel()->is_visible_in_tree()) << "shown for 2 s";
            h.run_for(0.3, GameHarness::STEP);
            EXPECT_FALSE(h.gs().typed_panel()->is_visible_in_tree());
            EXPECT_EQ(h.game().fen(), fen);
        }
    }
}

TEST(GameScreenTest, TypedLineEditingEscapeAndPromotion) {
    GameHarness h;
    h.start_from("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    h.type("e8x");
    // Takes off just the last character, so the rest of the line can still be completed.
    h.key(EventType::KEY_BACKSPACE);
    EXPECT_EQ(h.gs().typed_text(), "e8");
    h.escape();  // clears the line, opens no menu
    EXPECT_EQ(h.gs().typed_text(), "");
    EXPECT_EQ(h.gs().menu_dialog(), nullptr);
    h.type("e7e8n");
    h.key(EventType::KEY_ENTER);
    // The letter at the end of the typed move already names the piece, so the move is played at
    // once without the chooser.
    ASSERT_EQ(h.game().moves.size(), 1u);
    EXPECT_EQ(Chess::move_promo(h.game().moves[0]), Chess::KNIGHT);
    EXPECT_EQ(h.gs().promo_dialog(), nullptr);
    h.escape();  // with nothing typed: the menu
    EXPECT_NE(h.gs().menu_dialog(), nullptr);
}

// A half-typed move was meant for the position on the board when it was begun. Whatever changes
// that position, a move by taps or an undo, has to empty the line.
TEST(GameScreenTest, AMovePlayedOtherwiseClearsAHalfTypedOne) {
    GameHarness h;
    h.start_local();
    h.type("Nf");
    EXPECT_EQ(h.gs().typed_text(), "Nf");
    h.play("e2e4");  // by taps
    EXPECT_EQ(h.gs().typed_text(), "");
    EXPECT_FALSE(h.gs().typed_panel()->is_visible_in_tree());
    h.type("e5");
    ASSERT_TRUE(h.tap("UndoButton"));
    EXPECT_EQ(h.gs().typed_text(), "");
}

// Each closed state is tried in turn: the computer's move, the open menu, then a confirmation. The
// same text is accepted at the end, which shows that the refusals came from the state and not from
// the move.
TEST(GameScreenTest, TypingIgnoredWhileTheGateIsClosed) {
    GameHarness h;
    h.set("premoves", false);          // else typing ahead is open while it thinks
    h.start_ai("hard", Chess::BLACK);  // the computer is to move
    h.type("e5");
    EXPECT_EQ(h.gs().typed_text(), "");
    EXPECT_FALSE(h.gs().typed_panel()->is_visible_in_tree());
    ASSERT_TRUE(h.wait_for_human());
    ASSERT_TRUE(h.tap("MenuButton"));  // a dialog closes the gate too
    h.type("e5");
    h.key(EventType::KEY_ENTER);
    EXPECT_EQ(h.gs().typed_text(), "");
    // The single ply is the computer's opening move; a second one would mean that the typed move
    // got past the menu.
    EXPECT_EQ(h.game().moves.size(), 1u);
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Resign"));  // and so does any confirmation
    h.step(20);
    ASSERT_EQ(h.dialogs(), std::vector<std::string>{"ResignDialog"});
    h.type("e5");
    h.key(EventType::KEY_ENTER);
    EXPECT_EQ(h.gs().typed_text(), "");
    EXPECT_EQ(h.game().moves.size(), 1u);
    ASSERT_TRUE(h.tap("Dialog_Cancel"));
    h.step(20);
    h.type("e5");
    h.key(EventType::KEY_ENTER);
    // Read straight after Enter, without waiting: the opening move and the person's e5.
    EXPECT_EQ(h.game().moves.size(), 2u);
}

// ---------------------------------------------------------------- moves ahead

namespace {

// A game against a computer that thinks long enough to be answered ahead of time,
// after 1. e4 by taps: the computer (Black) thinks.
// The computer thinks for 1.5 s of search: longer than any gesture of the tests takes,
// even when a busy machine stretches each frame's slice.
void thinking_after_e4(GameHarness& h) {
    // Has to come after the harness is built, since its constructor loads the quick levels. The
    // depth of 64 leaves the time as the limit that counts in practice. The quick levels return
    // right after the start, before the first tap.
    Difficulty::load_from_text(
        R"({"levels": {"hard": {"label": "Hard", "max_depth": 64, "time_ms": 1500}}})");
    h.start_ai("hard", Chess::WHITE);
    Difficulty::load_from_text(QUICK_LEVELS);
    h.play("e2e4");
}

// A mark in the "from" colour counts if it is on the first square, one in the "to" colour if it is
// on the second. Marks in other colours, such as those of the last move, add 0. A sum of 2 means
// that both ends are marked where they should be; either end on a wrong square leaves it short.
bool premove_marked(GameHarness& h, int from, int to) {
    int n = 0;
    for (const auto& m : h.board().marks())
        n += m.color == BoardView::PREMOVE_FROM ? m.square == from
                                                : m.color == BoardView::PREMOVE_TO && m.square == to;
    return n == 2;
}

}  // namespace

TEST(GameScreenTest, AMoveAheadIsShownThenPlayedWhenTheTurnComes) {
    // The three rows enter the same kind of move by different gestures and then share the checks:
    // first stored and marked with no ply added, then played as the third ply with its marks gone.
    struct Case {
        const char* what;
        bool typed;
        const char* from;
        const char* to;  // a knight's move from g1 is always legal after any reply
    } cases[] = {
        {"by taps", false, "g1", "f3"}, {"by a drag", false, "b1", "c3"}, {"typed", true, "g1", "h3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        thinking_after_e4(h);
        ASSERT_TRUE(h.session().is_computer_thinking());
        const int from = sq(c.from), to = sq(c.to);
        if (std::string(c.what) == "by taps") {
            h.tap_square(from);
            EXPECT_EQ(h.gs().selected, from);
            bool target_marked = false;
            for (const auto& m : h.board().marks()) target_marked |= m.square == to && m.kind == 1;
            EXPECT_TRUE(target_marked) << "where it could go";
            h.tap_square(to);
        } else if (std::string(c.what) == "by a drag") {
            // The piece is already selected by this tap when the drag begins, so the drag must go
            // on from a selection while the computer is thinking as well.
            h.tap_square(from);
            h.drag(from, to);
        } else {
            h.type("Nh3");
            h.key(EventType::KEY_ENTER);
            // The message turns the move away for now, yet the text is kept and tried again when
            // the turn comes.
            EXPECT_EQ(h.gs().typed_label()->text(), "Not your turn");
            EXPECT_TRUE(h.gs().typed_error());
            EXPECT_EQ(h.gs().premove_text(), "Nh3");
        }
        ASSERT_TRUE(h.gs().has_premove());
        EXPECT_EQ(h.gs().premove_squares(), std::make_pair(from, to));
        EXPECT_TRUE(premove_marked(h, from, to));
        EXPECT_EQ(h.game().moves.size(), 1u) << "nothing played yet";
        // The reply, then at once the move ahead.
        for (int i = 0; i < 1000 && h.game().moves.size() < 3; ++i) h.step(1, GameHarness::STEP);
        // The plies are 1. e4, the reply and the stored move. The reply can't be counted on in
        // advance, so only the third ply is compared.
        ASSERT_EQ(h.game().moves.size(), 3u);
        EXPECT_EQ(Chess::move_to_uci(h.game().moves[2]), std::string(c.from) + c.to);
        EXPECT_FALSE(h.gs().has_premove());
        EXPECT_FALSE(premove_marked(h, from, to));
        h.settle();
        EXPECT_EQ(h.board_mismatch(), "");
    }
}

TEST(GameScreenTest, AMoveAheadThatCantBePlayedIsDroppedOrCancelled) {
    struct Case {
        const char* what;
        // Also tells the rows apart further down: a row that expects an error still holds its move
        // when the turn comes, while a row with 0 has cancelled it before.
        int errors;  // error sounds when the turn comes
    } cases[] = {
        {"no legal move there", 1}, {"a tap elsewhere", 0}, {"Escape", 0}, {"typed, unreadable then", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h;
        thinking_after_e4(h);
        const std::string what = c.what;
        if (what == "typed, unreadable then") {
            h.type("Qh9");
            h.key(EventType::KEY_ENTER);
            // Text that can't be read is stored all the same, since typed moves are interpreted
            // only when the turn comes. Having no squares, it reports -1 for both.
            ASSERT_TRUE(h.gs().has_premove());
            EXPECT_EQ(h.gs().premove_squares(), std::make_pair(-1, -1)) << "nothing to mark";
        } else {
            h.tap_square(sq("g1"));
            // The target is accepted although the knight can't go there: whether the move is legal
            // is decided in the position after the reply.
            h.tap_square(sq("g4"));  // no knight's move
            ASSERT_TRUE(h.gs().has_premove());
        }
        if (what == "a tap elsewhere") {
            h.tap_square(sq("a5"));
            EXPECT_FALSE(h.gs().has_premove());
            EXPECT_EQ(h.gs().selected, -1);
        } else if (what == "Escape") {
            h.escape();
            EXPECT_FALSE(h.gs().has_premove());
            EXPECT_EQ(h.gs().menu_dialog(), nullptr) << "Escape cancels the move ahead first";
        }
        EXPECT_EQ(h.gs().has_premove(), c.errors > 0);
        // Counted after the gestures, so that only a sound made when the turn comes is measured.
        const int errors = h.audio().count("error");
        ASSERT_TRUE(h.wait_for_human());
        h.settle();
        EXPECT_EQ(h.game().moves.size(), 2u) << "only the reply";
        EXPECT_EQ(h.audio().count("error") - errors, c.errors);
        EXPECT_FALSE(h.gs().has_premove());
        EXPECT_TRUE(h.gs().can_input());
        EXPECT_FALSE(premove_marked(h, sq("g1"), sq("g4")));
    }
}

// ---------------------------------------------------------------- the keyboard

TEST(GameScreenTest, ArrowsLookBackFFlipsAndTypingStillWorks) {
    GameHarness h;
    h.start_local();
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) h.play(m);
    GameScreen& g = h.gs();
    // Sends one key event and steps a frame, so that the board has changed before it is looked at.
    auto key = [&](EventType t) {
        h.window().inject(InputEvent::key(t));
        h.step();
    };
    key(EventType::KEY_LEFT);
    // The value is the number of plies shown: with 3 played, one step back shows 2. Live play is
    // -1, which keeps it apart from 0, the start position.
    EXPECT_EQ(g.look_back(), 2);
    EXPECT_EQ(h.board().piece_at(sq("g1")), Chess::W_KNIGHT) << "the position before Nf3";
    EXPECT_EQ(h.board().piece_at(sq("f3")), 0);
    EXPECT_TRUE(g.look_panel()->is_visible_in_tree()) << "marked as a look back";
    key(EventType::KEY_LEFT);
    key(EventType::KEY_LEFT);
    key(EventType::KEY_LEFT);  // no further than the start
    // Four presses over three plies: 2, 1, 0, and the last one stays at 0 instead of running on to
    // -1, which would mean the live game.
    EXPECT_EQ(g.look_back(), 0);
    EXPECT_EQ(h.board().piece_at(sq("e2")), Chess::W_PAWN);
    key(EventType::KEY_RIGHT);
    EXPECT_EQ(g.look_back(), 1);
    key(EventType::KEY_END);
    EXPECT_EQ(g.look_back(), -1);
    EXPECT_FALSE(g.look_panel()->is_visible_in_tree());
    EXPECT_EQ(h.board_mismatch(), "");
    // A tap on the board while looking back returns to the game.
    key(EventType::KEY_HOME);
    h.tap_square(sq("b8"));
    // The tap leaves the look back without adding a ply, as the count below confirms.
    EXPECT_EQ(g.look_back(), -1);
    EXPECT_EQ(h.board_mismatch(), "");
    EXPECT_EQ(h.game().moves.size(), 3u);
    // F (a capital: no move starts with one) turns the board; typed moves still go.
    h.type("F");
    h.settle();
    EXPECT_FALSE(h.board().white_bottom);
    h.type("Nc6");
    h.key(EventType::KEY_ENTER);
    ASSERT_EQ(h.game().moves.size(), 4u);
    EXPECT_EQ(Chess::move_to_uci(h.game().moves[3]), "b8c6");
    EXPECT_EQ(Os::last_announcement(), "Knight to c6");
    // Tab still walks the screen's buttons.
    key(EventType::KEY_TAB);
    ASSERT_NE(h.main().layer.focused(), nullptr);
    // F and the letters of a move are taken as typing, but Tab must still reach the focus
    // handling, which begins with the menu button.
    EXPECT_EQ(h.main().layer.focused()->name(), "MenuButton");
}

TEST(GameScreenTest, MovesInWords) {
    // Covers the parts that change the wording: captures, check and mate signs, both castlings and
    // promotion. Letters that only tell pieces apart are left out, so Rad1 becomes "Rook to d1"
    // and a capturing pawn's file isn't spoken.
    const std::pair<const char*, const char*> cases[] = {
        {"e4", "Pawn to e4"},
        {"Nxe5+", "Knight takes e5, check"},
        {"exd5", "Pawn takes d5"},
        {"Qh4#", "Queen to h4, checkmate"},
        {"O-O", "Castles kingside"},
        {"O-O-O+", "Castles queenside, check"},
        {"bxa8=N", "Pawn takes a8, promotes to knight"},
        {"Rad1", "Rook to d1"},
    };
    for (auto [san, words] : cases) EXPECT_EQ(GameScreen::spoken_move(san), words) << san;
}

// ---------------------------------------------------------------- layout

TEST(GameScreenTest, LayoutsAndTheirClamps) {
    struct Case {
        int w, h;
        bool landscape, list_shown;
    };
    // The shorter upright window starts with the list hidden and the taller one with it shown.
    // 1400 x 1280 is nearly square but still counts as landscape, where the list is always
    // expected and there is no Moves button.
    const Case cases[] = {{720, 1280, false, false},
                          {720, 1500, false, true},
                          {1280, 720, true, true},
                          {1400, 1280, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HarnessOptions o;
        o.width = c.w;
        o.height = c.h;
        GameHarness h(o);
        h.start_local();
        GameScreen& g = h.gs();
        const Vec2 view = h.main().visible_size();
        const auto m = g.safe_margins();
        // The four edges of the usable area. The margins come in the order left, top, right,
        // bottom, and the last two are taken off the view's far sides.
        const float L = m[0], T = m[1], R = view.x - m[2], B = view.y - m[3];
        EXPECT_EQ(g.landscape(), c.landscape);
        auto top = h.find("TopStrip"), bottom = h.find("BottomStrip"), actions = h.find("Actions");
        ASSERT_TRUE(top && bottom && actions);
        EXPECT_EQ(h.has("HistoryPanel"), c.list_shown);
        EXPECT_EQ(h.has("MovesButton"), !c.landscape);
        EXPECT_FLOAT_EQ(top->rect.y, T);
        EXPECT_FLOAT_EQ(top->rect.h, GameScreen::STRIP_H);
        EXPECT_FLOAT_EQ(actions->rect.bottom(), B);
        EXPECT_FLOAT_EQ(bottom->rect.bottom(), B - GameScreen::ACTIONS_H - GameScreen::GAP);
        const Rect2 area = g.board_rect();
        if (c.landscape) {
            // The side column takes 36 % of the view's width within limits: a view 1280 wide gives
            // 460.8, one narrower than about 1222 stays at 440, and one wider than about 1889
            // stays at 680.
            const float S = std::clamp(0.36f * view.x, 440.0f, 680.0f);
            EXPECT_FLOAT_EQ(top->rect.x, R - S);
            EXPECT_FLOAT_EQ(top->rect.w, S);
            EXPECT_FLOAT_EQ(area.right(), R - S - GameScreen::GAP);
            EXPECT_FLOAT_EQ(area.bottom(), B);
            auto list = h.find("HistoryPanel");
            EXPECT_FLOAT_EQ(list->rect.y, T + GameScreen::STRIP_H + GameScreen::GAP);
            EXPECT_FLOAT_EQ(list->rect.bottom(), bottom->rect.y - GameScreen::GAP);
        } else {
            EXPECT_FLOAT_EQ(top->rect.x, L);
            EXPECT_FLOAT_EQ(top->rect.w, R - L);
            EXPECT_FLOAT_EQ(area.y, T + GameScreen::STRIP_H + GameScreen::GAP);
            // The height that the board and the list share between the two strips. With the list
            // hidden the board takes all of it.
            const float full = bottom->rect.y - GameScreen::GAP - area.y;
            if (c.list_shown) {
                auto list = h.find("HistoryPanel");
                // Three tenths of the shared height, but no less than 160 and no more than 420: a
                // shared height of 1000 gives a list of 300, and one of 400 still gives 160
                // instead of 120.
                EXPECT_FLOAT_EQ(list->rect.h, std::clamp(0.3f * full, 160.0f, 420.0f));
                EXPECT_FLOAT_EQ(area.bottom(), list->rect.y - GameScreen::GAP);
            } else {
                EXPECT_FLOAT_EQ(area.bottom(), bottom->rect.y - GameScreen::GAP);
            }
            auto moves = h.find("MovesButton");
            EXPECT_EQ(moves->text, c.list_shown ? "Hide Moves" : "Moves");
            ASSERT_TRUE(h.tap("MovesButton"));
            EXPECT_EQ(h.has("HistoryPanel"), !c.list_shown);
            EXPECT_EQ(h.find("MovesButton")->text, c.list_shown ? "Moves" : "Hide Moves");
        }
        // Looks the buttons up afresh, since the tap above may have changed the layout. The Moves
        // button can be missing, and then Undo is the last in the row and has to end at the right
        // margin.
        auto equal_buttons = [&] {
            auto menu = h.find("MenuButton"), undo = h.find("UndoButton"), moves = h.find("MovesButton");
            ASSERT_TRUE(menu && undo);
            EXPECT_FLOAT_EQ(menu->rect.w, undo->rect.w);
            EXPECT_FLOAT_EQ(menu->rect.h, GameScreen::ACTIONS_H);
            if (moves) {
                EXPECT_FLOAT_EQ(moves->rect.w, menu->rect.w);
            }
            EXPECT_FLOAT_EQ((moves ? moves : undo)->rect.right(), R);
        };
        equal_buttons();  // after the Moves button has changed its text too
        auto banner = h.find("Banner");
        ASSERT_TRUE(banner);
        EXPECT_FLOAT_EQ(banner->rect.h, 90.0f);
        // Taps on squares land where the board is fitted, in both layouts.
        h.play("e2e4");
        EXPECT_EQ(h.game().moves.size(), 1u);
    }
}

}  // namespace

namespace {

TEST(GameScreenTest, StripsWhileTheComputerThinks) {
    GameHarness h;
    h.set("premoves", false);  // taps then do nothing while it thinks
    // A level that searches for a third of a second of real time: several frames.
    Difficulty::load_from_text(R"({"levels": {"hard": {"label": "Hard", "max_depth": 64, "time_ms": 300}}})");
    h.start_ai("hard", Chess::BLACK);  // the computer, White, thinks at once
    Difficulty::load_from_text(QUICK_LEVELS);
    GameScreen& g = h.gs();
    EXPECT_EQ(g.bottom_strip->name_label()->text(), "You");
    EXPECT_EQ(g.bottom_strip->color, Chess::BLACK);
    EXPECT_FALSE(h.board().white_bottom);
    EXPECT_EQ(g.top_strip->name_label()->text(), "Computer · Hard");
    EXPECT_TRUE(g.top_strip->active());
    EXPECT_TRUE(g.top_strip->thinking);
    EXPECT_FALSE(g.bottom_strip->active());
    EXPECT_EQ(g.bottom_strip->status_label()->text(), "");
    // Gathers the texts seen while the search runs. The loop also stops when thinking ends,
    // because then a tap on e7 would rightly select the pawn.
    std::set<std::string> seen;
    for (int i = 0; i < 12 && h.session().is_computer_thinking(); ++i) {
        seen.insert(g.top_strip->status_label()->text());
        h.tap_square(sq("e7"));  // taps do nothing while it thinks
        EXPECT_EQ(g.selected, -1);
    }
    // Any one of the three dot patterns will do: how many frames fall within the search depends on
    // the machine's speed.
    EXPECT_TRUE(seen.count("Thinking.") || seen.count("Thinking..") || seen.count("Thinking..."))
        << *seen.begin() << " of " << seen.size();
    ASSERT_TRUE(h.wait_for_human());
    EXPECT_TRUE(g.bottom_strip->active());
    EXPECT_EQ(g.bottom_strip->status_label()->text(), "Your move");
    EXPECT_FALSE(g.top_strip->thinking);
}

// The order of plies can't be used to tell who took what here, because the first ply belongs to
// Black. A count that took it for White's would credit the pawn to the wrong strip.
TEST(GameScreenTest, AGameBegunByBlackCountsItsFirstCaptureForBlack) {
    GameHarness h;
    h.start_from("4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1");
    h.play("d5e4");
    GameScreen& g = h.gs();
    PlayerStrip* black = g.bottom_strip->color == Chess::BLACK ? g.bottom_strip : g.top_strip;
    PlayerStrip* white = black == g.bottom_strip ? g.top_strip : g.bottom_strip;
    ASSERT_EQ(black->captured_icons().size(), 1u);
    EXPECT_EQ(black->advantage_label()->text(), "+1");
    EXPECT_TRUE(white->captured_icons().empty());
    EXPECT_EQ(white->advantage_label()->text(), "");
    // Black's opening ply gets a row of its own, in which White's half is filled with "…".
    EXPECT_EQ(g.history->rows().size(), 1u);
    EXPECT_EQ(g.history->rows()[0][1], "…");
}

}  // namespace

namespace {

TEST(GameScreenTest, TheMaterialLeadCountsPromotions) {
    // An empty lead means that no number is shown on that strip. The lead compares the material
    // left on the board, not the pieces taken: in the first row White keeps a knight worth 3
    // against a bare king, so +3 although a rook worth 5 was captured.
    struct Case {
        const char* fen;
        const char* move;
        const char* white_lead;
        const char* black_lead;
    } cases[] = {
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", "+3", ""},  // takes a rook (5), pawn becomes knight
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "+9", ""},    // no capture at all
        {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1r", "", "+5"},  // Black takes and promotes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        GameHarness h;
        h.start_from(c.fen);
        h.play(c.move);
        GameScreen& g = h.gs();
        PlayerStrip* white = g.bottom_strip->color == Chess::WHITE ? g.bottom_strip : g.top_strip;
        // Found as the strip that isn't White's, so the two are never the same whichever way the
        // board is turned.
        PlayerStrip* black = white == g.bottom_strip ? g.top_strip : g.bottom_strip;
        EXPECT_EQ(white->advantage_label()->text(), c.white_lead);
        EXPECT_EQ(black->advantage_label()->text(), c.black_lead);
    }
}

TEST(GameScreenTest, ParseTypedMoveForgivesLetterCase) {
    // Each row names its own position, because the function under test needs only a position and a
    // text and no screen.
    struct Case {
        const char* fen;
        const char* text;
        const char* uci;  // "" for none
    };
    const char* promo = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
    // A piece letter may be small, as in "ke2", but a file may not be a capital, as "E8Q" shows. A
    // promotion needs its piece, so "e8" alone gives nothing. The check sign in "Nf3+" is passed
    // over although the move gives no check, and castling from the start position isn't legal.
    const Case cases[] = {
        {promo, "e8=Q", "e7e8q"}, {promo, "e8q", "e7e8q"}, {promo, "e8n", "e7e8n"}, {promo, "e7e8r", "e7e8r"},
        {promo, "e8", ""},        {promo, "Ke2", "e1e2"},  {promo, "ke2", "e1e2"},  {promo, "E8Q", ""},
        {START, "O-O", ""},       {START, "0-0", ""},      {START, "", ""},         {START, "Nf3+", "g1f3"},
        {START, "g1f3", "g1f3"},  {START, "nonsense", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        auto pos = ChessPosition::from_fen(c.fen);
        ASSERT_TRUE(pos);
        const int32_t m = GameScreen::parse_typed_move(*pos, c.text);
        // A move of 0 stands for no match and is compared as the empty text.
        EXPECT_EQ(m ? Chess::move_to_uci(m) : "", c.uci);
    }
}

}  // namespace

namespace {

TEST(GameScreenTest, ResultTitlesAndReasonTexts) {
    // An outcome that is empty or outside the list falls back to "Draw", and so does a summary
    // with no outcome at all, which is tried after the loop.
    const std::pair<const char*, const char*> titles[] = {
        {"win", "Victory"}, {"loss", "Defeat"}, {"white", "White Wins"}, {"black", "Black Wins"},
        {"draw", "Draw"},   {"", "Draw"},       {"nonsense", "Draw"},
    };
    for (const auto& [outcome, title] : titles) {
        Dict summary = Dict::object();
        summary["outcome"] = outcome;
        EXPECT_EQ(GameScreen::result_title(summary), title) << outcome;
    }
    EXPECT_EQ(GameScreen::result_title(Dict::object()), "Draw");
    const std::pair<const char*, const char*> reasons[] = {
        {"checkmate", "Checkmate"},
        {"stalemate", "Stalemate"},
        {"insufficient_material", "Insufficient material"},
        {"fivefold_repetition", "Fivefold repetition"},
        {"seventy_five_move_rule", "Seventy-five-move rule"},
        {"threefold_repetition", "Threefold repetition, claimed"},
        {"fifty_move_rule", "Fifty-move rule, claimed"},
        {"agreement", "Draw by agreement"},
        {"flag_fell_on_time", "Flag Fell On Time"},  // a key outside the table
        {"", ""},
    };
    // A key outside the table is still made readable, its underscores turned into spaces and each
    // word given a capital. An empty key stays empty.
    for (const auto& [key, text] : reasons) EXPECT_EQ(GameScreen::reason_text(key), text) << key;
}

}  // namespace

// The archive and the review through the real Main: a finished game is kept with its
// opening, listed on the Games screen, opened into the review, stepped, analysed over
// frames, exported, and deleted after a confirmation.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.h"
#include "main/main.h"
#include "support/main_harness.h"
#include "ui/eval_graph.h"
#include "ui/game_screen.h"
#include "ui/games_screen.h"
#include "ui/move_list.h"
#include "ui/review_screen.h"
#include "view/board_view.h"

namespace {

void play(Main& main, std::initializer_list<const char*> moves) {
    for (const char* uci : moves) {
        const int32_t m = main.session.game.pos.move_from_uci(uci);
        ASSERT_NE(m, 0) << uci;
        ASSERT_TRUE(main.session.submit_human_move(m)) << uci;
    }
}

ReviewScreen* review_of(MainHarness& h) {
    return dynamic_cast<ReviewScreen*>(h.main().screen);
}

TEST(Review, AFinishedGameIsKeptListedReviewedAndExported) {
    MainHarness h;
    ASSERT_TRUE(h.tap("Games"));
    EXPECT_TRUE(h.has("EmptyHint"));
    h.main().show_screen(ScreenKey::MENU);
    ASSERT_TRUE(h.tap("TwoPlayers"));
    play(h.main(), {"e2e4", "e7e5", "g1f3", "d8g5", "f3g5", "f8c5", "g5f7", "e8f8", "f7h8", "c5f2", "e1f2",
                    "b8c6", "d1h5", "g8f6", "h5f7"});  // mate
    ASSERT_TRUE(h.main().session.game.is_over());
    h.run_for(1.5);
    // The results dialog offers the review; the game is in the archive already.
    ASSERT_EQ(h.app().archive().size(), 1u);
    const Dict entry = h.app().archive().newest(0);
    EXPECT_EQ(entry["reason"], "checkmate");
    EXPECT_EQ(entry["mode"], "local");
    EXPECT_FALSE(entry["opening"].get<std::string>().empty());
    ASSERT_TRUE(h.tap("Dialog_Review"));
    ASSERT_EQ(h.screen(), "review");
    ReviewScreen* r = review_of(h);
    ASSERT_TRUE(r && r->has_game());
    EXPECT_EQ(r->ply(), 15);  // it opens on the last move

    // Stepping: buttons, keys, the graph, a move in the list; all held within the game.
    ASSERT_TRUE(h.tap("FirstButton"));
    EXPECT_EQ(r->ply(), 0);
    ASSERT_TRUE(h.tap("BackButton"));
    EXPECT_EQ(r->ply(), 0);
    ASSERT_TRUE(h.tap("NextButton"));
    EXPECT_EQ(r->ply(), 1);
    h.send(EventType::KEY_RIGHT);
    h.send(EventType::KEY_RIGHT);
    EXPECT_EQ(r->ply(), 3);
    h.send(EventType::KEY_LEFT);
    EXPECT_EQ(r->ply(), 2);
    h.send(EventType::KEY_END);
    EXPECT_EQ(r->ply(), 15);
    EXPECT_EQ(h.main().board->piece_at(Chess::parse_square("f7")), Chess::W_QUEEN);
    const Rect2 g = r->graph()->rect();
    h.tap_ui({g.x + 1.0f, g.y + g.h / 2});
    EXPECT_EQ(r->ply(), 0);
    r->move_list()->on_move_pressed(3);
    EXPECT_EQ(r->ply(), 4);
    EXPECT_EQ(h.main().board->piece_at(Chess::parse_square("g5")), Chess::B_QUEEN);

    // The analysis runs across frames and can be stepped through meanwhile.
    EXPECT_FALSE(r->progress_text().empty());
    EXPECT_EQ(h.main().next_due(), 0.0);  // the frame loop does not rest while it analyses
    for (int i = 0; i < 4000 && !r->analyser().done(); ++i) h.step();
    ASSERT_TRUE(r->analyser().done());
    EXPECT_TRUE(r->progress_text().empty());
    r->show_ply(4);  // 2...Qg5??
    EXPECT_NE(r->move_text().find("2... Qg5 · Blunder"), std::string::npos) << r->move_text();
    EXPECT_NE(r->move_text().find("Best: "), std::string::npos);
    EXPECT_GE(h.main().board->selected(), 0);  // the better move's square is marked
    EXPECT_NE(r->accuracy_text().find("Black · accuracy"), std::string::npos) << r->accuracy_text();
    std::string pgn = r->annotated_pgn();
    std::replace(pgn.begin(), pgn.end(), '\n', ' ');
    EXPECT_NE(pgn.find("Qg5 $4 { [%eval"), std::string::npos) << pgn;
    ASSERT_TRUE(h.tap("CopyAnnotatedButton"));

    // Retry: the mistakes one by one from the position before each.
    const std::vector<int> plies = r->retry_plies();
    ASSERT_FALSE(plies.empty());
    EXPECT_EQ(plies[0], 3);  // 2...Qg5
    ASSERT_TRUE(h.tap("RetryButton"));
    ASSERT_TRUE(r->retrying());
    EXPECT_EQ(r->ply(), 3);
    EXPECT_EQ(r->retry_text(), "Find a better move");
    ASSERT_TRUE(h.tap("NextButton"));  // stepping waits for the move
    EXPECT_EQ(r->ply(), 3);
    // The same mistake, tapped on the board, piece then square: not accepted.
    auto tap_square = [&](const char* name) {
        const Vec2 p = h.main().board->square_to_screen(Chess::parse_square(name));
        h.tap_px(p.x, p.y);
    };
    tap_square("d8");
    tap_square("g5");
    EXPECT_EQ(r->retry_text(), "Try again (2 tries left)");
    // Another losing move is judged by a search over the next frames.
    ChessPosition before = ChessPosition::start();
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) before.make_move(before.move_from_uci(m));
    r->try_move(before.move_from_uci("d8h4"));
    for (int i = 0; i < 600 && r->retry_text() == "Thinking\u2026"; ++i) h.step();
    EXPECT_EQ(r->retry_text(), "Try again (1 try left)");
    r->try_move(before.move_from_uci("d8g5"));
    EXPECT_TRUE(r->retry_settled());
    EXPECT_EQ(r->retry_text().rfind("The best move was ", 0), 0u) << r->retry_text();
    EXPECT_EQ(r->tries(), 3);
    // The next one accepts its best move at once.
    if (plies.size() > 1) {
        ASSERT_TRUE(h.tap("RetryButton"));
        EXPECT_EQ(r->ply(), plies[1]);
        r->try_move(r->analyser().analysis().moves[static_cast<size_t>(plies[1])].best_move);
        EXPECT_EQ(r->retry_text(), "Well found! That keeps your chances.");
    }
    for (size_t i = 0; i < plies.size() + 1 && r->retrying(); ++i) ASSERT_TRUE(h.tap("RetryButton"));
    EXPECT_FALSE(r->retrying());
    ASSERT_TRUE(h.tap("FirstButton"));
    EXPECT_EQ(r->ply(), 0);

    // Stored with the game: reopened, the review is complete at once.
    ASSERT_TRUE(h.tap("GamesButton"));
    EXPECT_EQ(h.screen(), "games");
    EXPECT_TRUE(h.app().archive().newest(0).contains("analysis"));
    ASSERT_TRUE(h.tap("GameRow0"));
    ASSERT_TRUE(h.tap("Dialog_Review"));
    ASSERT_TRUE(review_of(h));
    EXPECT_TRUE(review_of(h)->analyser().done());

    // Deleting asks first; cancelling keeps the game.
    h.main().show_screen(ScreenKey::GAMES);
    ASSERT_TRUE(h.tap("GameRow0"));
    ASSERT_TRUE(h.tap("Dialog_Delete"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Cancel"));
    EXPECT_EQ(h.app().archive().size(), 1u);
    h.step(20);
    ASSERT_TRUE(h.tap("GameRow0"));
    ASSERT_TRUE(h.tap("Dialog_Delete"));
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Delete"));
    EXPECT_EQ(h.app().archive().size(), 0u);
    EXPECT_TRUE(h.has("EmptyHint"));

    // Kept on disk: a restart finds the archive as left.
    h.restart();
    EXPECT_EQ(h.app().archive().size(), 0u);
}

TEST(Review, AGameThatCannotBeReadSaysSo) {
    MainHarness h({.files = {{"archive.json",
                              R"({"version": 1, "games": [{"id": "x", "start_fen": "bad", "moves": "e2e4",
                                  "white": "A", "black": "B", "result": "1-0", "reason": "resignation"}]})"}}});
    ASSERT_TRUE(h.tap("Games"));
    ASSERT_TRUE(h.tap("GameRow0"));
    ASSERT_TRUE(h.tap("Dialog_Review"));
    ASSERT_TRUE(review_of(h));
    EXPECT_FALSE(review_of(h)->has_game());
    auto title = h.find("Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "This game can't be opened.");
    h.step(5);  // no analysis, no crash
    for (EventType back : {EventType::KEY_ESCAPE, EventType::BACK_REQUEST}) {
        h.main().show_screen(ScreenKey::REVIEW);
        h.send(back);
        EXPECT_EQ(h.screen(), "games");
    }
    h.main().show_screen(ScreenKey::REVIEW);
    ASSERT_TRUE(h.tap("GamesButton"));
    EXPECT_EQ(h.screen(), "games");
}

TEST(Review, TheGamesListPagesThroughAThousandGames) {
    MainHarness h;
    for (int i = 0; i < 1000; ++i) {
        std::string id = "g";  // (GCC 12 warns wrongly about "g" + std::to_string(i))
        id += std::to_string(i);
        Dict e{{"id", id},
               {"mode", "ai"},
               {"level", "easy"},
               {"human_color", "white"},
               {"white", "Player"},
               {"black", "Computer (Easy)"},
               {"start_fen", Chess::START_FEN},
               {"moves", "e2e4"},
               {"result", "1-0"},
               {"reason", "resignation"},
               {"plies", 1},
               {"ended_at", 1767052800 + i}};
        ASSERT_TRUE(h.app().archive().add(e));
    }
    ASSERT_TRUE(h.tap("Games"));
    auto* games = dynamic_cast<GamesScreen*>(h.main().screen);
    ASSERT_TRUE(games);
    ASSERT_EQ(games->shown_ids().size(), GamesScreen::PAGE);
    EXPECT_EQ(games->shown_ids()[0], "g999");  // newest first
    EXPECT_EQ(h.find("RowTitle")->text, "Won · vs Computer (Easy)");
    EXPECT_EQ(h.find("RowDetails")->text.rfind("Resignation · 1 move · ", 0), 0u)
        << h.find("RowDetails")->text;
    EXPECT_EQ(h.find("Subtitle")->text, "Games 1–50 of 1000, newest first");
    ASSERT_TRUE(h.tap("OlderButton"));
    EXPECT_EQ(games->shown_ids()[0], "g949");
    for (int i = 0; i < 30; ++i) h.tap("OlderButton");
    EXPECT_EQ(games->page(), 19u);
    EXPECT_EQ(games->shown_ids().back(), "g0");
    h.tap("OlderButton");  // the last page: disabled
    EXPECT_EQ(games->page(), 19u);
}

}  // namespace

namespace {

TEST(Hint, FirstThePieceThenTheMoveAndTheGameIsAssisted) {
    MainHarness h;
    h.main().start_ai_game("easy", Chess::WHITE);
    h.step(2);
    auto* game = dynamic_cast<GameScreen*>(h.main().screen);
    ASSERT_TRUE(game);
    ASSERT_TRUE(h.main().session.is_human_turn());
    EXPECT_FALSE(h.main().session.undo_used);
    h.main().handle_event(InputEvent::text('H'));
    ASSERT_EQ(game->hint_stage(), 1);
    const int32_t m = game->hint_move();
    ASSERT_NE(m, 0);
    EXPECT_EQ(h.main().board->selected(), Chess::move_from(m));
    EXPECT_TRUE(h.main().session.undo_used);  // the game counts as assisted
    // The menu offers the second step too.
    ASSERT_TRUE(h.tap("MenuButton"));
    ASSERT_TRUE(h.tap("Dialog_Hint:_Show_the_Move"));
    EXPECT_EQ(game->hint_stage(), 2);
    // A tap on the marked square plays the hinted move; the next turn starts afresh.
    const Vec2 target = h.main().board->square_to_screen(Chess::move_to(m));
    h.tap_px(target.x, target.y);
    h.step(3);
    ASSERT_FALSE(h.main().session.game.moves.empty());
    EXPECT_EQ(h.main().session.game.moves[0], m);
    EXPECT_EQ(game->hint_stage(), 0);
    EXPECT_EQ(h.main().session.summary()["assisted"], true);
    // A small h is typed as the start of a move, not a hint.
    for (int i = 0; i < 600 && !h.main().session.is_human_turn(); ++i) h.step();
    h.main().handle_event(InputEvent::text('h'));
    EXPECT_EQ(game->hint_stage(), 0);
}

}  // namespace

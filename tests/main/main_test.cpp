// The root node driven as a person would: buttons found by name and tapped at
// their centres, Escape, focus, the window's close request, hostile documents in
// the data directory. Everything headless, through the real App and Main.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "ai/difficulty.h"
#include "common/log.h"
#include "persist/saved_game.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_rects.h"
#include "support/main_harness.h"
#include "ui/dialog.h"
#include "ui/new_game_screen.h"
#include "view/board_view.h"

namespace {

using Names = std::vector<std::string>;

// Plays UCI moves on the session's game through the person's path.
void play(Main& main, std::initializer_list<const char*> moves) {
    // Each move is parsed in the position the moves before it left, so the order of the list
    // matters. A failing ASSERT returns from this helper and not from the test that called it: the
    // rest of the test then runs on with a shorter game.
    for (const char* uci : moves) {
        const int32_t m = main.session.game.pos.move_from_uci(uci);
        ASSERT_NE(m, 0) << uci;
        ASSERT_TRUE(main.session.submit_human_move(m)) << uci;
    }
}

// The text of a saved-game document holding a two-player game after `moves`.
std::string saved_game_text(std::initializer_list<const char*> moves, const std::string& mode = "local") {
    // A bare session is enough to write the document, so the tests can make the text before they
    // build the harness whose data directory will hold it.
    GameSession s;
    s.start_local_game();
    for (const char* uci : moves) s.submit_human_move(s.game.pos.move_from_uci(uci));
    // The mode is overwritten in the finished record, not set on the session. That is how a mode
    // the session was not started with, such as "bogus", gets into a document whose game is
    // otherwise sound.
    Dict rec = s.to_dict();
    rec["mode"] = mode;
    return Dict{{"session", rec}, {"version", 1}}.dump();
}

}  // namespace

// ---- Start ----

TEST(MainStart, ShowsTheMenuOverTheIdleBoard) {
    MainHarness h;
    Main& m = h.main();
    EXPECT_EQ(m.screen_name(), "menu");
    EXPECT_EQ(m.settings_return(), ScreenKey::MENU);
    ASSERT_NE(m.screen, nullptr);
    EXPECT_EQ(m.screen->name(), "Menu");
    EXPECT_EQ(m.ui->name(), "UI");
    EXPECT_EQ(m.board->name, "Board");
    EXPECT_FALSE(m.board->input_enabled);
    // Squares count from a1 = 0 along each rank, so e1 is 4 and e8 is 7 * 8 + 4 = 60. The black
    // king's code is the white king's 6 plus 8.
    EXPECT_EQ(m.board->piece_at(4), 6);    // white king on e1
    EXPECT_EQ(m.board->piece_at(60), 14);  // black king on e8
    // Bottom to top: vignette, dimmer, screen.
    const auto& kids = m.ui->children();
    // An ASSERT, because the lines below index the three children and would read past the end of a
    // shorter list.
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->name(), "Vignette");
    EXPECT_EQ(kids[1].get(), m.dim);
    EXPECT_EQ(kids[2].get(), m.screen);
    EXPECT_NEAR(m.dim->color.a, Main::DIM_ALPHA, 1e-6);
    EXPECT_FALSE(m.session.controllers[0]);
    // The whole list is compared, order included. With no saved game there is no Continue, which
    // would otherwise stand first.
    EXPECT_EQ(h.button_names(), (Names{"PlayComputer", "TwoPlayers", "Games", "Stats", "Settings", "About"}));
}

TEST(MainStart, ScreenTableNamesEveryScreen) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"menu", "Menu"},         {"new_game", "NewGame"}, {"game", "Game"},     {"stats", "Stats"},
        {"settings", "Settings"}, {"games", "Games"},      {"review", "Review"}, {"about", "About"}};
    for (const auto& [key, name] : expected) {
        const ScreenEntry* entry = screen_entry(key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->node, name);
    }
    // Every row, these and any added since: its key and text lead to it alone, and
    // showing it puts exactly one screen, named by the row, under the UI root.
    ASSERT_GE(SCREENS().size(), expected.size());
    // The menu is held to the first row, while the size check above lets further rows be added
    // after the known ones.
    EXPECT_EQ(SCREENS()[0].key, ScreenKey::MENU);
    MainHarness h;
    for (const ScreenEntry& e : SCREENS()) {
        SCOPED_TRACE(e.text);
        // Addresses are compared, not contents. If two rows shared a key or a text, the lookup
        // could return just one of them, and the other row would fail here.
        EXPECT_EQ(screen_entry(e.key), &e);
        EXPECT_EQ(screen_entry(e.text), &e);
        // One Main goes through the whole table, so each screen after the first is entered from
        // the row before it and has to clear that one away.
        h.main().show_screen(e.key);
        h.step();
        EXPECT_EQ(h.screen(), e.text);
        EXPECT_EQ(h.main().screen_key(), e.key);
        EXPECT_EQ(h.main().screen->name(), e.node);
        int screens = 0;
        // The cast picks out the screens among the children, so the vignette and the dimmer don't
        // count. A screen left behind by the change would make the sum 2.
        for (auto& c : h.main().ui->children()) screens += dynamic_cast<Screen*>(c.get()) != nullptr;
        EXPECT_EQ(screens, 1);
    }
    // A key without a row changes nothing, and says so.
    EXPECT_EQ(screen_entry("nowhere"), nullptr);
    const std::string last = h.screen();
    // The sink is set up just before the bad call, so the single line expected below belongs to
    // that call and not to the screens shown in the loop.
    WarningSink warnings;
    h.main().show_screen(static_cast<ScreenKey>(99));
    EXPECT_EQ(h.screen(), last);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_EQ(warnings.lines()[0], "screens: no screen is registered for key 99");
}

// ---- Navigation ----

TEST(MainNavigation, MenuButtonsLeadToTheirScreensAndBackReturns) {
    struct Case {
        const char* button;
        const char* screen;
    };
    for (const Case c : {Case{"PlayComputer", "new_game"}, Case{"Stats", "stats"},
                         Case{"Settings", "settings"}, Case{"About", "about"}}) {
        SCOPED_TRACE(c.button);
        // A new harness for each button keeps the counts apart: the one "menu" sound below can
        // come from this press alone.
        MainHarness h;
        ASSERT_TRUE(h.tap(c.button));
        EXPECT_EQ(h.screen(), c.screen);
        EXPECT_EQ(h.audio().count("menu"), 1);  // the kit button's sound
        // Long enough for a fade to finish. These screens keep the dimmer at the menu's strength,
        // whereas entering a game takes it to 0.
        h.run_for(0.3);
        EXPECT_NEAR(h.main().dim->color.a, Main::DIM_ALPHA, 1e-4);
        h.escape();
        EXPECT_EQ(h.screen(), "menu");
        EXPECT_EQ(h.quits(), 0);
    }
}

TEST(MainNavigation, BackOnTheMenuQuitsWithoutTouchingTheSavedGame) {
    const std::string saved = saved_game_text({"e2e4"});
    // A phone or a browser page leaves at once on back.
    for (Os::DeviceFacts device :
         {Os::DeviceFacts{true, false, false}, Os::DeviceFacts{false, true, false}}) {
        // The override is not part of the harness, so it is set before the app starts and has to
        // be cleared at the end, or the tests that follow would run as a phone or a browser page.
        Os::override_device_for_test(device);
        MainHarness h({.files = {{"active_game.json", saved}}});
        for (EventType back : {EventType::KEY_ESCAPE, EventType::BACK_REQUEST}) {
            // The first back request has already asked to quit, so the second kind gets a fresh
            // start. The count is expected to be 1 both times and therefore has to begin anew with
            // the restart.
            h.restart();
            h.send(back);
            EXPECT_EQ(h.quits(), 1);
            // Compared as text with the seeded document: saving the same game again with, say,
            // another play time would fail here too.
            EXPECT_EQ(h.read_file("active_game.json"), saved);
        }
    }
    Os::clear_device_override();
}

TEST(MainNavigation, EscapeOnTheDesktopMenuAsksBeforeQuitting) {
    const std::string saved = saved_game_text({"e2e4"});
    // Device facts left at their defaults stand for the desktop, the one kind of device here where
    // Escape on the menu asks first.
    Os::override_device_for_test({});
    MainHarness h({.files = {{"active_game.json", saved}}});
    h.escape();
    // Some frames for the dialog to open; the same wait after Escape lets it close and leave the
    // tree before the dialogs are listed.
    h.step(20);
    EXPECT_EQ(h.quits(), 0);
    ASSERT_EQ(h.dialogs(), std::vector<std::string>{"QuitDialog"});
    h.escape();  // Escape again: the question's Cancel
    h.step(20);
    EXPECT_TRUE(h.dialogs().empty());
    EXPECT_EQ(h.quits(), 0);
    h.escape();
    h.step(20);
    ASSERT_TRUE(h.tap("Dialog_Quit"));
    EXPECT_EQ(h.quits(), 1);
    EXPECT_EQ(h.read_file("active_game.json"), saved);
    Os::clear_device_override();
}

TEST(MainNavigation, BackWithADialogOpenClosesItAndQuitsNothing) {
    MainHarness h;
    bool ok = false;
    // With a single button there is nothing to choose, so Escape counts as pressing it and its
    // action runs. The flag tells this from a dialog that merely closes.
    Dialog::open(h.main().screen, "Hello", "", {{"OK", [&ok] { ok = true; }, ""}});
    h.escape();
    EXPECT_EQ(h.quits(), 0);
    EXPECT_TRUE(ok) << "as its OK would";
    h.step(20);
    EXPECT_TRUE(h.dialogs().empty());
    // A dialog with no way out but a choice stays, and nothing opens over it.
    Dialog::open(h.main().screen, "Choose", "", {{"Left", nullptr, ""}, {"Right", nullptr, ""}});
    // Neither button is a Cancel and there are two of them, so Escape can't tell which is meant.
    // It also must not fall through to the menu beneath, where it would open the quit question or
    // quit.
    h.escape();
    h.step(20);
    EXPECT_EQ(h.dialogs(), std::vector<std::string>{"ChooseDialog"});
    EXPECT_EQ(h.quits(), 0);
}

TEST(MainNavigation, EnteringAndLeavingAGame) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    Main& m = h.main();
    EXPECT_EQ(h.screen(), "game");
    EXPECT_EQ(m.session.mode, "local");
    EXPECT_GE(h.audio().music_starts, 1);  // entering a game starts the music
    EXPECT_TRUE(SavedGame::exists());      // saved as it is entered
    h.run_for(0.3);
    EXPECT_NEAR(m.dim->color.a, 0.0f, 1e-4);
    play(m, {"e2e4", "e7e5"});
    // Input and a last-move mark are switched on by hand, so that the checks after leaving have
    // something to find reset.
    m.board->input_enabled = true;
    m.board->set_last_move(m.session.game.last_move());

    // Leaving an unfinished game keeps it and resets the board.
    m.show_screen(ScreenKey::MENU);
    EXPECT_FALSE(m.session.controllers[0]);
    EXPECT_FALSE(m.board->input_enabled);
    EXPECT_TRUE(m.board->marks().empty());
    // Square 12 is 1 * 8 + 4, e2. The game had moved this pawn to e4, so finding it here shows the
    // board is back at the idle position.
    EXPECT_EQ(m.board->piece_at(12), 1);  // the pawn is back on e2
    // load_data() gives the inner record, without the "session" and "version" wrapper that the
    // file itself has.
    const Dict rec = SavedGame::load_data();
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec["game"]["moves"], (Dict{"e2e4", "e7e5"}));
    ASSERT_TRUE(h.has("Continue"));
    EXPECT_EQ(h.button_names().front(), "Continue");

    // Continue brings it back, with its moves.
    ASSERT_TRUE(h.tap("Continue"));
    EXPECT_EQ(h.screen(), "game");
    EXPECT_EQ(m.session.game.moves.size(), 2u);
}

TEST(MainNavigation, LeavingAFinishedGameSavesNothing) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    play(h.main(), {"f2f3", "e7e5", "g2g4", "d8h4"});  // checkmate
    ASSERT_TRUE(h.main().session.game.is_over());
    SavedGame::clear();  // as the game screen does when the game ends
    // The file has just been cleared, so a save on leaving would write the finished game anew and
    // bring Continue back to the menu.
    h.main().show_screen(ScreenKey::MENU);
    EXPECT_FALSE(h.file_exists("active_game.json"));
    EXPECT_FALSE(h.has("Continue"));
}

TEST(MainNavigation, ContinueSurvivesARestart) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    play(h.main(), {"d2d4"});
    h.send(EventType::CLOSE_REQUEST);  // saves and quits
    EXPECT_EQ(h.quits(), 1);
    h.restart();
    ASSERT_TRUE(h.tap("Continue"));
    EXPECT_EQ(h.screen(), "game");
    // The FEN covers more than the moves: Black is to move, all castling rights stand, and d3 is
    // noted as the square the pawn passed over, although no black pawn can capture there.
    EXPECT_EQ(h.main().session.game.fen(), "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1");
}

// ---- Settings from a game ----

TEST(MainSettingsReturn, FromARunningGameTheWayBackResumesIt) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    Main& m = h.main();
    play(m, {"g1f3", "g8f6"});
    // Taken before leaving, since the game is stopped while the settings are open and the one that
    // comes back is restored from the saved document.
    const std::string fen = m.session.game.fen();
    m.show_settings_from_game();
    EXPECT_EQ(h.screen(), "settings");
    EXPECT_EQ(m.settings_return(), ScreenKey::GAME_RESUME);
    EXPECT_FALSE(m.session.controllers[0]);  // stopped in between
    m.show_screen(m.settings_return());
    EXPECT_EQ(h.screen(), "game");
    EXPECT_EQ(m.session.game.fen(), fen);
    // Once the game is back, the way out of the settings is the menu again. A leftover GAME_RESUME
    // would send a later visit from the menu into a game.
    EXPECT_EQ(m.settings_return(), ScreenKey::MENU);
}

TEST(MainSettingsReturn, FromAFinishedGameTheWayBackLeadsToTheMenu) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    Main& m = h.main();
    play(m, {"f2f3", "e7e5", "g2g4", "d8h4"});
    SavedGame::clear();
    m.show_settings_from_game();
    EXPECT_EQ(h.screen(), "settings");
    // A finished game has no document to resume, so the way back has to skip the resume
    // altogether. Trying it would raise the "No Saved Game" dialog, which the last check rules
    // out.
    m.show_screen(m.settings_return());
    EXPECT_EQ(h.screen(), "menu");
    EXPECT_TRUE(h.dialogs().empty());
}

TEST(MainSettingsReturn, ASavedGameLostOnTheWayBackNeverHoldsThePlayer) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    Main& m = h.main();
    play(m, {"e2e4"});
    m.show_settings_from_game();
    SavedGame::clear();                  // lost on the way (another copy of the app, a full disk)
    // The return target is read at each call. It is still GAME_RESUME here, and the failed restore
    // has to change it: the same call further down then leads to the menu instead of failing over
    // and over.
    m.show_screen(m.settings_return());  // the way back: the game can't be restored
    EXPECT_EQ(h.screen(), "settings");
    EXPECT_EQ(h.dialogs(), (Names{"NoSavedGameDialog"}));
    ASSERT_TRUE(h.tap("Dialog_OK"));
    m.show_screen(m.settings_return());  // the second try leads out
    EXPECT_EQ(h.screen(), "menu");
}

// ---- Replacing a saved game ----

TEST(MainReplace, NewGameOverASavedOneAsksFirst) {
    struct Case {
        const char* name;
        // Run twice per case, once to be cancelled and once to be confirmed, so it has to work
        // from the screen that Cancel leaves behind.
        std::function<void(MainHarness&)> start;
        const char* mode;
    };
    const std::vector<Case> cases = {
        {"two players", [](MainHarness& h) { ASSERT_TRUE(h.tap("TwoPlayers")); }, "local"},
        {"begin",
         [](MainHarness& h) {
             // The first run starts on the menu. After Cancel the new game screen is still shown,
             // and there the menu's button doesn't exist, so only Begin is tapped.
             if (h.screen() == "menu") {
                 ASSERT_TRUE(h.tap("PlayComputer"));
             }
             ASSERT_TRUE(h.tap("Begin"));
         },
         "ai"},
        {"from the game screen", [](MainHarness& h) { h.main().start_local_game(); }, "local"},
    };
    const std::string saved = saved_game_text({"e2e4", "c7c5"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h({.files = {{"active_game.json", saved}}});
        // This case needs the saved game open first, so that the new one is asked for from within
        // a running game.
        if (std::string(c.name) == "from the game screen") {
            ASSERT_TRUE(h.tap("Continue"));
            ASSERT_EQ(h.screen(), "game");
        }
        // Read after Continue and not taken from the seeded text, because entering a game saves it
        // and may change the file.
        const std::string file_before = h.read_file("active_game.json");
        c.start(h);
        const std::string asking = h.screen();
        // A dialog's node name is its title with the words capitalised and joined, the punctuation
        // dropped and "Dialog" added: "Start a New Game?" becomes StartANewGameDialog.
        ASSERT_EQ(h.dialogs(), (Names{"StartANewGameDialog"}));
        const auto texts = h.nodes();
        auto has_text = [&](const std::string& t) {
            return std::any_of(texts.begin(), texts.end(), [&](const UiNodeInfo& n) { return n.text == t; });
        };
        EXPECT_TRUE(has_text("Start a New Game?"));
        EXPECT_TRUE(has_text(
            "Your game in progress will be discarded. Unfinished games don't count in your statistics."));
        // Cancel keeps the saved game and the screen.
        ASSERT_TRUE(h.tap("Dialog_Cancel"));
        EXPECT_TRUE(h.dialogs().empty());
        EXPECT_EQ(h.screen(), asking);
        // Asking must not touch the file. The old game may be replaced only once the player has
        // confirmed.
        EXPECT_EQ(h.read_file("active_game.json"), file_before);
        // Confirming replaces it with the new game.
        c.start(h);
        // Dialog buttons are found as "Dialog_" and their label, with underscores for the spaces.
        ASSERT_TRUE(h.tap("Dialog_Start_New_Game"));
        EXPECT_EQ(h.screen(), "game");
        EXPECT_EQ(h.main().session.mode, c.mode);
        EXPECT_TRUE(h.main().session.game.moves.empty());
        // The document is checked as well as the session: if the old game's moves were still on
        // disk, a kill right after the start would bring the discarded game back.
        const Dict rec = SavedGame::load_data();
        ASSERT_FALSE(rec.empty());
        EXPECT_TRUE(rec["game"]["moves"].empty());
    }
}

TEST(MainReplace, WithoutASavedGameTheGameStartsAtOnce) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    EXPECT_EQ(h.screen(), "game");
    EXPECT_TRUE(h.dialogs().empty());
}

// ---- Dialogs ----

TEST(MainDialogs, StackNameAndBlockEveryPressBeneath) {
    MainHarness h;
    Main& m = h.main();
    int first_closed = 0, action_runs = 0;
    Dialog* first = Dialog::open(m.screen, "First One", "Body text", {{"Go On", [&] { ++action_runs; }, ""}});
    auto c1 = first->closed.connect([&] { ++first_closed; });
    h.step();
    // Looked up while the dialog is open; the button's rectangle is used for presses by position,
    // which go to whatever lies on top there.
    const auto stats = h.find("Stats");
    ASSERT_TRUE(stats);
    // The overlay takes the press: no screen change, no music, the dialog stays.
    h.tap_ui(stats->rect.center());
    EXPECT_EQ(h.screen(), "menu");
    // A press that nothing handles starts the music, so a count of 0 shows that the overlay took
    // this one and didn't just hide the button.
    EXPECT_EQ(h.audio().music_starts, 0);
    h.tap_ui({5, 5});  // the backdrop
    EXPECT_EQ(h.dialogs(), (Names{"FirstOneDialog"}));
    // The screen's buttons stay in the tree, under the overlay.
    Control* hit = m.layer.hit_test(stats->rect.center());
    while (hit && !dynamic_cast<Dialog*>(hit)) hit = hit->parent();
    // The climb through the parents stops at a dialog or runs out at null. Null would mean that
    // the Stats button, or something else outside the dialog, lies on top at that point.
    EXPECT_EQ(hit, first);

    Dialog::confirm(m.screen, "Second", "", "Yes", [&] { ++action_runs; });
    h.step();
    // Listed from the oldest to the newest, the order in which they are stacked.
    EXPECT_EQ(h.dialogs(), (Names{"FirstOneDialog", "SecondDialog"}));
    // Both dialogs' buttons sit at the same place; the newest gets the press.
    ASSERT_TRUE(h.tap("Dialog_Cancel"));
    EXPECT_EQ(h.dialogs(), (Names{"FirstOneDialog"}));
    EXPECT_EQ(action_runs, 0);  // Cancel never runs the confirmed action
    ASSERT_TRUE(h.tap("Dialog_Go_On"));
    EXPECT_TRUE(h.dialogs().empty());
    EXPECT_EQ(action_runs, 1);
    // Closing the second dialog must not announce the first one as closed; the count rises only
    // when its own button is pressed.
    EXPECT_EQ(first_closed, 1);
    // The screen takes presses again.
    ASSERT_TRUE(h.tap("Stats"));
    EXPECT_EQ(h.screen(), "stats");
}

TEST(MainDialogs, ClosedIsAnnouncedOnceAndNotWhenTheScreenGoes) {
    MainHarness h;
    int closed = 0;
    Dialog* d = Dialog::open(h.main().screen, "", "Just text", {});
    auto c = d->closed.connect([&] { ++closed; });
    // With an empty title nothing is left in front of the suffix. The empty button list is allowed
    // too; such a dialog is closed from code.
    EXPECT_EQ(d->name(), "Dialog");
    d->close();
    // The dialog is used again right after close(), so it has to stay alive until a later frame
    // removes it. The second call must not announce anything.
    d->close();
    EXPECT_EQ(closed, 1);
    h.step();
    EXPECT_TRUE(h.dialogs().empty());

    Dialog* d2 = Dialog::open(h.main().screen, "Left Open", "", {{"OK", nullptr, ""}});
    auto c2 = d2->closed.connect([&] { ++closed; });
    // The dialog hangs under the old screen and goes with it in the same call, without a step.
    // Handlers waiting for `closed` must not run then, as the screen they belong to is being torn
    // down.
    h.main().show_screen(ScreenKey::ABOUT);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(h.dialogs().empty());
}

TEST(MainDialogs, PanelWidthFollowsTheWindowAndItOpensWithAFade) {
    struct Case {
        int w, h;
        float least;
    };
    // Window pixels 500 wide at pixel ratio 1: the UI is 720 wide (the base); the
    // panel keeps 40 free on narrower UIs only.
    for (const Case c : {Case{720, 1280, 600}, Case{1280, 720, 600}}) {
        MainHarness h({.width = c.w, .height = c.h});
        Dialog* d = Dialog::open(h.main().screen, "Title", "Body", {{"OK", nullptr, ""}});
        // Read before the first frame, so these are the starting values of the opening: fully
        // transparent and slightly small. After 0.2 s both have reached 1.
        EXPECT_NEAR(d->modulate.a, 0.0f, 1e-6);
        EXPECT_NEAR(d->panel->scale, 0.96f, 1e-6);
        h.run_for(0.2);
        EXPECT_NEAR(d->modulate.a, 1.0f, 1e-6);
        EXPECT_NEAR(d->panel->scale, 1.0f, 1e-6);
        auto panel = h.find("Panel");
        ASSERT_TRUE(panel);
        EXPECT_GE(panel->rect.w, c.least - 0.5f);
        // The centre is compared in UI units, which the panel's rectangle uses too, not in window
        // pixels.
        const Vec2 v = h.main().visible_size();
        EXPECT_NEAR(panel->rect.center().x, v.x / 2, 1.0f);
        EXPECT_NEAR(panel->rect.center().y, v.y / 2, 1.0f);
    }
    // An unshown parent counts as 720 wide; a wide one asked for 800 gets 680.
    MainHarness h;
    // The asked width is cut to the parent's less the 40 kept free: 720 - 40 = 680, below 800.
    Dialog* d = Dialog::open(h.main().screen, "Wide", "", {}, nullptr, 800.0f);
    h.step();
    EXPECT_NEAR(d->panel->rect().w, 680.0f, 0.5f);
}

// ---- Pausing and focus ----

TEST(MainFocus, LosingFocusSavesAndPausesRegainingResumes) {
    // Desktop and mobile report the same thing with different events, so both pairs have to behave
    // alike.
    for (auto [lose, gain] : {std::pair{EventType::FOCUS_LOST, EventType::FOCUS_GAINED},
                              std::pair{EventType::PAUSE, EventType::RESUME}}) {
        MainHarness h;
        ASSERT_TRUE(h.tap("TwoPlayers"));
        Main& m = h.main();
        play(m, {"e2e4"});
        h.run_for(0.5);
        h.send(lose);
        EXPECT_TRUE(m.session.paused);
        // The braces around one string make a list of one, which is the form the saved moves have.
        EXPECT_EQ(SavedGame::load_data()["game"]["moves"], (Dict{"e2e4"}));
        const double clock = m.session.play_seconds;
        h.run_for(1.0);
        EXPECT_DOUBLE_EQ(m.session.play_seconds, clock);  // no clock while paused
        h.send(gain);
        EXPECT_FALSE(m.session.paused);
        h.run_for(0.5);
        // The clock has to go on from where it stood. Half a second was run; the missing tenth
        // leaves room for whole frames.
        EXPECT_GT(m.session.play_seconds, clock + 0.4);
    }
}

TEST(MainFocus, LosingFocusOnTheMenuSavesNothing) {
    MainHarness h;
    // No game is in progress on the menu, so neither this event nor the close request below may
    // create a document, which would make the next start offer Continue.
    h.send(EventType::FOCUS_LOST);
    EXPECT_FALSE(h.file_exists("active_game.json"));
    h.send(EventType::CLOSE_REQUEST);
    EXPECT_EQ(h.quits(), 1);
    EXPECT_FALSE(h.file_exists("active_game.json"));
}

TEST(MainFocus, ClosingTheWindowDuringAGameSavesItFirst) {
    MainHarness h;
    ASSERT_TRUE(h.tap("TwoPlayers"));
    play(h.main(), {"c2c4", "e7e5", "b1c3"});
    h.send(EventType::CLOSE_REQUEST);
    EXPECT_EQ(h.quits(), 1);
    // All three moves have to be in the document by the time the quit has been asked for, the last
    // one included.
    EXPECT_EQ(SavedGame::load_data()["game"]["moves"], (Dict{"c2c4", "e7e5", "b1c3"}));
}

// SIGTERM, SIGHUP and Ctrl-C are the close request: the game is saved with the time
// played since its last move, then the app quits.
TEST(MainFocus, QuitSignalsSaveAndQuitAsTheCloseRequest) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no signals in a browser build";
#endif
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        MainHarness h;
        Os::catch_quit_signals();
        ASSERT_TRUE(h.tap("TwoPlayers"));
        play(h.main(), {"c2c4"});
        // The move was saved when the clock had hardly begun. A play time of about 3 s in the file
        // can therefore only come from a save made on the signal.
        h.run_for(3.0);  // on the clock, after the last save
        ::raise(sig);
        // A signal handler may do very little, and writing a file is not part of it. The signal is
        // noted, and the save and the quit follow in the next step.
        EXPECT_EQ(h.quits(), 0);  // answered in the next frame, not inside the handler
        h.step();
        EXPECT_EQ(h.quits(), 1);
        // Read from the raw file, so the record lies under "session", unlike the result of
        // load_data().
        const Dict saved = parse_dict(h.read_file("active_game.json"));
        EXPECT_EQ(saved["session"]["game"]["moves"], (Dict{"c2c4"}));
        EXPECT_GE(saved["session"]["play_seconds"].get<double>(), 2.9);
        // Switched off again after each signal, so that Ctrl-C isn't still caught while other
        // tests run.
        Os::catch_quit_signals(false);
    }
}

// ---- Music ----

TEST(MainMusic, AnUnhandledPressStartsItAButtonDoesNot) {
    MainHarness h;
    // A button handles its press, so the music stays off; the press in the corner below reaches no
    // control and starts it.
    ASSERT_TRUE(h.tap("Stats"));
    EXPECT_EQ(h.audio().music_starts, 0);
    h.escape();
    h.tap_ui({8, 8});  // outside every control
    EXPECT_EQ(h.audio().music_starts, 1);
}

// ---- Hostile documents ----

TEST(MainHostileFiles, AMenuThatWorksWhateverTheDataDirectoryHolds) {
    // 200000 open brackets and no end: a parser that calls itself for each level would run out of
    // stack before it noticed the missing close.
    const std::string huge(200000, '[');
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        bool continue_offered;  // the saved game rebuilds but the session refuses it
    };
    // The saved games fail at different depths: text that doesn't parse, an illegal move (e2e5), a
    // game already over, a version too new. The unknown mode gets furthest, since its moves
    // rebuild a sound game, and is refused only when the session takes it up.
    const std::vector<Case> cases = {
        {"garbage everywhere",
         {{"settings.json", "\x01\x02garbage"}, {"stats.json", "{{{"}, {"active_game.json", "not json"}},
         false},
        {"wrong kinds",
         {{"settings.json", R"({"version":1,"camera":7,"show_coordinates":"yes","music_volume":"loud",
            "last_difficulty":["x"],"last_color":false,"animations":null})"},
          {"stats.json", R"({"version":1,"games":"many"})"},
          {"active_game.json", R"({"version":1,"session":{"game":{"moves":["e2e5"]},"mode":"local"}})"}},
         false},
        {"deep nesting", {{"settings.json", huge}, {"stats.json", huge}, {"active_game.json", huge}}, false},
        {"empty files", {{"settings.json", ""}, {"stats.json", ""}, {"active_game.json", ""}}, false},
        {"a finished game", {{"active_game.json", saved_game_text({"f2f3", "e7e5", "g2g4", "d8h4"})}}, false},
        {"a game of an unknown mode", {{"active_game.json", saved_game_text({"e2e4"}, "bogus")}}, true},
        {"from the future",
         {{"settings.json", R"({"version":99,"camera":"top"})"},
          {"active_game.json", R"({"version":99,"session":{}})"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainHarness h({.files = c.files});
        Main& m = h.main();
        EXPECT_EQ(h.screen(), "menu");
        EXPECT_EQ(h.has("Continue"), c.continue_offered);
        // Settings repaired: every kind right, so the screens can read them.
        EXPECT_TRUE(h.app().setting("camera").is_string());
        // Here the "wrong kinds" case has the string "yes". Reading that as a boolean would throw,
        // so the value has to be repaired before a screen asks for it.
        EXPECT_TRUE(h.app().setting("show_coordinates").is_boolean());
        EXPECT_TRUE(h.app().setting("last_color").is_string());
        // Continue (the button when offered, else the way the settings lead back).
        if (c.continue_offered)
            ASSERT_TRUE(h.tap("Continue"));
        else
            m.show_screen(ScreenKey::GAME_RESUME);
        // Both routes end alike: back on the menu with the dialog, and not on a game screen
        // without a game.
        EXPECT_EQ(h.screen(), "menu");
        EXPECT_EQ(h.dialogs(), (Names{"NoSavedGameDialog"}));
        // A document that can't be resumed is removed; if it stayed, the same failure would come
        // back at each start.
        EXPECT_FALSE(SavedGame::exists());
        ASSERT_TRUE(h.tap("Dialog_OK"));
        EXPECT_TRUE(h.dialogs().empty());
        // The saved game is gone, and so is the menu's way to it.
        EXPECT_FALSE(h.has("Continue"));
        // The rest of the menu works.
        ASSERT_TRUE(h.tap("PlayComputer"));
        // No question comes up in between, because the refused game is gone by now.
        ASSERT_TRUE(h.tap("Begin"));
        EXPECT_EQ(h.screen(), "game");
        EXPECT_EQ(m.session.difficulty, "medium");
        EXPECT_EQ(m.session.mode, "ai");
    }
}

// ---- New game ----

TEST(NewGame, StartsFromTheRememberedChoiceAndStoresTheNewOne) {
    struct Case {
        const char* stored_level;
        const char* stored_color;
        const char* shown_level;
        const char* shown_side;  // "" for none chosen
    };
    // "impossible" is no level and falls back to medium. "purple" is no side, and there no side is
    // shown as chosen.
    for (const Case c :
         {Case{"hard", "black", "hard", "black"}, Case{"impossible", "white", "medium", "white"},
          Case{"easy", "purple", "easy", ""}}) {
        SCOPED_TRACE(c.stored_level);
        const Dict settings = {
            {"version", 1}, {"last_difficulty", c.stored_level}, {"last_color", c.stored_color}};
        MainHarness h({.files = {{"settings.json", settings.dump()}}});
        ASSERT_TRUE(h.tap("PlayComputer"));
        std::set<std::string> pressed;
        for (auto& b : h.buttons())
            if (b.pressed) pressed.insert(b.name);
        std::set<std::string> expected = {std::string("Chip_") + c.shown_level};
        if (*c.shown_side) expected.insert(std::string("Chip_") + c.shown_side);
        // The whole set of pressed buttons is compared, so a second level or side pressed by
        // mistake fails as surely as a missing one.
        EXPECT_EQ(pressed, expected);
        ASSERT_TRUE(h.tap("Begin"));
        EXPECT_EQ(h.screen(), "game");
        EXPECT_EQ(h.main().session.difficulty, c.shown_level);
        // 1 is Black and 0 is White. With no valid side, as for "purple", the person gets White.
        EXPECT_EQ(h.main().session.human_color, std::string(c.stored_color) == "black" ? 1 : 0);
        EXPECT_EQ(h.app().setting("last_difficulty"), c.shown_level);
        // The two settings differ: a bad level is replaced by the one shown ("impossible" is
        // stored as "medium"), while a side nobody chose keeps its old text, "purple" included.
        EXPECT_EQ(h.app().setting("last_color"), c.stored_color);  // stored back unchanged
    }
}

TEST(NewGame, ChipsChooseTheLevelAndSideWithItsDescription) {
    MainHarness h;
    ASSERT_TRUE(h.tap("PlayComputer"));
    const auto desc_before = h.find("Description");
    ASSERT_TRUE(desc_before);
    EXPECT_EQ(desc_before->text, Difficulty::description("medium"));
    ASSERT_TRUE(h.tap("Chip_hard"));
    EXPECT_EQ(h.find("Description")->text, Difficulty::description("hard"));
    ASSERT_TRUE(h.tap("Chip_black"));
    int chosen_levels = 0;
    // && binds before ?:, so each button adds 1 if it is both pressed and a chip, and 0 otherwise.
    for (auto& b : h.buttons()) chosen_levels += b.pressed && b.name.starts_with("Chip_") ? 1 : 0;
    EXPECT_EQ(chosen_levels, 2);            // one level, one side
    EXPECT_EQ(h.audio().count("menu"), 3);  // the menu button and two chips
    // Leaving by the back request stores nothing.
    h.escape();
    EXPECT_EQ(h.screen(), "menu");
    // Hard and Black were chosen but not begun, so the settings still hold the defaults. Begin is
    // what stores a choice.
    EXPECT_EQ(h.app().setting("last_difficulty"), "medium");
    EXPECT_EQ(h.app().setting("last_color"), "white");
    ASSERT_TRUE(h.tap("PlayComputer"));
    ASSERT_TRUE(h.tap("Back"));
    EXPECT_EQ(h.screen(), "menu");
    ASSERT_TRUE(h.tap("PlayComputer"));
    ASSERT_TRUE(h.tap("Chip_hard"));
    ASSERT_TRUE(h.tap("Chip_black"));
    ASSERT_TRUE(h.tap("Begin"));
    EXPECT_EQ(h.main().session.difficulty, "hard");
    EXPECT_EQ(h.main().session.human_color, 1);
}

TEST(NewGame, RatingChipStepsOverTheCalibratedRangeAndIsRemembered) {
    const auto [low, high] = Difficulty::rating_range();
    // Without measured ratings the range would be empty or zero, and the checks below would have
    // nothing to step through.
    ASSERT_GT(low, 0);
    // It starts at the offered step nearest the medium level's measured rating.
    const int medium_rating = Difficulty::get_level("medium").value("rating", 0);
    // The expected text is worked out from the offered steps instead of being written down, so a
    // new calibration doesn't break the test. If two steps are equally near, min_element keeps the
    // one listed first.
    const std::vector<int> offered = Difficulty::rating_choices();
    const std::string medium =
        "About " + std::to_string(*std::min_element(offered.begin(), offered.end(), [&](int a, int b) {
            return std::abs(a - medium_rating) < std::abs(b - medium_rating);
        }));
    int chosen = 0;
    {  // one App at a time
        MainHarness h;
        ASSERT_TRUE(h.tap("PlayComputer"));
        EXPECT_FALSE(h.find("RatingUp")) << "the stepper shows only for a rating";
        ASSERT_TRUE(h.tap("Chip_rating"));
        EXPECT_EQ(h.find("RatingValue")->text, medium);
        ASSERT_TRUE(h.tap("RatingUp"));
        // substr(6) drops the six characters of "About ", leaving the bare number, which the
        // description has to mention.
        EXPECT_NE(h.find("Description")->text.find(h.find("RatingValue")->text.substr(6)), std::string::npos);
        // Held at both ends of the range.
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(h.tap("RatingDown"));
        EXPECT_EQ(h.find("RatingValue")->text, "About " + std::to_string(low));
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(h.tap("RatingUp"));
        EXPECT_EQ(h.find("RatingValue")->text, "About " + std::to_string(high));
        ASSERT_TRUE(h.tap("RatingDown"));
        // One step down from the top is the last choice but one, which end()[-2] reads. A value
        // inside the range shows that the choice itself is stored and not one of the limits.
        chosen = Difficulty::rating_choices().end()[-2];
        ASSERT_TRUE(h.tap("Begin"));
        EXPECT_EQ(h.main().session.difficulty, Difficulty::rated_id(chosen));
        EXPECT_EQ(h.app().setting("last_difficulty"), Difficulty::rated_id(chosen));
    }
    // Remembered as stored; a stored rating off the steps is shown at the nearest one,
    // one out of the range as the medium level.
    struct Case {
        std::string stored;
        std::string chip, value;
    };
    // The third step, away from the lower end. One more than it is no step, yet this step is the
    // nearest.
    const int step = Difficulty::rating_choices()[2];
    // In the last two rows the text starts like a rating but holds 99999, out of range, or no
    // number at all. An empty `value` means that no stepper is expected, so its text isn't read.
    const Case cases[] = {{Difficulty::rated_id(chosen), "Chip_rating", "About " + std::to_string(chosen)},
                          {Difficulty::rated_id(step + 1), "Chip_rating", "About " + std::to_string(step)},
                          {"rating:99999", "Chip_medium", ""},
                          {"rating:", "Chip_medium", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Dict settings = {{"version", 1}, {"last_difficulty", c.stored}};
        MainHarness stored({.files = {{"settings.json", settings.dump()}}});
        ASSERT_TRUE(stored.tap("PlayComputer"));
        EXPECT_TRUE(stored.find(c.chip)->pressed);
        if (!c.value.empty()) {
            EXPECT_EQ(stored.find("RatingValue")->text, c.value);
        }
    }
}

TEST(NewGame, RandomIsStoredAsRandomAndDrawnAtEveryBegin) {
    MainHarness h;
    // Up to 40 games, stopping once both colours have been seen. If the two are equally likely, a
    // run of 40 in one colour has a chance of 1 in 2^39.
    std::set<int> colours;
    for (int i = 0; i < 40 && colours.size() < 2; ++i) {
        ASSERT_TRUE(h.tap("PlayComputer"));
        ASSERT_TRUE(h.tap("Chip_random"));
        ASSERT_TRUE(h.tap("Begin"));
        // Leaving for the menu at the end of each pass keeps the unfinished game, so from the
        // second pass on Begin asks before replacing it.
        if (!h.dialogs().empty()) {
            ASSERT_TRUE(h.tap("Dialog_Start_New_Game"));
        }
        ASSERT_EQ(h.screen(), "game");
        colours.insert(h.main().session.human_color);
        // The setting has to stay "random". Storing the drawn colour would fix the side for the
        // next game.
        EXPECT_EQ(h.app().setting("last_color"), "random");
        h.main().show_screen(ScreenKey::MENU);
    }
    EXPECT_EQ(colours, (std::set<int>{0, 1}));
}

// ---- Window shapes ----

TEST(MainLayout, MenuAndNewGameFitPortraitAndLandscape) {
    for (auto [w, hgt] :
         {std::pair{720, 1280}, std::pair{1280, 720}, std::pair{2560, 1440}, std::pair{600, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        MainHarness h({.width = w, .height = hgt});
        for (ScreenKey screen : {ScreenKey::MENU, ScreenKey::NEW_GAME}) {
            h.main().show_screen(screen);
            h.step();
            // The visible size is in UI units, as the buttons' rectangles are; it isn't the window
            // size given above.
            const Vec2 v = h.main().visible_size();
            const auto buttons = h.buttons();
            ASSERT_FALSE(buttons.empty());
            for (size_t i = 0; i < buttons.size(); ++i) {
                const Rect2 r = buttons[i].rect;
                // Buttons keep 16 units clear of each edge, with half a unit allowed for rounding.
                EXPECT_GE(r.x, 16.0f - 0.5f) << buttons[i].name;
                EXPECT_GE(r.y, 16.0f - 0.5f) << buttons[i].name;
                EXPECT_LE(r.right(), v.x - 16.0f + 0.5f) << buttons[i].name;
                EXPECT_LE(r.bottom(), v.y - 16.0f + 0.5f) << buttons[i].name;
                EXPECT_GE(r.h, 80.0f) << buttons[i].name;
                // Only earlier buttons are compared, so each pair is checked once and no button
                // against itself.
                for (size_t j = 0; j < i; ++j) {
                    const Rect2 o = buttons[j].rect;
                    // Two rectangles are apart when one lies wholly to the right or left of the
                    // other, or below or above it. Edges that just touch count as apart.
                    const bool apart =
                        r.x >= o.right() || o.x >= r.right() || r.y >= o.bottom() || o.y >= r.bottom();
                    EXPECT_TRUE(apart) << buttons[i].name << " overlaps " << buttons[j].name;
                }
            }
        }
        // Turning the window keeps everything inside.
        h.resize(hgt, w);
        // Read again, because turning the window changes the visible size. The new game screen,
        // shown last, is the one checked here.
        const Vec2 v = h.main().visible_size();
        for (auto& b : h.buttons()) EXPECT_LE(b.rect.right(), v.x - 16.0f + 0.5f) << b.name;
    }
}

// ---- The board follows the settings ----

TEST(MainViewSettings, AChangeShowsOnTheBoardAtOnce) {
    MainHarness h;
    Main& m = h.main();
    // No frame is stepped between the changes and the checks, so the board has to follow within
    // the call that sets a value.
    h.app().set_setting("camera", "top");
    h.app().set_setting("show_coordinates", false);
    h.app().set_setting("animations", false);
    h.app().set_setting("show_legal_moves", false);
    EXPECT_EQ(m.board->camera_mode, "top");
    EXPECT_FALSE(m.board->show_coordinates());
    EXPECT_FALSE(m.board->animations);
    EXPECT_FALSE(m.board->show_legal_moves);
    // The last move is marked only while the game screen is shown.
    ASSERT_TRUE(h.tap("TwoPlayers"));
    play(m, {"e2e4"});
    // Setting the value applies the view settings again, and with the game screen shown this puts
    // the mark on the board. e4 is square 3 * 8 + 4 = 28.
    h.app().set_setting("show_last_move", true);
    bool marked = false;
    for (auto& mark : m.board->marks()) marked = marked || mark.square == 28;  // e4
    EXPECT_TRUE(marked);
    m.show_screen(ScreenKey::MENU);
    // The same call as above, made on the menu, where the idle board must stay without marks.
    h.app().set_setting("show_last_move", true);
    EXPECT_TRUE(m.board->marks().empty());
}

TEST(MainFocus, LosingFocusStopsTheComputersThinking) {
    MainHarness h;
    Main& m = h.main();
    m.start_ai_game("easy", 1);  // the computer has White and moves first
    ASSERT_EQ(h.screen(), "game");
    h.send(EventType::FOCUS_LOST);
    // Several seconds of frames with the focus away: a search still running would have had time to
    // play its move.
    h.run_for(3.0);
    EXPECT_TRUE(m.session.game.moves.empty());
    h.send(EventType::FOCUS_GAINED);
    // The wait ends at the first move and gives up after 600 frames, so a computer that doesn't
    // take up its thinking again fails the test instead of hanging it.
    for (int i = 0; i < 600 && m.session.game.moves.empty(); ++i) h.step();
    EXPECT_EQ(m.session.game.moves.size(), 1u);
}

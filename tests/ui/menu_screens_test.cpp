// The settings, statistics and about screens through the real App and Main
// (headless): every change reaching the board and the settings file at once, the
// statistics per tab with their reset scopes, the licences dialog, and the way back
// from each screen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/game.h"
#include "persist/saved_game.h"
#include "platform/canvas/font.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_slider.h"
#include "support/main_harness.h"
#include "ui/about_screen.h"
#include "ui/dialog.h"
#include "ui/menu_screen.h"
#include "ui/settings_screen.h"
#include "ui/stats_screen.h"
#include "ui/ui_theme.h"
#include "view/board_view.h"

namespace {

// The file is read and parsed anew on each call, so a test compares against what has been written
// by that moment and not against the settings or statistics the app holds in memory.
Dict read_doc(MainHarness& h, const std::string& name) {
    return parse_dict(h.read_file(name));
}

// The control `name` of the current UI, scrolled into view when it sits in a
// scrolling area; null when there is none.
Control* bring_into_view(MainHarness& h, const std::string& name) {
    // The layout has to run first so that the control and its scrolling areas have current
    // rectangles to scroll by. The walk goes on to the root instead of stopping at the first
    // match, so nested scrolling areas are all adjusted.
    h.main().layer.layout();
    Control* c = h.main().ui->find(name);
    if (!c) return nullptr;
    for (Control* p = c->parent(); p; p = p->parent())
        if (auto* scroll = dynamic_cast<ScrollContainer*>(p)) scroll->ensure_visible(c);
    // Scrolling changes where the control belongs on screen. Without this second layout, a caller
    // that reads rect() next, as the slider test does, could aim at the old place.
    h.main().layer.layout();
    return c;
}

// A tap on a control that may lie below the fold of a scrolling area.
bool tap_in_view(MainHarness& h, const std::string& name) {
    // A missing control gives false before any tap is sent, so the caller's ASSERT_TRUE reports
    // it.
    if (!bring_into_view(h, name)) return false;
    return h.tap(name);
}

// A missing control yields a marker with its name in place of a text. The comparison in the caller
// then fails with a readable message, and there is no null to check for at each call.
std::string text_of(MainHarness& h, const std::string& name) {
    auto n = h.find(name);
    return n ? n->text : "<missing " + name + ">";
}

// Feeds the event straight into the UI layer and runs no frame. What a test reads right afterwards
// is therefore the effect of the event handler alone. `held` tells whether the button is down
// after the event, so it is false for a release.
void pointer(MainHarness& h, PointerEvent::Kind kind, Vec2 at, bool held) {
    PointerEvent e;
    e.kind = kind;
    e.position = at;
    e.held = held;
    h.main().layer.feed_pointer(e);
}

// Builds one game record as stats.json holds it. The outcome depends on the category: games
// against the computer use "win", "loss" or "draw", while "local" games name the winning side,
// "white" or "black", or "draw". `assisted` marks a game in which undo was used, which feeds the
// "Games with undo" tile.
Dict summary(const std::string& id, const std::string& category, const std::string& outcome, int seconds,
             int moves, int64_t ended_at, const std::string& color = "white", bool assisted = false) {
    return {{"id", id},       {"category", category}, {"outcome", outcome},   {"color", color},
            {"moves", moves}, {"seconds", seconds},   {"assisted", assisted}, {"ended_at", ended_at}};
}

// Keeps the games in the order given, which need not be the order in which they ended. The tests
// rely on this twice: for streaks that must follow `ended_at`, and for the order of ids left after
// a reset.
std::string stats_file(const std::vector<Dict>& games) {
    Dict doc = {{"games", Dict::array()}, {"version", 1}};
    for (const Dict& g : games) doc["games"].push_back(g);
    return doc.dump();
}

// Null when the current screen is another one. tile() and captions() use the result directly, so
// they are for tests that have opened the statistics page first.
StatsScreen* stats_screen(MainHarness& h) {
    return dynamic_cast<StatsScreen*>(h.main().screen);
}

// Finds a figure by its caption, so the checks of values do not depend on the order of the tiles;
// captions() covers that order separately.
std::string tile(MainHarness& h, const std::string& caption) {
    for (const auto& t : stats_screen(h)->shown_tiles())
        if (t.caption == caption) return t.value;
    return "<no tile " + caption + ">";
}

std::vector<std::string> captions(MainHarness& h) {
    std::vector<std::string> out;
    for (const auto& t : stats_screen(h)->shown_tiles()) out.push_back(t.caption);
    return out;
}

class ScreensTest : public ::testing::Test {
protected:
    // The device override is static and outlives a test. A failed ASSERT leaves the test body
    // early and skips any clearing at its end, so the clearing here is what keeps a pretended
    // phone or browser from reaching the next test.
    void TearDown() override { Os::clear_device_override(); }
};

TEST(MenuScreenTest, ContinueSaysWhichGame) {
    // Plays the first `plies` half-moves of one opening line and wraps the game as a saved record.
    // The line has six entries, so `plies` must lie between 0 and 6.
    auto record = [](const char* mode, const char* level, int plies) {
        ChessGame game;
        const char* line[] = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"};
        for (int i = 0; i < plies; ++i) game.play_san(line[i]);
        return Dict{{"game", game.to_dict()}, {"mode", mode}, {"difficulty", level}};
    };
    // The number in the text is that of the move about to be played, counted in full moves. After
    // 5 plies White has moved three times and Black is to answer, so it is move 3; after 4 plies
    // White is about to start move 3 as well; with no plies it is move 1.
    struct Case {
        Dict record;
        const char* text;
    } cases[] = {
        {record("ai", "medium", 0), "Continue · Medium · move 1"},
        {record("ai", "hard", 5), "Continue · Hard · move 3"},
        {record("local", "", 4), "Continue · Two Players · move 3"},
        {Dict{{"mode", "ai"}}, "Continue"},  // no readable game: no claim about it
        {Dict::array(), "Continue"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuScreen::continue_text(c.record), c.text) << c.record.dump();
}

// ---- Settings ----

TEST_F(ScreensTest, EveryToggleWritesTheFileAtOnceAndTheBoardFollows) {
    struct Case {
        const char* toggle;
        const char* key;
        // A plain function pointer is enough because the lambdas below capture nothing. Null means
        // the test looks for no effect on the board and checks the file, the button text and the
        // sound alone.
        bool (*board)(const BoardView&);  // what the board shows for the setting, if it shows it
    };
    const Case cases[] = {
        {"Toggle_Music", "music_enabled", nullptr},
        {"Toggle_Sound_effects", "sfx_enabled", nullptr},
        {"Toggle_Show_legal_moves", "show_legal_moves",
         [](const BoardView& b) { return b.show_legal_moves; }},
        {"Toggle_Highlight_last_move", "show_last_move", [](const BoardView& b) { return b.show_last_move; }},
        {"Toggle_Board_coordinates", "show_coordinates",
         [](const BoardView& b) { return b.show_coordinates(); }},
        {"Toggle_Animations", "animations", [](const BoardView& b) { return b.animations; }},
        {"Toggle_Turn_board_for_each_player_(two_players)", "auto_rotate_local", nullptr},
        {"Toggle_Computer_moves_at_once", "computer_moves_at_once", nullptr},
        {"Toggle_Moves_ahead_while_the_computer_thinks", "premoves", nullptr},
        {"Toggle_Vibration", "vibration", nullptr},
    };
    Os::override_device_for_test({false, true, true});  // a browser on Android: it vibrates
    MainHarness h;
    ASSERT_TRUE(h.tap("Settings"));
    ASSERT_EQ(h.screen(), "settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        // The starting value is taken from the app and not written into the table, so the loop
        // tests that a tap inverts the setting whatever its default is. The defaults themselves
        // are pinned down after the restart below.
        const bool before = h.app().setting(c.key).get<bool>();
        EXPECT_EQ(text_of(h, c.toggle), before ? "On" : "Off");
        const int applied = h.audio().applied;
        ASSERT_TRUE(tap_in_view(h, c.toggle));
        EXPECT_EQ(h.audio().applied, applied + 1);  // the sound follows at once too
        // No frame in between matters: the file holds the new value as soon as the tap is over.
        const Dict file = read_doc(h, "settings.json");
        // Stops here if the key is absent, since the next line reads it from a const document,
        // where a lookup cannot create the entry.
        ASSERT_TRUE(file.contains(c.key));
        EXPECT_EQ(file[c.key].get<bool>(), !before);
        EXPECT_EQ(text_of(h, c.toggle), before ? "Off" : "On");
        if (c.board) {
            EXPECT_EQ(c.board(*h.main().board), !before);
        }
    }
    // The computer of a game follows "moves at once" from the next frame.
    h.step();
    EXPECT_TRUE(h.main().session.computer_moves_at_once);
    // A new visit starts from what was saved.
    h.restart();
    ASSERT_TRUE(h.tap("Settings"));
    // Each toggle was tapped exactly once, so after the restart the page must show the opposite of
    // each default. The two settings that start off now read "On" and the others read "Off", which
    // checks the defaults and the reloading together.
    const std::set<std::string> off_by_default = {"auto_rotate_local", "computer_moves_at_once"};
    for (const Case& c : cases)
        EXPECT_EQ(text_of(h, c.toggle), off_by_default.count(c.key) ? "On" : "Off") << c.toggle;
    Os::clear_device_override();
}

// Being a browser is not enough for the toggle to appear: a desktop browser hides it, while a
// browser on Android and a native phone show it. The facts in each row are mobile, web and Android
// browser, in that order.
TEST_F(ScreensTest, TheVibrationToggleShowsOnlyWhereSomethingVibrates) {
    struct Case {
        const char* what;
        Os::DeviceFacts device;
        bool shown;
    } cases[] = {
        {"desktop", {false, false, false}, false},
        {"desktop browser", {false, true, false}, false},
        {"Android browser", {false, true, true}, true},
        {"phone", {true, false, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The override goes in before the harness exists, so both the start of the app and the
        // building of the page see the same device.
        Os::override_device_for_test(c.device);
        MainHarness h;
        h.main().show_screen(ScreenKey::SETTINGS);
        h.main().layer.layout();
        EXPECT_EQ(h.main().ui->find("Toggle_Vibration") != nullptr, c.shown);
        // This toggle does not depend on the device. Finding it shows that the page was really
        // built, so that a missing vibration toggle in the rows above means hidden and not an
        // empty page.
        EXPECT_NE(h.main().ui->find("Toggle_Animations"), nullptr);
    }
    Os::clear_device_override();
}

// The two chips act as one choice. Each tap must change the board at once, store the mode under
// "camera", press the tapped chip and release the other, and the second tap checks that the way
// back works too.
TEST_F(ScreensTest, CameraChipsSwitchTheBoardBehindTheScreen) {
    MainHarness h;
    h.main().show_screen(ScreenKey::SETTINGS);
    // With no settings file the camera starts at "angled", so the first tap on "Chip_top" is a
    // real change.
    ASSERT_TRUE(h.find("Chip_angled")->pressed);
    ASSERT_TRUE(tap_in_view(h, "Chip_top"));
    EXPECT_EQ(h.main().board->camera_mode, "top");
    EXPECT_EQ(read_doc(h, "settings.json")["camera"], "top");
    EXPECT_TRUE(h.find("Chip_top")->pressed);
    EXPECT_FALSE(h.find("Chip_angled")->pressed);
    ASSERT_TRUE(tap_in_view(h, "Chip_angled"));
    EXPECT_EQ(h.main().board->camera_mode, "angled");
    EXPECT_EQ(read_doc(h, "settings.json")["camera"], "angled");
}

TEST_F(ScreensTest, ControlsStartFromTheStoredSettings) {
    HarnessOptions o;
    // The file is partial on purpose, and "master_volume" is an integer, which the slider must
    // still read as 1.0. Values other than the likely defaults, such as 0.25 and a vibration that
    // is off, show that the controls were filled from the file.
    o.files["settings.json"] =
        R"({"music_volume": 0.25, "master_volume": 1, "camera": "sideways", "vibration": false, "version": 1})";
    // On a device that cannot vibrate the toggle would not be built, and the check of its text
    // below would find nothing.
    Os::override_device_for_test({true, false, false});  // a phone: it vibrates
    MainHarness h(o);
    h.main().show_screen(ScreenKey::SETTINGS);
    h.main().layer.layout();
    auto* music = dynamic_cast<HSlider*>(h.main().ui->find("Slider_Music_volume"));
    auto* master = dynamic_cast<HSlider*>(h.main().ui->find("Slider_Master_volume"));
    ASSERT_TRUE(music && master);
    EXPECT_DOUBLE_EQ(music->value(), 0.25);
    EXPECT_DOUBLE_EQ(master->value(), 1.0);
    EXPECT_EQ(text_of(h, "Toggle_Vibration"), "Off");
    // A camera text that is no mode: neither chip is on.
    EXPECT_FALSE(h.find("Chip_angled")->pressed);
    EXPECT_FALSE(h.find("Chip_top")->pressed);
    Os::clear_device_override();
}

TEST_F(ScreensTest, DraggingAVolumeSliderWritesEachStepItPasses) {
    MainHarness h;
    h.main().show_screen(ScreenKey::SETTINGS);
    h.main().layer.layout();
    auto* slider = dynamic_cast<HSlider*>(h.main().ui->find("Slider_Effects_volume"));
    ASSERT_NE(slider, nullptr);
    bring_into_view(h, "Slider_Effects_volume");
    // The rectangle is read only after the slider has been scrolled into view, because scrolling
    // moves it. The positions of the whole drag are derived from this one reading.
    const Rect2 r = slider->rect();
    const float y = r.center().y;
    // Pressing 2 units inside the left edge already sets a value, without any motion, and that
    // value must be in the file before the drag begins.
    pointer(h, PointerEvent::PRESS, {r.x + 2, y}, true);
    EXPECT_DOUBLE_EQ(read_doc(h, "settings.json")["sfx_volume"].get<double>(), slider->value());
    std::vector<double> seen;
    for (int i = 1; i <= 6; ++i) {
        // The pointer moves in sixths of the width. On a slider 300 wide it stands at 50, 100 and
        // so on up to 300 from the left edge, and the last position, exactly on the right edge,
        // has to give the full value 1.0.
        pointer(h, PointerEvent::MOTION, {r.x + r.w * float(i) / 6.0f, y}, true);
        const double in_file = read_doc(h, "settings.json")["sfx_volume"].get<double>();
        EXPECT_DOUBLE_EQ(in_file, slider->value()) << "step " << i;
        // File, slider and app setting are compared at each step, so none of the three may lag
        // behind while the pointer is still held.
        EXPECT_DOUBLE_EQ(h.app().setting("sfx_volume").get<double>(), in_file);
        seen.push_back(in_file);
    }
    pointer(h, PointerEvent::RELEASE, {r.right() - 1, y}, false);
    EXPECT_LT(seen.front(), seen.back());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_GE(h.audio().count("select"), 1);  // the end of a drag
}

TEST_F(ScreensTest, BrowserStorageNoteOnlyInWebBuilds) {
    Os::override_device_for_test({});  // a desktop, also when the tests run in the browser build
    MainHarness h;
    h.main().show_screen(ScreenKey::SETTINGS);
    EXPECT_FALSE(h.main().ui->find("WebNote"));
    Os::override_device_for_test({.mobile = false, .web = true, .android_browser = false});
    // Showing the screen again builds it anew, and the device is looked at during that building.
    // Changing the override alone would leave the page without the note.
    h.main().show_screen(ScreenKey::SETTINGS);
    auto* note = dynamic_cast<Label*>(h.main().ui->find("WebNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), SettingsScreen::WEB_NOTE);
}

TEST_F(ScreensTest, SettingsWayBackLeadsToWhereItWasOpenedFrom) {
    MainHarness h;
    // From the menu: Back and Escape both lead there.
    ASSERT_TRUE(h.tap("Settings"));
    ASSERT_TRUE(h.tap("Back"));
    EXPECT_EQ(h.screen(), "menu");
    ASSERT_TRUE(h.tap("Settings"));
    h.escape();
    EXPECT_EQ(h.screen(), "menu");

    // From a game's menu: back into the same game, by way of the saved game.
    h.main().start_local_game();
    ASSERT_EQ(h.screen(), "game");
    // Refers to the position inside the running session and is used for the next line only. Later
    // comparisons go through the session again, because coming back replaces the game with the one
    // that was saved.
    auto& pos = h.main().session.game.pos;
    ASSERT_TRUE(h.main().session.submit_human_move(pos.move_from_uci("e2e4")));
    // A copy of the position after e2e4. Both returns are compared with it, so a new game started
    // by mistake would show up as the initial position.
    const std::string fen = h.main().session.game.pos.to_fen();
    h.main().show_settings_from_game();
    ASSERT_EQ(h.screen(), "settings");
    // The settings page remembers its origin in this value. For a game it is the key that resumes
    // the saved game, and not the one that would set up another game.
    EXPECT_EQ(h.main().settings_return(), ScreenKey::GAME_RESUME);
    ASSERT_TRUE(h.tap("Back"));
    EXPECT_EQ(h.screen(), "game");
    EXPECT_EQ(h.main().session.game.pos.to_fen(), fen);

    // Escape does the same.
    h.main().show_settings_from_game();
    h.escape();
    EXPECT_EQ(h.screen(), "game");
    EXPECT_EQ(h.main().session.game.pos.to_fen(), fen);
}

TEST_F(ScreensTest, SettingsOfAFinishedGameLeadBackToTheMenuNotIntoADeadEnd) {
    MainHarness h;
    h.main().start_local_game();
    ASSERT_EQ(h.screen(), "game");
    // Fool's mate: the game is over and nothing is saved any more.
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"})
        ASSERT_TRUE(h.main().session.submit_human_move(h.main().session.game.pos.move_from_uci(m))) << m;
    ASSERT_TRUE(h.main().session.game.is_over());
    // Makes sure no saved record remains. Back then has nothing to resume, so it must land on the
    // menu and must not leave a dialog open there.
    SavedGame::clear();
    h.main().show_settings_from_game();
    ASSERT_EQ(h.screen(), "settings");
    ASSERT_TRUE(h.tap("Back"));
    EXPECT_EQ(h.screen(), "menu");
    EXPECT_TRUE(h.dialogs().empty());
}

// ---- Statistics ----

class StatsTest : public ScreensTest {
protected:
    // The figures are chosen so that sums and rounding can be checked by hand. The easy games last
    // 59 + 3600 + 66 + 0 = 3725 s, and medium and hard add 75 and 100 for 3900 s in all. The local
    // games also come to 3725 s. Widths and heights default to an upright window.
    static HarnessOptions with_games(int width = 720, int height = 1280) {
        HarnessOptions o;
        o.width = width;
        o.height = height;
        o.files["stats.json"] = stats_file({
            // Easy: win, win, draw, win in order of their end (recorded out of order).
            summary("e3", "easy", "draw", 59, 20, 300),
            summary("e1", "easy", "win", 3600, 40, 100),
            summary("e2", "easy", "win", 66, 30, 200, "black", true),
            summary("e4", "easy", "win", 0, 10, 400),
            summary("m1", "medium", "loss", 75, 25, 500, "black"),
            summary("h1", "hard", "loss", 100, 35, 600),
            summary("l1", "local", "white", 1000, 50, 700),
            summary("l2", "local", "black", 2725, 60, 800, "white", true),
            summary("l3", "local", "draw", 0, 70, 900),
        });
        return o;
    }
};

TEST_F(StatsTest, TabsShowEachCategorysFigures) {
    MainHarness h(with_games());
    ASSERT_TRUE(h.tap("Stats"));
    ASSERT_EQ(h.screen(), "stats");
    ASSERT_NE(stats_screen(h), nullptr);
    EXPECT_TRUE(h.find("Chip_overall")->pressed);

    struct Case {
        const char* tab;
        const char* subtitle;
        const char* reset;
        std::vector<std::pair<const char*, const char*>> tiles;
    };
    // By end time the computer games run win, win, draw, win, loss, loss. The best streak is
    // therefore 2 and the current one 0 overall, while Easy, which ends on a win after the draw,
    // has a current streak of 1. Averages round to the nearest second: 3725 / 4 = 931.25 gives 15m
    // 31s, and 3725 / 3 = 1241.67 gives 20m 42s.
    const std::vector<Case> cases = {
        {"Chip_overall",
         "All games against the computer",
         "Reset All Statistics",
         {{"Games", "6"},
          {"Win rate", "50%"},
          {"Wins", "3"},
          {"Losses", "2"},
          {"Draws", "1"},
          {"Current streak", "0"},
          {"Best streak", "2"},
          {"Total time", "1h 05m"},  // 3900 s
          {"Average game", "10m 50s"},
          {"Moves played", "160"},
          {"Played as White", "4"},
          {"Played as Black", "2"},
          {"Wins without undo", "2"},
          {"Games with undo", "1"}}},
        {"Chip_easy",
         "Games against Easy",
         "Reset Easy Statistics",
         {{"Games", "4"},
          {"Win rate", "75%"},
          {"Current streak", "1"},
          {"Best streak", "2"},
          {"Total time", "1h 02m"},  // 3725 s
          {"Average game", "15m 31s"}}},
        {"Chip_medium",
         "Games against Medium",
         "Reset Medium Statistics",
         {{"Games", "1"}, {"Win rate", "0%"}, {"Total time", "1m 15s"}, {"Played as Black", "1"}}},
        {"Chip_hard",
         "Games against Hard",
         "Reset Hard Statistics",
         {{"Losses", "1"}, {"Total time", "1m 40s"}}},
        {"Chip_local",
         "Games between two players on this device",
         "Reset Two-Player Statistics",
         {{"Games", "3"},
          {"White wins", "1"},
          {"Black wins", "1"},
          {"Draws", "1"},
          {"Total time", "1h 02m"},
          {"Average game", "20m 42s"},
          {"Moves played", "180"},
          {"Games with undo", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(h.tap(c.tab));
        EXPECT_TRUE(h.find(c.tab)->pressed);
        EXPECT_EQ(text_of(h, "Subtitle"), c.subtitle);
        EXPECT_EQ(text_of(h, "Reset"), c.reset);
        // Only the tiles listed in the case are compared, so a case may name just the figures that
        // tell its tab apart.
        for (const auto& [caption, value] : c.tiles) EXPECT_EQ(tile(h, caption), value) << caption;
    }
    // The two kinds of page, tiles in their order.
    EXPECT_EQ(captions(h),
              (std::vector<std::string>{"Games", "White wins", "Black wins", "Draws", "Total time",
                                        "Average game", "Moves played", "Games with undo"}));
    // The loop ends on the two-player tab, whose page has eight tiles. Going to a difficulty
    // brings up the other kind of page, with fourteen.
    ASSERT_TRUE(h.tap("Chip_hard"));
    EXPECT_EQ(captions(h), (std::vector<std::string>{
                               "Games", "Win rate", "Wins", "Losses", "Draws", "Current streak",
                               "Best streak", "Total time", "Average game", "Moves played", "Played as White",
                               "Played as Black", "Wins without undo", "Games with undo"}));
    // Every visit starts on "Overall".
    h.main().show_screen(ScreenKey::STATS);
    EXPECT_TRUE(h.find("Chip_overall")->pressed);
    EXPECT_EQ(stats_screen(h)->category(), "overall");
}

// The win rate and the average game divide by the number of games, so an empty record is the case
// where they need a defined result. Zero also has three spellings here: "0%", "0s" and "0".
TEST_F(StatsTest, WithoutGamesEveryFigureIsZero) {
    MainHarness h;
    h.main().show_screen(ScreenKey::STATS);
    for (const auto& t : stats_screen(h)->shown_tiles()) {
        SCOPED_TRACE(t.caption);
        if (t.caption == "Win rate")
            EXPECT_EQ(t.value, "0%");
        else if (t.caption == "Total time" || t.caption == "Average game")
            EXPECT_EQ(t.value, "0s");
        else
            EXPECT_EQ(t.value, "0");
    }
    // Without the count, a page with no tiles would pass, since the loop above would have nothing
    // to check.
    EXPECT_EQ(stats_screen(h)->shown_tiles().size(), 14u);
}

// Regression: a hostile file showed "Moves played -1" and hours of twenty digits.
TEST_F(StatsTest, HostileFiguresAreShownWithinBounds) {
    struct Case {
        const char* what;
        Dict moves, seconds;
        const char* shown_moves;
        const char* shown_time;
    };
    // Negative figures are shown as 0 and large ones are cut to 1000000000. For the time that is a
    // cap in seconds: 277777 h are 999997200 s and 46 min are 2760 s more, which leaves 40 s that
    // the hours format does not show. The last row holds numbers beyond the signed 64-bit range,
    // where a plain conversion would not give a usable value.
    const Case cases[] = {
        {"negative", -1, -7200, "0", "0s"},
        {"huge", 1e300, 9.2e18, "1000000000", "277777h 46m"},
        {"past int64", Dict(uint64_t(18446744073709551615ull)), 1e19, "1000000000", "277777h 46m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o;
        // summary() takes ints, which cannot carry these figures, so a harmless record is made
        // first and its two fields are replaced.
        Dict g = summary("x", "easy", "win", 0, 0, 1);
        g["moves"] = c.moves;
        g["seconds"] = c.seconds;
        o.files["stats.json"] = stats_file({g});
        MainHarness h(o);
        h.main().show_screen(ScreenKey::STATS);
        EXPECT_EQ(tile(h, "Moves played"), c.shown_moves);
        EXPECT_EQ(tile(h, "Total time"), c.shown_time);
    }
}

TEST_F(StatsTest, ResetDeletesOnlyTheScopeItNames) {
    struct Case {
        const char* tab;
        const char* body_part;
        std::vector<std::string> kept;  // ids left in the file
    };
    // The ids left over are listed in the order of the file, so "e3" stands before "e1". Deleting
    // must take out the named scope without sorting or rewriting what remains. "Overall" reaches
    // further than its tab shows: it removes the two-player games too.
    const std::vector<Case> cases = {
        {"Chip_easy", "deletes Easy statistics.", {"m1", "h1", "l1", "l2", "l3"}},
        {"Chip_local", "deletes two-player statistics.", {"e3", "e1", "e2", "e4", "m1", "h1"}},
        {"Chip_overall", "deletes all statistics (every difficulty and two-player games).", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // A new harness per case brings back all nine games, as the reset before it has changed
        // the file.
        MainHarness h(with_games());
        h.main().show_screen(ScreenKey::STATS);
        ASSERT_TRUE(h.tap(c.tab));
        // Cancel first: nothing goes.
        ASSERT_TRUE(h.tap("Reset"));
        ASSERT_EQ(h.dialogs(), std::vector<std::string>{"ResetStatisticsDialog"});
        ASSERT_TRUE(h.tap("Dialog_Cancel"));
        h.run_for(0.1);
        EXPECT_TRUE(h.dialogs().empty());
        EXPECT_EQ(h.app().stats.games.size(), 9u);

        ASSERT_TRUE(h.tap("Reset"));
        // The body is searched among the labels by a part of its text, and the flag proves that it
        // was found. Without the flag, a dialog with a different text would skip the exact
        // comparison and pass.
        bool body_found = false;
        for (const auto& n : h.nodes())
            if (n.type == "Label" && n.text.find(c.body_part) != std::string::npos) {
                body_found = true;
                EXPECT_EQ(n.text, "This permanently " + std::string(c.body_part) +
                                      " Settings and any game in progress are kept.");
            }
        EXPECT_TRUE(body_found);
        ASSERT_TRUE(h.tap("Dialog_Delete"));
        std::vector<std::string> ids;
        const Dict file = read_doc(h, "stats.json");
        for (const Dict& g : file["games"]) ids.push_back(g["id"].get<std::string>());
        EXPECT_EQ(ids, c.kept);
        // The page shows the remaining figures at once.
        EXPECT_EQ(tile(h, "Games"), "0");
    }
    // After deleting Easy, "Overall" shows the medium and hard games alone.
    MainHarness h(with_games());
    h.main().show_screen(ScreenKey::STATS);
    ASSERT_TRUE(h.tap("Chip_easy"));
    ASSERT_TRUE(h.tap("Reset"));
    ASSERT_TRUE(h.tap("Dialog_Delete"));
    ASSERT_TRUE(h.tap("Chip_overall"));
    EXPECT_EQ(tile(h, "Games"), "2");
    EXPECT_EQ(tile(h, "Losses"), "2");
    ASSERT_TRUE(h.tap("Chip_local"));
    EXPECT_EQ(tile(h, "Games"), "3");
}

TEST_F(StatsTest, TwoColumnsUprightThreeLying) {
    {
        MainHarness h(with_games(720, 1280));
        h.main().show_screen(ScreenKey::STATS);
        h.step();
        EXPECT_EQ(stats_screen(h)->grid()->columns, 2);
        // The same screen has to change its grid when the window is turned, with no frame stepped
        // by the test in between. The second harness below starts lying, which checks the choice
        // made while building the page.
        h.resize(1280, 720);
        EXPECT_EQ(stats_screen(h)->grid()->columns, 3);
    }
    MainHarness h(with_games(1280, 720));
    h.main().show_screen(ScreenKey::STATS);
    h.step();
    EXPECT_EQ(stats_screen(h)->grid()->columns, 3);
    // Tiles of a row share its width.
    auto a = h.find("Tile_Games"), b = h.find("Tile_Win_rate"), c = h.find("Tile_Wins");
    ASSERT_TRUE(a && b && c);
    EXPECT_FLOAT_EQ(a->rect.y, c->rect.y);
    EXPECT_NEAR(a->rect.w, c->rect.w, 1.0f);
    EXPECT_NEAR(b->rect.x - a->rect.right(), StatsScreen::TILE_GAP, 0.5f);
}

TEST_F(StatsTest, EveryTabShowsItsWholeText) {
    MainHarness h;  // a phone-sized window
    h.main().show_screen(ScreenKey::STATS);
    h.main().layer.layout();
    for (const auto& [key, text] : StatsScreen::TABS) {
        auto* chip = dynamic_cast<Button*>(h.main().ui->find(std::string("Chip_") + key));
        ASSERT_NE(chip, nullptr);
        // The text has the chip's width less a margin on both sides. Measuring with the chip's own
        // font and the size used for tabs makes a longer caption or a larger font fail here before
        // it is cut off on screen.
        const float room = chip->size().x - 2 * StatsScreen::TAB_SIDE_MARGIN;
        EXPECT_LE(chip->theme_font()->measure(text, StatsScreen::TAB_FONT_SIZE), room) << text;
    }
}

// ---- About ----

TEST_F(ScreensTest, AboutShowsNameVersionAndCredits) {
    Os::override_device_for_test({});  // a desktop, also when the tests run in the browser build
    MainHarness h;
    ASSERT_TRUE(h.tap("About"));
    ASSERT_EQ(h.screen(), "about");
    EXPECT_EQ(text_of(h, "AppName"), App::app_name());
    EXPECT_EQ(text_of(h, "Version"), "Version " + App::version());
    const std::string description = text_of(h, "Description");
    // A position of 0 means that the description begins with the two texts, joined by a blank line
    // and followed by a space. The credit that follows is only searched for, so its exact wording
    // stays free.
    EXPECT_EQ(description.find(std::string(AboutScreen::DESCRIPTION_FIRST) + "\n\n" +
                               AboutScreen::DESCRIPTION_SECOND + " "),
              0u);
    EXPECT_NE(description.find("MIT License"), std::string::npos);  // the platform's credit
    EXPECT_FALSE(h.has("WebNote"));

    // In a browser the storage note stands between the description and "Licenses".
    Os::override_device_for_test({.mobile = false, .web = true, .android_browser = false});
    h.main().show_screen(ScreenKey::ABOUT);
    // Collects just the three names of interest in the order the nodes are listed. Comparing the
    // whole vector checks the order and also that none of them is missing or appears twice.
    std::vector<std::string> order;
    for (const auto& n : h.nodes())
        if (n.name == "Description" || n.name == "WebNote" || n.name == "Licenses") order.push_back(n.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Description", "WebNote", "Licenses"}));
    EXPECT_EQ(text_of(h, "WebNote"), AboutScreen::WEB_NOTE);
}

TEST_F(ScreensTest, LicencesDialogOpensScrollsClosesAndOpensAgain) {
    MainHarness h;
    h.main().show_screen(ScreenKey::ABOUT);
    // The second round shows that closing leaves nothing behind that would keep the dialog from
    // opening, scrolling or turning again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(h.tap("Licenses"));
        h.run_for(0.2);
        ASSERT_EQ(h.dialogs(), std::vector<std::string>{"LicensesDialog"});
        auto* scroll = dynamic_cast<ScrollContainer*>(h.main().ui->find("LicensesScroll"));
        ASSERT_NE(scroll, nullptr);
        // At least 55% of the window's height, and the text runs past it.
        EXPECT_GE(scroll->size().y, 0.55f * h.main().visible_size().y - 0.5f);
        EXPECT_GT(scroll->max_scroll(), 0.0f);
        auto* text = dynamic_cast<Label*>(h.main().ui->find("LicensesText"));
        ASSERT_NE(text, nullptr);
        // Searching backwards from position 0 can match only at the very start, so this tests how
        // the text begins.
        EXPECT_EQ(text->text().rfind("Torvane platform layer\nMIT License", 0), 0u);
        // The components this build is made of.
#if defined(__EMSCRIPTEN__)
        EXPECT_NE(text->text().find("Emscripten"), std::string::npos);
        EXPECT_EQ(text->text().find("OpenAL Soft"), std::string::npos);
#else
        EXPECT_NE(text->text().find("GLFW"), std::string::npos);
        EXPECT_EQ(text->text().find("Emscripten"), std::string::npos);
#endif
        // Presses on the screen behind do nothing while it is open.
        EXPECT_TRUE(h.tap("Back"));
        EXPECT_EQ(h.screen(), "about");
        // Turned from landscape to a tall portrait and back, it keeps its share of the height.
        for (auto [w, hgt] : {std::pair{1600, 720}, std::pair{720, 1600}, std::pair{720, 1280}}) {
            h.resize(w, hgt);
            // `scroll` is still the pointer fetched before the window was turned. The open dialog
            // is therefore expected to lay itself out again in place and not to be replaced by a
            // new one.
            EXPECT_GE(scroll->size().y, 0.55f * h.main().visible_size().y - 0.5f) << w << "x" << hgt;
        }
        ASSERT_TRUE(h.tap("Dialog_Close"));
        h.run_for(0.1);
        EXPECT_TRUE(h.dialogs().empty());
    }
}

TEST_F(ScreensTest, LicencesTextFollowsTheRecords) {
    const Dict records = parse_dict(R"({
        "platform": {"name": "Layer", "credit": "Runs on Layer."},
        "fonts": [{"name": "Cinzel", "notice": "Copyright C"}, {"name": "EB Garamond", "notice": "Copyright G"}],
        "fonts_license_url": "https://example.org/ofl",
        "components": [
            {"name": "Native", "builds": ["native"], "parts": [{"copyright": ["1 A", "2 B"], "license": "Zlib"}]},
            {"name": "Web", "builds": ["web"], "parts": [{"copyright": ["3 C"], "license": "MIT"}]},
            {"builds": ["native", "web"], "parts": [{"copyright": ["4 D"]}, {"copyright": [], "license": "X"}]}
        ]})");
    // The licence holds a wrapped line, blank lines and a final newline. Expected is that a single
    // line break becomes a space, "Line one wraps here.", that blank lines keep separating
    // paragraphs and that the final newline goes.
    const std::string license = "MIT License\n\nLine one\nwraps here.\n\nSecond\n";
    const std::string head =
        "Layer\nMIT License\n\nLine one wraps here.\n\nSecond\n\nFonts: Cinzel (Copyright C) and EB Garamond "
        "(Copyright G). Both are licensed under the SIL Open Font License, Version 1.1, published at "
        "https://example.org/ofl.\n\n" +
        std::string(AboutScreen::COMPONENTS_HEADING);
    EXPECT_EQ(
        AboutScreen::licenses_text(records, license, false),
        head + "\nNative\n  (c) 1 A\n  (c) 2 B\n  License: Zlib\n\n  (c) 4 D\n  License: \n  License: X");
    EXPECT_EQ(AboutScreen::licenses_text(records, license, true),
              head + "\nWeb\n  (c) 3 C\n  License: MIT\n\n  (c) 4 D\n  License: \n  License: X");
    // No component records: the text ends with the heading line.
    const std::string bare = AboutScreen::licenses_text(Dict::object(), "", false);
    EXPECT_EQ(bare.substr(bare.size() - std::string(AboutScreen::COMPONENTS_HEADING).size()),
              AboutScreen::COMPONENTS_HEADING);
    EXPECT_EQ(bare.rfind("Torvane platform layer\n", 0), 0u);
    EXPECT_EQ(AboutScreen::licenses_text(parse_dict("[1, 2]"), "", false), bare);
}

// ---- Framed panels ----

// What a framed panel shows near its edges: its buttons with their drop shadows, and
// the clipping edges of its scrolling areas (what scrolls inside them is cut there).
void framed_parts(Control* c, std::vector<std::pair<std::string, Rect2>>& out) {
    for (const auto& child : c->children()) {
        Control* k = child.get();
        // Controls that are hidden or about to be deleted can still be in the tree with an old
        // rectangle, which would give failures for something that is not on screen.
        if (!k->is_visible_in_tree() || k->is_queued_for_deletion()) continue;
        if (dynamic_cast<Dialog*>(k)) continue;  // a dialog's own panel is checked on its own
        if (dynamic_cast<ScrollContainer*>(k)) {
            out.emplace_back(k->name(), k->rect());
            continue;
        }
        if (dynamic_cast<Button*>(k)) {
            const auto box = UiTheme::_button_box(UiTheme::ButtonState::NORMAL);
            Rect2 r = k->rect();
            const float s = box->shadow_size;
            const Vec2 o = box->shadow_offset;
            // Each edge is the outer one of the button and its shadow. For a button from 100 to
            // 200 in x with a shadow of 8 and no sideways offset, the part runs from 92 to 208.
            // The min and max matter when the offset is larger than the shadow: the far side of
            // the shadow then lies within the button, and the button's own edge counts.
            const float left = std::min(r.x, r.x + o.x - s), top = std::min(r.y, r.y + o.y - s);
            const float right = std::max(r.right(), r.right() + o.x + s);
            const float bottom = std::max(r.bottom(), r.bottom() + o.y + s);
            out.emplace_back(k->name(), Rect2(left, top, right - left, bottom - top));
        }
        // The walk also continues below plain containers and buttons, so parts are found however
        // deep the layout nests them. Only scrolling areas and dialogs end it.
        framed_parts(k, out);
    }
}

// The framed panels shown under `c` (those laid out by UiKit::framed_column, whose
// content sits in a "Pad"); dialogs are left to their own cases.
void framed_panels(Control* c, std::vector<Control*>& out) {
    for (const auto& child : c->children()) {
        Control* k = child.get();
        if (!k->is_visible_in_tree() || dynamic_cast<Dialog*>(k)) continue;
        if (dynamic_cast<PanelContainer*>(k))
            for (const auto& inner : k->children())
                if (inner->name() == "Pad" && dynamic_cast<MarginContainer*>(inner.get())) out.push_back(k);
        // Going on below a panel that was just collected finds framed panels nested in it, which
        // are then checked against their own frame.
        framed_panels(k, out);
    }
}

// Every part that `panel` frames stays inside the gold frame's band; `parts_expected`:
// the panel is known to hold some.
void expect_clear_of_the_frame(UiRoot& layer, Control* panel, bool parts_expected) {
    // The frame image's band, laid 6 inside the panel, reaches this far in.
    constexpr float BAND = 28.0f;
    // Rectangles are read straight after this, and a screen just shown or a dialog just opened may
    // not have been laid out with its final sizes yet.
    layer.layout();
    const Rect2 p = panel->rect();
    std::vector<std::pair<std::string, Rect2>> parts;
    framed_parts(panel, parts);
    if (parts_expected) {
        // An ASSERT in a helper leaves only the helper. The calling test goes on to its next
        // panel, so one empty panel does not hide the results of the others.
        ASSERT_FALSE(parts.empty());
    }
    for (const auto& [name, r] : parts) {
        // The same distance is kept on all four sides. For a panel from 40 to 680 in x, a part has
        // to lie between 68 and 652.
        EXPECT_GE(r.x, p.x + BAND) << name;
        EXPECT_GE(r.y, p.y + BAND) << name;
        EXPECT_LE(r.right(), p.right() - BAND) << name;
        EXPECT_LE(r.bottom(), p.bottom() - BAND) << name;
    }
}

TEST_F(ScreensTest, FramedContentStaysClearOfTheGoldFrame) {
    // Panels each screen is known to frame: the table loop below must find them.
    const std::set<std::pair<std::string, std::string>> known = {{"new_game", "Parchment"},
                                                                 {"settings", "SettingsPanel"},
                                                                 {"stats", "StatsPanel"},
                                                                 {"about", "AboutPanel"}};
    // Confirmations opened on a screen, their panels checked.
    struct DialogCase {
        ScreenKey screen;
        const char* panel;
    };
    const DialogCase dialogs[] = {{ScreenKey::STATS, "Panel"}, {ScreenKey::ABOUT, "LicensesDialog"}};
    for (auto [w, hgt] : {std::pair{720, 1280}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        MainHarness h({.width = w, .height = hgt});
        // Pairs of screen and panel name seen in this orientation. Comparing them with the known
        // list afterwards catches a panel that was renamed or lost its "Pad", which the loop would
        // otherwise pass over in silence.
        std::set<std::pair<std::string, std::string>> found;
        for (const ScreenEntry& e : SCREENS()) {
            SCOPED_TRACE(e.text);
            h.main().show_screen(e.key);
            h.step();
            std::vector<Control*> panels;
            framed_panels(h.main().screen, panels);
            for (Control* panel : panels) {
                SCOPED_TRACE(panel->name());
                // A panel that is not on the list is checked as well, but it may have no buttons
                // or scrolling areas. A listed one with none counts as a failure.
                const bool known_panel = known.count({e.text, panel->name()}) > 0;
                found.emplace(e.text, panel->name());
                expect_clear_of_the_frame(h.main().layer, panel, known_panel);
            }
        }
        for (const auto& k : known) EXPECT_TRUE(found.count(k)) << k.first << " " << k.second;
        for (const DialogCase& c : dialogs) {
            SCOPED_TRACE(c.panel);
            h.main().show_screen(c.screen);
            // The licences dialog is opened through its own screen because its content is special.
            // For the other row any confirmation will do, so a generic one with an empty action is
            // put up, and its `panel` text merely labels the trace.
            Dialog* d = std::string(c.panel) == "LicensesDialog"
                            ? dynamic_cast<AboutScreen*>(h.main().screen)->open_licenses()
                            : Dialog::confirm(h.main().screen, "Reset Statistics?", "Body", "Delete", {});
            ASSERT_NE(d, nullptr);
            h.run_for(0.3);  // a dialog's panel at its full size
            expect_clear_of_the_frame(h.main().layer, d->panel, true);
        }
    }
}

// ---- The way back from every page of the menu ----

// Every page of the table has a "Back" button, and it, Escape and the system's back
// request lead to the main menu, unless the page is one of these.
TEST_F(ScreensTest, BackAndEscapeLeadToTheMenu) {
    const std::set<ScreenKey> elsewhere = {
        ScreenKey::MENU,    // back there quits (MainNavigation)
        ScreenKey::GAME,    // back there opens the game menu (GameScreen tests)
        ScreenKey::REVIEW,  // back there returns to the Games list (Review tests)
    };
    MainHarness h;
    // The pages come from the program's own table, so a page added there is tested without a
    // change here, unless it is entered in the exceptions above.
    for (const ScreenEntry& e : SCREENS()) {
        if (elsewhere.count(e.key)) continue;
        SCOPED_TRACE(e.text);
        h.main().show_screen(e.key);
        ASSERT_TRUE(h.tap("Back"));
        EXPECT_EQ(h.screen(), "menu");
        for (EventType back : {EventType::KEY_ESCAPE, EventType::BACK_REQUEST}) {
            // The page is opened anew for each way back, since the one before has already led to
            // the menu.
            h.main().show_screen(e.key);
            h.send(back);
            EXPECT_EQ(h.screen(), "menu");
        }
        // Back on the menu itself quits, so a single press that was handled twice would close the
        // page and then the program. The count shows that it did not.
        EXPECT_EQ(h.quits(), 0);
    }
}

// Over every screen of the table, Escape and back close a dialog as its Cancel
// would, and stay on the screen with nothing opened over it.
TEST_F(ScreensTest, EscapeOverADialogClosesItOnEveryScreen) {
    MainHarness h;
    for (const ScreenEntry& e : SCREENS()) {
        for (EventType back : {EventType::KEY_ESCAPE, EventType::BACK_REQUEST}) {
            SCOPED_TRACE(std::string(e.text) + (back == EventType::KEY_ESCAPE ? ", Escape" : ", back"));
            if (e.key == ScreenKey::GAME) {
                SavedGame::clear();  // else a new game asks first
                h.main().start_local_game();
            }
            // The game is left out here because it was started just above. Showing it again
            // through the table would be a second start.
            if (e.key != ScreenKey::GAME) h.main().show_screen(e.key);
            h.step(2);
            bool yes = false;
            // The action only sets a flag, which makes it visible whether the dialog was closed by
            // cancelling or by confirming. The flag is a local captured by reference, so the
            // dialog has to be gone before this round of the loop ends.
            Dialog::confirm(h.main().screen, "Sure?", "", "Yes", [&yes] { yes = true; });
            h.step(20);
            ASSERT_EQ(h.dialogs(), std::vector<std::string>{"SureDialog"});
            h.send(back);
            h.step(20);
            EXPECT_TRUE(h.dialogs().empty());
            EXPECT_FALSE(yes);
            // The name reported by the harness is the text of the table entry, so an unchanged
            // screen compares equal to the entry being tested.
            EXPECT_EQ(h.screen(), e.text);
            EXPECT_EQ(h.quits(), 0);
        }
    }
}

// ---- The keyboard ----

namespace {

// Unlike pointer(), this sends the key through the window's input and then runs one frame, in
// which the key is handled. The focus can be read as soon as it returns.
void key(MainHarness& h, EventType type, bool shift = false) {
    h.window().inject(InputEvent::key(type, shift));
    h.step();
}

}  // namespace

// On every screen of the table: the first Tab rests on the primary button, Tab
// walks every control once round and back to it, Shift+Tab the other way.
TEST_F(ScreensTest, TheFocusRingWalksEveryControlOfEveryScreen) {
    MainHarness h;
    for (const ScreenEntry& e : SCREENS()) {
        SCOPED_TRACE(e.text);
        if (e.key == ScreenKey::GAME) {
            SavedGame::clear();
            h.main().start_local_game();
        } else {
            h.main().show_screen(e.key);
        }
        h.step(3);
        // The list is taken once, before the first key, and its size is the number of stops
        // expected. It holds raw pointers to controls of the current screen, so the screen must
        // not change while they are in use.
        const auto list = h.main().layer.focusables();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(h.main().layer.focused(), nullptr) << "no ring before a key";
        key(h, EventType::KEY_TAB);
        Control* first = h.main().layer.focused();
        ASSERT_NE(first, nullptr);
        auto* b = dynamic_cast<Button*>(first);
        ASSERT_NE(b, nullptr) << first->name();
        // A toggle button, such as a chip of a group, would be a poor first stop, since Enter on
        // it would change a choice and not carry on with the page.
        EXPECT_FALSE(b->toggle_mode) << first->name();
        // A button without a theme variation is what this test takes for an ordinary one. A screen
        // may have none, so the stricter check applies only where at least one exists.
        bool has_ordinary = false;
        for (Control* c : list)
            if (auto* o = dynamic_cast<Button*>(c); o && !o->toggle_mode && o->theme_type_variation.empty())
                has_ordinary = true;
        if (has_ordinary) {
            EXPECT_TRUE(b->theme_type_variation.empty()) << first->name() << ": the primary button";
        }
        // The first Tab already gave one control, so one key less than the list is long must visit
        // the rest. With five controls, four more keys have to give five different pointers; a
        // control visited twice or left out makes the set smaller.
        std::set<Control*> seen{first};
        for (size_t i = 1; i < list.size(); ++i) {
            key(h, EventType::KEY_TAB);
            seen.insert(h.main().layer.focused());
        }
        EXPECT_EQ(seen.size(), list.size()) << "each once";
        key(h, EventType::KEY_TAB);
        EXPECT_EQ(h.main().layer.focused(), first) << "round again";
        // From the first control Shift+Tab steps back around the start to the last one, and a
        // plain Tab then returns to the first. The two keys cancel each other out, so the position
        // is the same as before them.
        key(h, EventType::KEY_TAB, true);
        key(h, EventType::KEY_TAB);
        EXPECT_EQ(h.main().layer.focused(), first) << "Shift+Tab goes back";
        // Each focused control shows inside the window, scrolled into view if need be.
        for (size_t i = 0; i < list.size(); ++i) {
            // Another full round, now with a draw after each key so that the rectangle is read
            // from the state that is displayed. Only top and bottom are compared, with one unit of
            // tolerance.
            key(h, EventType::KEY_TAB);
            h.main().draw();
            const Rect2 r = h.main().layer.focused()->rect();
            EXPECT_GE(r.y, -1.0f) << h.main().layer.focused()->name();
            EXPECT_LE(r.bottom(), h.main().layer.visible_size().y + 1.0f) << h.main().layer.focused()->name();
        }
    }
}

TEST_F(ScreensTest, EnterPressesTheFocusedButtonAndDialogsKeepTheRing) {
    MainHarness h;
    key(h, EventType::KEY_TAB);
    ASSERT_NE(h.main().layer.focused(), nullptr);
    EXPECT_EQ(h.main().layer.focused()->name(), "PlayComputer") << "the primary button of the menu";
    EXPECT_EQ(Os::last_announcement(), "Play the Computer") << "said to a screen reader";
    key(h, EventType::KEY_DOWN);
    EXPECT_EQ(h.main().layer.focused()->name(), "TwoPlayers");
    // Returns to the first button before Enter is pressed. Otherwise Enter would start from the
    // second button and open something other than the page for a new game.
    key(h, EventType::KEY_UP);
    key(h, EventType::KEY_ENTER);
    EXPECT_EQ(h.screen(), "new_game");
    // A dialog holds the ring: Tab never leaves it, Space presses.
    h.main().show_screen(ScreenKey::MENU);
    h.step(2);
    bool yes = false;
    Dialog::confirm(h.main().screen, "Sure?", "", "Yes", [&yes] { yes = true; });
    h.step(20);
    std::set<std::string> names;
    // Six keys are more than the two buttons need, so the ring goes round several times. If it
    // could leave the dialog, a name from the menu behind would turn up in the set.
    for (int i = 0; i < 6; ++i) {
        key(h, EventType::KEY_TAB);
        names.insert(h.main().layer.focused()->name());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Dialog_Yes", "Dialog_Cancel"}));
    while (h.main().layer.focused()->name() != "Dialog_Yes") key(h, EventType::KEY_TAB);
    // The loop before has brought the ring to the confirming button, so the flag can only become
    // true if Space presses what is focused.
    key(h, EventType::KEY_SPACE);
    EXPECT_TRUE(yes);
}

}  // namespace

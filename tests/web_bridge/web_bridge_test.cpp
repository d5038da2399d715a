// The page bridge, headless through the real root node (MainHarness): the ready flag and the
// publishing period, the state's keys and their kinds, window pixels at two UI
// scales, which buttons and dialogs are listed, the game fields before, during and
// after a game, and the statistics and saved-game answers staying current while
// they are cached.
#include "web_bridge/web_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/chess.h"
#include "game/game_session.h"
#include "main/main.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/window/headless_window.h"
#include "support/main_harness.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "view/board_view.h"

namespace fs = std::filesystem;

namespace {

class WebBridgeTest : public ::testing::Test {
protected:
    void TearDown() override {
        stop();
        Storage::set_after_write(nullptr);
        Storage::set_base_dir("");
    }

    // The app as the program starts it, in a headless window of the given size, with
    // a bridge on it.
    void start(int width = 720, int height = 1280) {
        stop();
        harness = std::make_unique<MainHarness>(HarnessOptions{.width = width, .height = height});
        app = &harness->app();
        window = &harness->window();
        main = &harness->main();
        root = harness->data_dir();
        bridge = std::make_unique<WebBridge>(*main);
        frame();
    }
    void stop() {
        bridge.reset();
        harness.reset();
        app = nullptr;
        window = nullptr;
        main = nullptr;
    }
    // One frame of the program: the window's events, process, layout.
    void frame(double delta = MainHarness::FRAME) { harness->step(1, delta); }
    Dict state() {
        main->draw();  // the layout the page would see
        return bridge->state();
    }
    // Plays `uci` for the side to move through the session, as the game screen would.
    bool play(const std::string& uci) {
        for (int32_t m : main->session.game.legal_moves())
            if (Chess::move_to_uci(m) == uci) return main->session.submit_human_move(m);
        return false;
    }

    std::unique_ptr<MainHarness> harness;
    std::string root;  // the data directory
    App* app = nullptr;
    HeadlessWindow* window = nullptr;
    Main* main = nullptr;
    std::unique_ptr<WebBridge> bridge;
};

const Dict* find_button(const Dict& state, const std::string& name) {
    for (const Dict& b : state["buttons"])
        if (b["name"] == name) return &b;
    return nullptr;
}

// A panel of test buttons on top of the current screen.
struct ButtonFixture {
    Button* shown = nullptr;
    Button* disabled = nullptr;
    Button* in_hidden = nullptr;
    Button* hidden = nullptr;
    Button* toggle_on = nullptr;
    Button* toggle_off = nullptr;
    Button* inner = nullptr;  // inside `shown`
    VBoxContainer* hidden_box = nullptr;

    explicit ButtonFixture(Control& parent) {
        auto* box = parent.add<VBoxContainer>("TestButtons", 4);
        box->set_position({40, 300});
        box->set_size({300, 400});
        shown = box->add<Button>("Shown", "T_Shown");
        shown->set_min_size({200, 50});
        inner = shown->add<Button>("Inner", "T_Inner");
        inner->set_size({20, 20});
        disabled = box->add<Button>("Off", "T_Disabled");
        disabled->set_min_size({200, 50});
        disabled->set_disabled(true);
        hidden_box = box->add<VBoxContainer>("T_HiddenBox", 0);
        in_hidden = hidden_box->add<Button>("In hidden", "T_InHidden");
        hidden_box->hide();
        hidden = box->add<Button>("Hidden", "T_Hidden");
        hidden->hide();
        toggle_on = box->add<Button>("On", "T_ToggleOn");
        toggle_on->toggle_mode = true;
        toggle_on->set_min_size({200, 50});
        toggle_on->set_pressed(true);
        toggle_off = box->add<Button>("Off", "T_ToggleOff");
        toggle_off->toggle_mode = true;
        toggle_off->set_min_size({200, 50});
    }
};

}  // namespace

// ---- The ready flag and the period ----

TEST_F(WebBridgeTest, ReadyAtStartThenAStateEveryFifthOfASecond) {
    start();
    // A bridge of its own (natively Main makes none): the ready line first, then no
    // state yet.
    WebBridge b(*main);
    std::vector<std::string> got;
    b.set_script_sink([&](const std::string& l) { got.push_back(l); });
    b.update(0.5);  // before start: nothing
    EXPECT_TRUE(got.empty());
    b.start();
    b.start();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "window.torvaneReady = true;");

    // Frames of 1/64 s (exact in binary): the first state on the first update at
    // which 0.2 s have passed, 13 / 64 = 0.203 s.
    int frames = 0;
    while (got.size() == 1 && frames < 100) {
        b.update(1.0 / 64.0);
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(b.accumulated(), 0.0);
    ASSERT_EQ(got.size(), 2u);
    const std::string prefix = "window.torvaneState = ";
    ASSERT_EQ(got[1].rfind(prefix, 0), 0u);
    ASSERT_EQ(got[1].back(), ';');
    Dict parsed =
        parse_dict(std::string_view(got[1]).substr(prefix.size(), got[1].size() - prefix.size() - 1));
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["screen"], "menu");
    EXPECT_EQ(got[1].find('\n'), std::string::npos);  // no indentation

    // A long frame publishes once and drops the excess; bad deltas count nothing.
    b.update(0.75);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(b.accumulated(), 0.0);
    b.update(std::nan(""));
    b.update(-1.0);
    b.update(0.19);
    EXPECT_EQ(got.size(), 3u);
    b.update(0.01);
    EXPECT_EQ(got.size(), 4u);
}

// ---- Keys, kinds and units ----

TEST_F(WebBridgeTest, StateHasEveryKeyWithItsKind) {
    start();
    Dict s = state();
    struct Key {
        const char* name;
        Dict::value_t kind;
    };
    const Key keys[] = {
        {"version", Dict::value_t::string},
        {"screen", Dict::value_t::string},
        {"dialogs", Dict::value_t::array},
        {"buttons", Dict::value_t::array},
        {"fen", Dict::value_t::string},
        {"moves", Dict::value_t::array},
        {"result", Dict::value_t::string},
        {"reason", Dict::value_t::string},
        {"mode", Dict::value_t::string},
        {"difficulty", Dict::value_t::string},
        {"humanColor", Dict::value_t::number_integer},
        {"humanTurn", Dict::value_t::boolean},
        {"thinking", Dict::value_t::boolean},
        {"canUndo", Dict::value_t::boolean},
        {"window", Dict::value_t::array},
        {"smallestText", Dict::value_t::number_float},
        {"sceneScale", Dict::value_t::number_float},
        {"squares", Dict::value_t::object},
        {"settings", Dict::value_t::object},
        {"stats", Dict::value_t::object},
        {"savedGame", Dict::value_t::boolean},
    };
    EXPECT_EQ(s.size(), std::size(keys));
    for (const Key& k : keys) {
        ASSERT_TRUE(s.contains(k.name)) << k.name;
        const Dict& v = s[k.name];
        const bool integer_ok = k.kind == Dict::value_t::number_integer && v.is_number_integer();
        EXPECT_TRUE(integer_ok || v.type() == k.kind) << k.name << " is " << v.type_name();
    }
    EXPECT_EQ(s["version"], App::version());
    EXPECT_EQ(s["window"], Dict::array({720, 1280}));
    ASSERT_EQ(s["squares"].size(), 64u);
    for (int sq = 0; sq < 64; ++sq) {
        const Dict& p = s["squares"][Chess::square_name(sq)];
        ASSERT_TRUE(p.is_array() && p.size() == 2 && p[0].is_number_integer() && p[1].is_number_integer())
            << Chess::square_name(sq);
    }
    for (const Dict& b : s["buttons"]) {
        EXPECT_TRUE(b["name"].is_string() && b["text"].is_string() && b["pressed"].is_boolean());
        ASSERT_TRUE(b["rect"].is_array() && b["rect"].size() == 4);
        for (const Dict& n : b["rect"]) EXPECT_TRUE(n.is_number_integer());
    }
    // The settings in memory, as they are; the statistics' three parts.
    EXPECT_EQ(s["settings"], app->settings.data);
    EXPECT_TRUE(s["stats"]["overall"].is_object());
    EXPECT_TRUE(s["stats"]["local"].is_object());
    EXPECT_EQ(s["stats"]["games"], 0);
}

TEST_F(WebBridgeTest, ScreenPositionsAreWindowPixelsAtAnyScale) {
    // The same layout at UI scale 1 and 2: every point and rectangle doubles (within
    // rounding), and each square is where the camera shows its centre.
    struct Size {
        int w, h;
    };
    std::vector<Dict> states;
    for (Size size : {Size{720, 1280}, Size{1440, 2560}}) {
        start(size.w, size.h);
        ButtonFixture f(*main->ui);
        Dict s = state();
        const float scale = main->layer.scale();
        for (int sq : {0, 7, 27, 56, 63}) {
            Vec2 p = main->board->square_to_screen(sq);
            EXPECT_EQ(s["squares"][Chess::square_name(sq)],
                      Dict::array({std::lround(p.x * scale), std::lround(p.y * scale)}));
        }
        states.push_back(s);
        stop();
    }
    EXPECT_EQ(states[1]["window"], Dict::array({1440, 2560}));
    for (const auto& [name, p] : states[0]["squares"].items()) {
        const Dict& q = states[1]["squares"][name];
        EXPECT_NEAR(q[0].get<double>(), 2.0 * p[0].get<double>(), 2.0) << name;
        EXPECT_NEAR(q[1].get<double>(), 2.0 * p[1].get<double>(), 2.0) << name;
    }
    const Dict* small = find_button(states[0], "T_Shown");
    const Dict* large = find_button(states[1], "T_Shown");
    ASSERT_TRUE(small && large);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((*large)["rect"][i].get<double>(), 2.0 * (*small)["rect"][i].get<double>(), 2.0);
    EXPECT_EQ((*small)["rect"][2], 300);  // a box child fills the box's width
}

// ---- Buttons and dialogs ----

TEST_F(WebBridgeTest, ListsShownEnabledButtonsInInterfaceOrder) {
    start();
    ButtonFixture f(*main->ui);
    Dict s = state();
    std::vector<std::string> ours;
    for (const Dict& b : s["buttons"])
        if (b["name"].get<std::string>().rfind("T_", 0) == 0) ours.push_back(b["name"]);
    // Each before what it holds; hidden (itself or a container) and disabled ones left out.
    EXPECT_EQ(ours, (std::vector<std::string>{"T_Shown", "T_Inner", "T_ToggleOn", "T_ToggleOff"}));
    EXPECT_EQ((*find_button(s, "T_ToggleOn"))["pressed"], true);
    EXPECT_EQ((*find_button(s, "T_ToggleOn"))["text"], "On");
    EXPECT_EQ((*find_button(s, "T_ToggleOff"))["pressed"], false);
    EXPECT_EQ((*find_button(s, "T_Shown"))["pressed"], false);

    // Changes show in the next state.
    f.disabled->set_disabled(false);
    f.hidden_box->show();
    f.shown->hide();  // takes its inner button with it
    f.toggle_on->set_pressed(false);
    s = state();
    ours.clear();
    for (const Dict& b : s["buttons"])
        if (b["name"].get<std::string>().rfind("T_", 0) == 0) ours.push_back(b["name"]);
    EXPECT_EQ(ours, (std::vector<std::string>{"T_Disabled", "T_InHidden", "T_ToggleOn", "T_ToggleOff"}));
    EXPECT_EQ((*find_button(s, "T_ToggleOn"))["pressed"], false);
}

TEST_F(WebBridgeTest, ButtonsInAScrolledListArePublishedByWhatShows) {
    start();
    auto* scroll = main->ui->add<ScrollContainer>("T_Scroll");
    scroll->set_position({40, 300});
    scroll->set_size({300, 200});
    auto* list = scroll->add<VBoxContainer>("T_List", 0);
    for (int i = 0; i < 6; ++i)
        list->add<Button>("Row", "T_Row" + std::to_string(i))->set_min_size({200, 100});
    state();  // sizes the content
    scroll->set_scroll(150);
    const Dict s = state();
    const float k = main->layer.scale();
    // Rows at 0..600 in the list, 150 scrolled off: rows 1 and 3 half showing, 0, 4
    // and 5 not at all (no rectangle where a press would hit something else).
    struct Case {
        const char* name;
        float y, h;  // UI units; h 0: left out
    } cases[] = {{"T_Row0", 0, 0},    {"T_Row1", 300, 50}, {"T_Row2", 350, 100},
                 {"T_Row3", 450, 50}, {"T_Row4", 0, 0},    {"T_Row5", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dict* b = find_button(s, c.name);
        if (c.h == 0) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR((*b)["rect"][1].get<double>(), c.y * k, 1.0);
        EXPECT_NEAR((*b)["rect"][3].get<double>(), c.h * k, 1.0);
    }
}

TEST_F(WebBridgeTest, TheSettingsListScrolledPublishesOnlyWhatCanBePressed) {
    start(390, 844);
    main->show_screen(ScreenKey::SETTINGS);
    for (int i = 0; i < 10; ++i) frame();
    auto* scroll = dynamic_cast<ScrollContainer*>(main->ui->find("SettingsScroll"));
    ASSERT_NE(scroll, nullptr);
    state();
    ASSERT_GT(scroll->max_scroll(), 0.0f) << "the list must be longer than its page here";
    for (float at : {0.0f, scroll->max_scroll() * 0.5f, scroll->max_scroll()}) {
        scroll->set_scroll(at);
        const Dict s = state();
        const float k = main->layer.scale();
        const Rect2 page = scroll->rect();
        int inside = 0;
        for (const Dict& b : s["buttons"]) {
            const Control* c = main->ui->find(b["name"].get<std::string>());
            bool in_list = false;
            for (const Control* p = c ? c->parent() : nullptr; p; p = p->parent()) in_list |= p == scroll;
            if (!in_list) continue;
            ++inside;
            const double y = b["rect"][1].get<double>(), h = b["rect"][3].get<double>();
            EXPECT_GT(h, 0.0) << b["name"];
            EXPECT_GE(y, page.y * k - 1.0) << b["name"] << " at scroll " << at;
            EXPECT_LE(y + h, page.bottom() * k + 1.0) << b["name"] << " at scroll " << at;
        }
        EXPECT_GT(inside, 0);
    }
}

TEST_F(WebBridgeTest, WordsForAScreenReaderGoIntoThePageAtOnce) {
    start();
    bridge->start();
    std::vector<std::string> lines;
    bridge->set_script_sink([&](const std::string& l) {
        if (l.find("torvaneAnnounce") != std::string::npos) lines.push_back(l);
    });
    bridge->update(0.01);
    EXPECT_TRUE(lines.empty()) << "nothing new said";
    Os::announce("Knight takes e5, check");
    bridge->update(0.01);  // well before the next state
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "window.torvaneAnnounce && torvaneAnnounce(\"Knight takes e5, check\");");
    Os::announce("Knight takes e5, check");  // the same words said again are said again
    Os::announce("Quote \" back\\slash </script>");
    bridge->update(0.01);
    ASSERT_EQ(lines.size(), 2u) << "the newest words only";
    EXPECT_NE(lines[1].find("\\\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("\n"), std::string::npos);
    // A move played on the game screen is said in words.
    main->start_local_game();
    frame();
    ASSERT_TRUE(play("g1f3"));
    bridge->update(0.01);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("Knight to f3"), std::string::npos) << lines[2];
}

TEST_F(WebBridgeTest, TextThatIsNoUtf8IsReplacedInThePublishedLine) {
    start();
    ButtonFixture f(*main->ui);
    f.shown->set_text("bad \xff\xfe byte");
    const std::string line = bridge->state_script();
    const std::string prefix = "window.torvaneState = ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u);
    Dict parsed = parse_dict(std::string_view(line).substr(prefix.size(), line.size() - prefix.size() - 1));
    ASSERT_FALSE(parsed.is_discarded());
    const Dict* b = find_button(parsed, "T_Shown");
    ASSERT_TRUE(b);
    EXPECT_EQ((*b)["text"], "bad \xef\xbf\xbd\xef\xbf\xbd byte");  // U+FFFD for each bad byte
}

TEST_F(WebBridgeTest, ListsOpenDialogsAndTheirButtonsUntilClosed) {
    start();
    Dialog* first =
        Dialog::open(main->screen, "No Saved Game", "Nothing to continue.", {{"OK", nullptr, ""}});
    Dialog::confirm(main->screen, "Replace Game", "Set it aside?", "Replace", [] {});
    Dict s = state();
    EXPECT_EQ(s["dialogs"], Dict::array({"NoSavedGameDialog", "ReplaceGameDialog"}));
    EXPECT_TRUE(find_button(s, "Dialog_OK"));
    EXPECT_TRUE(find_button(s, "Dialog_Replace"));
    first->close();
    frame();
    s = state();
    EXPECT_EQ(s["dialogs"], Dict::array({"ReplaceGameDialog"}));
    EXPECT_FALSE(find_button(s, "Dialog_OK"));
}

// ---- The game fields ----

TEST_F(WebBridgeTest, GameFieldsBeforeDuringAndAfterAGame) {
    start();
    Dict s = state();
    // Before the first game: a new game from the start, against the computer at medium.
    EXPECT_EQ(s["fen"], Chess::START_FEN);
    EXPECT_EQ(s["moves"], Dict::array());
    EXPECT_EQ(s["result"], "");
    EXPECT_EQ(s["reason"], "");
    EXPECT_EQ(s["mode"], "ai");
    EXPECT_EQ(s["difficulty"], "medium");
    EXPECT_EQ(s["humanColor"], 0);
    EXPECT_EQ(s["humanTurn"], false);
    EXPECT_EQ(s["thinking"], false);
    EXPECT_EQ(s["canUndo"], false);
    EXPECT_EQ(s["savedGame"], false);

    // Playing Black against the computer: it thinks first.
    main->start_ai_game("easy", Chess::BLACK);
    frame();
    s = state();
    EXPECT_EQ(s["screen"], "game");
    EXPECT_EQ(s["difficulty"], "easy");
    EXPECT_EQ(s["humanColor"], 1);
    EXPECT_EQ(s["thinking"], main->session.is_computer_thinking());
    EXPECT_EQ(s["humanTurn"], false);
    for (int i = 0; i < 600 && !main->session.is_human_turn(); ++i) frame(0.05);
    ASSERT_TRUE(main->session.is_human_turn());
    s = state();
    EXPECT_EQ(s["humanTurn"], true);
    EXPECT_EQ(s["thinking"], false);
    EXPECT_EQ(s["moves"].size(), 1u);
    EXPECT_EQ(s["canUndo"], false);   // Black undoes only a pair
    EXPECT_EQ(s["savedGame"], true);  // saved on entering

    // Leaving keeps the game: the menu shows it, no one is to move.
    const std::string fen = main->session.game.fen();
    main->show_screen(ScreenKey::MENU);
    frame();
    s = state();
    EXPECT_EQ(s["screen"], "menu");
    EXPECT_EQ(s["savedGame"], true);
    EXPECT_EQ(s["fen"], fen);
    EXPECT_EQ(s["moves"].size(), 1u);
    EXPECT_EQ(s["humanTurn"], false);
    EXPECT_EQ(s["thinking"], false);

    // Two players: no level, the human colour 0, both sides are people.
    main->start_local_game();
    frame();
    s = state();
    if (s["dialogs"].size()) {  // asked before setting the saved game aside
        const Dict* yes = nullptr;
        for (const Dict& b : s["buttons"])
            if (b["name"] != "Dialog_Cancel" && b["name"].get<std::string>().rfind("Dialog_", 0) == 0)
                yes = &b;
        ASSERT_TRUE(yes);
        const Dict& r = (*yes)["rect"];
        window->tap(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
        for (int i = 0; i < 30; ++i) frame();
        s = state();
    }
    ASSERT_EQ(s["screen"], "game");
    EXPECT_FALSE(find_button(s, "UndoButton"));  // disabled before the first move
    EXPECT_TRUE(find_button(s, "MenuButton"));
    EXPECT_EQ(s["mode"], "local");
    EXPECT_EQ(s["difficulty"], "");
    EXPECT_EQ(s["humanColor"], 0);
    EXPECT_EQ(s["humanTurn"], true);
    ASSERT_TRUE(play("f2f3"));
    ASSERT_TRUE(play("e7e5"));
    ASSERT_TRUE(play("g2g4"));
    s = state();
    EXPECT_EQ(s["moves"], Dict::array({"f3", "e5", "g4"}));
    EXPECT_EQ(s["canUndo"], true);
    EXPECT_TRUE(find_button(s, "UndoButton"));
    EXPECT_EQ(s["humanTurn"], true);
    ASSERT_TRUE(play("d8h4"));
    s = state();
    EXPECT_EQ(s["moves"].back(), "Qh4#");
    EXPECT_EQ(s["result"], "0-1");
    EXPECT_EQ(s["reason"], "checkmate");
    EXPECT_EQ(s["humanTurn"], false);
    EXPECT_EQ(s["canUndo"], false);
    // Once the last move has been shown, the results dialog with its buttons; undo is
    // disabled, so not listed.
    for (int i = 0; i < 200 && state()["dialogs"].empty(); ++i) frame(0.05);
    s = state();
    EXPECT_EQ(s["dialogs"], Dict::array({"ResultsDialog"}));
    EXPECT_EQ(s["result"], "0-1");
    EXPECT_EQ(s["humanTurn"], false);
    EXPECT_TRUE(find_button(s, "Dialog_Main_Menu"));
    EXPECT_FALSE(find_button(s, "UndoButton"));
    EXPECT_EQ(s["savedGame"], false);
}

// ---- Statistics and the saved game, cached but current ----

TEST_F(WebBridgeTest, StatisticsFollowEveryChangeOfTheStoredGames) {
    start();
    auto summary = [](const std::string& id, const std::string& category, const std::string& outcome) {
        return Dict{
            {"id", id},           {"category", category}, {"mode", category == "local" ? "local" : "ai"},
            {"outcome", outcome}, {"result", "1-0"},      {"reason", "checkmate"},
            {"color", "white"},   {"moves", 20},          {"plies", 39},
            {"seconds", 300},     {"assisted", false},    {"started_at", 1000},
            {"ended_at", 2000}};
    };
    auto expect_current = [&](int games) {
        Dict s = state();
        EXPECT_EQ(s["stats"]["games"], games);
        EXPECT_EQ(s["stats"]["overall"], app->stats.compute("overall"));
        EXPECT_EQ(s["stats"]["local"], app->stats.compute("local"));
    };
    expect_current(0);
    ASSERT_TRUE(app->record_game(summary("a", "easy", "win")));
    expect_current(1);
    ASSERT_TRUE(app->record_game(summary("b", "local", "white")));
    ASSERT_TRUE(app->record_game(summary("c", "hard", "loss")));
    expect_current(3);
    // The same number of games with different content.
    app->stats.games[0]["outcome"] = "loss";
    expect_current(3);
    app->stats.reset("local");
    ASSERT_TRUE(app->record_game(summary("d", "medium", "draw")));
    expect_current(3);
    app->stats.reset("all");
    expect_current(0);
}

// The answer is the app's own: its saves and clears, not files changed behind its
// back while it runs (another process is kept off the folder), and the files of a
// directory when it moves there.
TEST_F(WebBridgeTest, SavedGameAnswerFollowsTheAppsSaves) {
    start();
    const fs::path doc = fs::path(root) / SavedGame::DOC_NAME;
    EXPECT_EQ(state()["savedGame"], false);

    main->start_local_game();
    frame();
    ASSERT_TRUE(play("e2e4"));
    main->show_screen(ScreenKey::MENU);  // saves the game
    frame();
    EXPECT_EQ(state()["savedGame"], true);
    EXPECT_EQ(state()["savedGame"], true);

    // Broken in place: the game in memory still counts.
    Storage::flush();
    std::ifstream in(doc);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream(doc, std::ios::trunc) << "[" << text.substr(1);
    EXPECT_EQ(state()["savedGame"], true);
    // A finished game's record is no saved game.
    Dict record = parse_dict(text);
    ASSERT_FALSE(record.is_discarded());
    SavedGame::clear();
    EXPECT_EQ(state()["savedGame"], false);
    ASSERT_TRUE(SavedGame::save_record(record["session"], false));
    EXPECT_EQ(state()["savedGame"], true);
    // Another data directory with the same files' names: its files are read.
    const std::string other = root + "/other";
    Storage::set_base_dir(other);
    EXPECT_EQ(state()["savedGame"], false);
    fs::create_directories(other);
    Storage::set_base_dir(root);
    std::ofstream(fs::path(root) / SavedGame::DOC_NAME, std::ios::trunc) << "[broken";
    fs::remove(fs::path(root) / (std::string(SavedGame::DOC_NAME) + ".bak"));
    Storage::set_base_dir(other);
    Storage::set_base_dir(root);
    EXPECT_EQ(state()["savedGame"], false);
}

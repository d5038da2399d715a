// Data folders that fight back, played through as a person would: a game of two
// moves, left for the menu and continued, and a setting changed. For each folder:
// what the player is told, that the game and the setting stay in memory, and what
// is on the disk afterwards; where saving failed, saving again once the folder
// mends, and the player told so. A second app on a folder another one holds
// writes nothing and offers only to quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "persist/save_health.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "support/main_harness.h"
#include "ui/save_notice.h"

namespace fs = std::filesystem;

namespace {

void play(Main& main, std::initializer_list<const char*> moves) {
    for (const char* uci : moves) {
        const int32_t m = main.session.game.pos.move_from_uci(uci);
        ASSERT_NE(m, 0) << uci;
        ASSERT_TRUE(main.session.submit_human_move(m)) << uci;
    }
}

// Whether a visible control's text holds `part`.
bool shows(MainHarness& h, const std::string& part) {
    for (const auto& n : h.nodes())
        if (n.visible && n.text.find(part) != std::string::npos) return true;
    return false;
}

bool game_on_disk(MainHarness& h, size_t moves) {
    const Dict doc = parse_dict(h.read_file("active_game.json"));
    if (!doc.is_object()) return false;
    const Dict& list = doc["session"]["game"]["moves"];
    return list.is_array() && list.size() == moves;
}

std::string outside_file() {
    return (fs::temp_directory_path() / "torvane-outside-target").string();
}

struct Case {
    const char* what;
    // Before the app starts, on the temporary folder (the data folder is its "data").
    std::function<void(const std::string& root)> prepare;
    // While the app runs: the file operation that fails, with what error.
    std::function<bool(Storage::Op, const std::string&)> fault;
    int error;
    const char* told;  // the start of what the player reads; "" when saving works
    // Makes the folder whole again (after the fault is lifted).
    std::function<void(const std::string& root)> mend;
};

void plant_fifo(const std::string& p) {
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
}

TEST(HostileFolder, PlayerIsToldAndNothingIsLost) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "in a browser build saving is told by the page's storage (the Chromium tests)";
#endif
    auto op_is = [](Storage::Op which) {
        return [which](Storage::Op op, const std::string&) { return op == which; };
    };
    const Case cases[] = {
        {"read-only folder", nullptr, op_is(Storage::Op::OPEN_TEMP), EROFS,
         "Your games can't be saved: the data folder is on a read-only disk.", nullptr},
        {"folder denied to the user", nullptr, op_is(Storage::Op::OPEN_TEMP), EACCES,
         "Your games can't be saved: the data folder may not be written to (permission denied).", nullptr},
        {"full disk", nullptr, op_is(Storage::Op::WRITE_TEMP), ENOSPC,
         "Your games can't be saved: the disk is full.", nullptr},
        {"data path is a file", [](const std::string& root) { std::ofstream(root + "/data") << "x"; },
         nullptr, 0, "Your games can't be saved: the data folder's path leads to a file, not a folder.",
         [](const std::string& root) { fs::remove(root + "/data"); }},
        {".tmp linked outside",
         [](const std::string& root) {
             fs::create_directory(root + "/data");
             std::ofstream(outside_file()) << "precious";
             for (const char* doc : {"settings.json", "active_game.json", "stats.json"})
                 fs::create_symlink(outside_file(), root + "/data/" + doc + ".tmp");
         },
         nullptr, 0, "", nullptr},
        {"FIFO as the settings and the game",
         [](const std::string& root) {
             fs::create_directory(root + "/data");
             plant_fifo(root + "/data/settings.json");
             plant_fifo(root + "/data/active_game.json.bak");
         },
         nullptr, 0, "", nullptr},
        {"/dev/zero as the statistics",
         [](const std::string& root) {
             fs::create_directory(root + "/data");
             fs::create_symlink("/dev/zero", root + "/data/stats.json");
         },
         nullptr, 0, "", nullptr},
        {"oversized game",
         [](const std::string& root) {
             fs::create_directory(root + "/data");
             int fd = ::open((root + "/data/active_game.json").c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_EQ(::ftruncate(fd, Storage::MAX_DOC_BYTES + 1), 0);
             ::close(fd);
         },
         nullptr, 0, "", nullptr},
        {"directory as the settings",
         [](const std::string& root) { fs::create_directories(root + "/data/settings.json/inside"); },
         nullptr, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HarnessOptions o;
        o.data_dir_inside = "data";
        o.prepare = c.prepare;
        MainHarness h(o);
        const bool fails = *c.told != 0;
        if (c.fault) Storage::set_fault_for_test(c.fault, c.error);
        EXPECT_FALSE(h.has("Continue"));  // nothing hostile passes for a game

        h.main().start_local_game();
        h.step();
        play(h.main(), {"e2e4", "e7e5"});
        h.main().show_screen(ScreenKey::MENU);
        h.app().set_setting("camera", "top");
        Storage::flush();
        h.step();
        // Told once, whatever number of saves failed.
        EXPECT_EQ(h.dialogs(),
                  fails ? std::vector<std::string>{"SaveFailedDialog"} : std::vector<std::string>{});
        if (fails) {
            EXPECT_TRUE(shows(h, c.told));
            ASSERT_TRUE(h.tap("Dialog_OK"));
            h.run_for(0.3);
        }
        // Kept in memory: Continue brings back this session's moves, the setting holds.
        ASSERT_TRUE(h.tap("Continue"));
        ASSERT_EQ(h.screen(), "game");
        EXPECT_EQ(h.main().session.game.moves.size(), 2u);
        EXPECT_EQ(h.app().setting("camera"), "top");
        play(h.main(), {"g1f3"});
        Storage::flush();
        h.step();
        EXPECT_TRUE(h.dialogs().empty()) << "told twice";

        if (fails) {
            EXPECT_FALSE(game_on_disk(h, 3));
            // Mended: the next save works and the player hears it.
            Storage::set_fault_for_test(nullptr);
            if (c.mend) c.mend(fs::path(h.data_dir()).parent_path().string());
            play(h.main(), {"b8c6"});
            Storage::flush();
            h.step();
            EXPECT_TRUE(shows(h, "Saving works again"));
            EXPECT_TRUE(game_on_disk(h, 4));
            h.run_for(SaveNotice::BANNER_SECONDS + 0.1);
            EXPECT_FALSE(shows(h, "Saving works again"));
        } else {
            EXPECT_TRUE(game_on_disk(h, 3));
            EXPECT_FALSE(shows(h, "Saving works again"));
            EXPECT_EQ(parse_dict(h.read_file("settings.json"))["camera"], "top");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(h.path("settings.json"))));
        }
        Storage::set_fault_for_test(nullptr);
        if (fs::exists(outside_file())) {
            std::ifstream in(outside_file());
            std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, "precious");
            fs::remove(outside_file());
        }
    }
}

// A second app on a folder that a running one holds: it says so in its window, offers
// only Quit, and changes none of the folder's files whatever it is asked to do.
TEST(HostileFolder, SecondAppOnTheFolderWritesNothing) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no processes to fork in a browser build (two tabs: the Chromium tests)";
#endif
    MainHarness first;
    first.main().start_local_game();
    first.step();
    play(first.main(), {"d2d4"});
    first.main().show_screen(ScreenKey::MENU);
    first.app().set_setting("camera", "top");
    Storage::flush();
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(first.data_dir()))
        before[e.path().filename().string()] = first.read_file(e.path().filename().string());

    // The second app is this test program run again (two apps can't share one
    // process), on the first one's folder: the test below, asked for by name.
    const std::string cmd = "TORVANE_SECOND_APP_ON=" + first.data_dir() + " /proc/" +
                            std::to_string(::getpid()) +
                            "/exe --gtest_filter=HostileFolder.SecondAppItself > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second app's checks failed: run " << cmd;
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(first.data_dir()))
        after[e.path().filename().string()] = first.read_file(e.path().filename().string());
    EXPECT_EQ(after, before);
    // The first app carries on saving.
    first.app().set_setting("camera", "angled");
    EXPECT_EQ(parse_dict(first.read_file("settings.json"))["camera"], "angled");
}

// The second app of the test above (skipped unless that test runs it): whatever it
// is made to do, it only says that the folder is in use and offers to quit.
TEST(HostileFolder, SecondAppItself) {
    const char* folder = std::getenv("TORVANE_SECOND_APP_ON");
    if (!folder) GTEST_SKIP() << "run by SecondAppOnTheFolderWritesNothing";
    HarnessOptions o;
    o.data_dir_inside = folder;
    MainHarness second(o);
    EXPECT_TRUE(second.app().folder_in_use());
    EXPECT_EQ(second.dialogs(), std::vector<std::string>{"FolderInUseDialog"});
    EXPECT_TRUE(shows(second, "Another Torvane is using the data folder"));
    // The first one's game continued and played on, a setting changed, a new game
    // over the saved one, the window closed: none of it reaches the folder.
    second.main().continue_game();
    second.step();
    EXPECT_EQ(second.screen(), "game");
    play(second.main(), {"d7d5"});
    second.app().set_setting("camera", "angled");
    second.main().show_screen(ScreenKey::MENU);
    SavedGame::clear();
    second.main().start_local_game();
    second.step();
    second.send(EventType::CLOSE_REQUEST);
    EXPECT_TRUE(second.tap("Dialog_Quit"));
    EXPECT_GE(second.quits(), 1);
}

}  // namespace

// App: reading the user arguments, loading and changing settings, recording games,
// the vibration rules, and the build's name and version.
#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "persist/storage.h"
#include "platform/os/data_dir.h"
#include "platform/os/os_services.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Remembers what the settings looked like each time they were applied.
class FakeAudio : public AudioPort {
public:
    // The log belongs to the test, while the app takes ownership of the fake. Tests therefore
    // declare the vector before the App, so that it is destroyed after it.
    explicit FakeAudio(std::vector<Dict>* log) : _log(log) {}
    // One entry is appended per call, so the size of the log counts the applies and its last entry
    // is the latest state.
    void apply(const SettingsStore& s) override { _log->push_back(s.data); }
    void play(std::string_view, float) override {}
    void start_music() override {}

private:
    std::vector<Dict>* _log;
};

// Gives each test a directory of its own and resets the process-wide state around it. The device
// override, the tour hook, the audio switch and the storage hooks are static, so a value left
// behind would reach the next test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp_dir("torvane_app_");
        Os::clear_device_override();
        App::register_ui_tour(nullptr);
        App::set_make_audio(false);  // most cases watch a fake, or need no sound
    }
    // Runs after the test body, when an App local to it is already gone. The storage hook and base
    // directory are reset before the directory itself is removed.
    void TearDown() override {
        App::set_make_audio(true);
        Os::clear_device_override();
        App::register_ui_tour(nullptr);
        Storage::set_after_write(nullptr);
        Storage::set_base_dir("");
        remove_temp_dir(root);
    }
    // Only builds the argument and creates nothing on disk, which the test of the first save
    // relies on.
    std::string arg(const std::string& sub) const { return "--data-dir=" + root + "/" + sub; }
    // Reads the file anew on each call, so a test compares what was written and not what the app
    // holds in memory.
    static Dict read_json(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return parse_dict(ss.str());
    }
    static void write_json(const fs::path& p, const Dict& d) {
        // An ofstream does not create missing directories, so opening the file would fail without
        // this.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << d.dump();
    }

    std::string root;
};

TEST_F(AppTest, GetAnswersTheLivingInstance) {
    EXPECT_EQ(App::get(), nullptr);
    {
        App app;
        EXPECT_EQ(App::get(), &app);
    }
    EXPECT_EQ(App::get(), nullptr);
}

// Directory b wins over a because it comes later, and the empty argument after it does not
// displace it. The differing camera values show which file was read.
TEST_F(AppTest, LastDataDirArgumentCounts) {
    write_json(root + "/b/settings.json", {{"camera", "top"}, {"version", 1}});
    write_json(root + "/b/stats.json", {{"games", {{{"id", "g"}, {"category", "easy"}}}}, {"version", 1}});
    write_json(root + "/a/settings.json", {{"camera", "wrong dir"}, {"version", 1}});
    App app;
    app.start({arg("a"), "--unrelated", arg("b"), "--data-dir="});
    EXPECT_EQ(app.setting("camera"), "top");
    EXPECT_TRUE(app.stats.has_game("g"));

    app.set_setting("animations", false);
    EXPECT_EQ(read_json(root + "/b/settings.json")["animations"], false);
    EXPECT_EQ(read_json(root + "/a/settings.json")["camera"], "wrong dir");
}

TEST_F(AppTest, DataDirIsCreatedByTheFirstSave) {
    App app;
    app.start({arg("new/deeper")});
    EXPECT_FALSE(fs::exists(root + "/new"));
    app.set_setting("camera", "top");
    EXPECT_TRUE(fs::exists(root + "/new/deeper/settings.json"));
}

TEST_F(AppTest, DefaultDataDirFollowsTheSystemConvention) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. The pointer is later
    // tested only for null, so that a variable that was unset is unset again and not left empty.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    EXPECT_EQ(DataDir::default_dir(), root + "/torvane");
    App app;
    app.start({});
    EXPECT_EQ(Storage::base_dir(), root + "/torvane");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // ignored, as the XDG rules say
    // Only the tail of the path is compared, as the home directory in front of it differs between
    // machines.
    EXPECT_NE(DataDir::default_dir().find("/.local/share/torvane"), std::string::npos);
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
#else
    GTEST_SKIP() << "Linux convention only";
#endif
}

TEST_F(AppTest, UiTourWithoutTheComponentDoesNothing) {
    App app;
    app.start({arg("d"), "--ui-tour"});
    app.end_of_update();
    EXPECT_TRUE(app.started());
    EXPECT_EQ(app.setting("camera"), "angled");
}

// Start only notes the request: the count is still 0 after it, becomes 1 at the first end of
// update and stays 1 at the second.
TEST_F(AppTest, UiTourIsAttachedOnceAfterStart) {
    int attached = 0;
    App::register_ui_tour([&](App& a) {
        EXPECT_TRUE(a.started());
        ++attached;
    });
    App app;
    app.start({arg("d"), "--ui-tour"});
    EXPECT_EQ(attached, 0);
    app.end_of_update();
    app.end_of_update();
    EXPECT_EQ(attached, 1);
}

TEST_F(AppTest, UiTourNeedsTheArgument) {
    int attached = 0;
    App::register_ui_tour([&](App&) { ++attached; });
    App app;
    app.start({arg("d")});
    app.end_of_update();
    EXPECT_EQ(attached, 0);
}

// Every change writes the file, reaches the audio and is announced, in that order,
// even when the value does not change.
TEST_F(AppTest, SetSettingSavesAppliesAndAnnouncesEveryTime) {
    std::vector<Dict> applied;
    App app;
    app.set_audio(std::make_unique<FakeAudio>(&applied));
    app.start({arg("d")});
    ASSERT_EQ(applied.size(), 1u);

    const fs::path file = root + "/d/settings.json";
    std::vector<std::string> announced;
    // The checks run inside the announcement, so they fail if it comes before the file is written
    // or the audio is told.
    Connection c = app.settings_changed.connect([&](const std::string& key) {
        announced.push_back(key);
        EXPECT_EQ(read_json(file)["vibration"], app.setting("vibration"));
        EXPECT_EQ(applied.back()["vibration"], app.setting("vibration"));
    });
    app.set_setting("vibration", true);
    // With the file gone, setting the same value again must bring it back, which shows that an
    // unchanged value is not skipped.
    fs::remove(file);
    app.set_setting("vibration", true);
    EXPECT_TRUE(fs::exists(file));
    app.set_setting("master_volume", 0.25);
    EXPECT_EQ(announced, (std::vector<std::string>{"vibration", "vibration", "master_volume"}));
    // One apply from start plus one for each of the three changes.
    EXPECT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied.back()["master_volume"], 0.25);
}

TEST_F(AppTest, AudioSetAfterStartGetsTheSettingsAtOnce) {
    std::vector<Dict> applied;
    App app;
    app.start({arg("d")});
    app.set_audio(std::make_unique<FakeAudio>(&applied));
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(AppTest, FailedSettingsSaveKeepsTheValueForThisRun) {
    App app;
    app.start({arg("d")});
    // Puts a good file on disk first, so the end of the test can tell that the failed save left it
    // alone.
    app.set_setting("camera", "angled");
    fs::create_directories(root + "/d/settings.json.tmp");  // the temporary file cannot be opened
    int announced = 0;
    Connection c = app.settings_changed.connect([&](const std::string&) { ++announced; });
    std::vector<std::string> log;
    Storage::set_log([&](const std::string& line) { log.push_back(line); });
    app.set_setting("camera", "top");
    // The hook is static and its lambda refers to a local vector, so it is removed before that
    // vector goes out of scope.
    Storage::set_log(nullptr);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(app.setting("camera"), "top");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(read_json(root + "/d/settings.json")["camera"], "angled");
}

// A refused game neither creates the file nor uses up its id: "x" is turned down under "overall",
// accepted under "hard", then refused as a duplicate.
TEST_F(AppTest, RecordGameSavesOnlyWhatTheStatisticsAccept) {
    App app;
    app.start({arg("d")});
    const fs::path file = root + "/d/stats.json";
    EXPECT_FALSE(app.record_game({{"id", "x"}, {"category", "overall"}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(app.record_game({{"id", "x"}, {"category", "hard"}, {"outcome", "win"}}));
    EXPECT_EQ(read_json(file)["games"][0]["id"], "x");
    EXPECT_FALSE(app.record_game({{"id", "x"}, {"category", "hard"}}));
}

TEST_F(AppTest, VibratesOnlyOnPhonesTabletsAndAndroidBrowsersWithTheSettingOn) {
    struct Case {
        Os::DeviceFacts device;
        Dict setting;
        bool vibrates;
    };
    // A case vibrates when the device is mobile or an Android browser and the setting is exactly
    // true. A browser with web and android set passes, while a phone whose setting is the number 1
    // does not.
    const Case cases[] = {
        {{false, false, false}, true, false},  // desktop
        {{false, true, false}, true, false},   // desktop browser
        {{true, false, false}, true, true},    // phone or tablet
        {{false, true, true}, true, true},     // browser on Android
        {{true, false, false}, false, false},  // setting off
        {{false, true, true}, false, false},
        {{true, false, false}, 1, false},  // a setting of the wrong kind is no "on"
    };
    App app;
    app.start({arg("d")});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mobile " << c.device.mobile << " web " << c.device.web << " android "
                     << c.device.android_browser << " setting " << c.setting.dump());
        Os::override_device_for_test(c.device);
        app.settings.set_value("vibration", c.setting);
        // The counter runs on across cases, so only the difference around the call is compared.
        int before = Os::vibrations_requested();
        app.vibrate(12);
        EXPECT_EQ(Os::vibrations_requested() - before, c.vibrates ? 1 : 0);
    }
}

TEST_F(AppTest, NameAndVersionComeFromTheBuild) {
    EXPECT_EQ(App::app_name(), "Torvane");
    EXPECT_EQ(App::version(), TORVANE_EXPECTED_VERSION);
    EXPECT_EQ(App::is_web(), Os::is_web());
}

}  // namespace

TEST_F(AppTest, StartMakesTheAudioManagerAndAppliesTheSettings) {
    // SetUp turned this off. It has to be on before start, which is where the manager is made.
    App::set_make_audio(true);
    App app;
    app.start({arg("d")});
    ASSERT_NE(app.audio, nullptr);
    app.audio->play("move");  // silence or sound, never a failure
    app.set_setting("music_enabled", false);
    EXPECT_NE(app.audio, nullptr);
}

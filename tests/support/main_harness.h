// A headless shell around the real App and Main for tests: a temporary data
// directory (optionally seeded with documents), a window without a screen, no
// sound device (a recording stand-in instead), frames stepped by hand, and a
// person's gestures: tap a button found by name in the UI tree, tap a point,
// press Escape, lose focus, resize, close the window.
//
//     MainHarness h;                       // App + Main on the main menu
//     ASSERT_TRUE(h.tap("PlayComputer"));  // press and release at its centre
//     EXPECT_EQ(h.screen(), "new_game");
//
// Header-only; link torvane_front.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/audio_port.h"
#include "main/main.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/ui/ui_root.h"
#include "platform/window/app_loop.h"
#include "platform/window/headless_window.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "ui/screens.h"

// Failing expectations name screen keys by their text.
inline void PrintTo(ScreenKey key, std::ostream* os) {
    const ScreenEntry* e = screen_entry(key);
    *os << (e                               ? e->text
            : key == ScreenKey::GAME_RESUME ? "game_resume"
                                            : "ScreenKey(" + std::to_string(int(key)) + ")");
}

// Stands in for the audio manager: records what the app asked for.
class RecordingAudio : public AudioPort {
public:
    void apply(const SettingsStore&) override { ++applied; }
    void play(std::string_view name, float) override { played.emplace_back(name); }
    void start_music() override { ++music_starts; }

    int count(std::string_view name) const {
        int n = 0;
        for (const auto& p : played) n += p == name;
        return n;
    }
    std::vector<std::string> played;
    int music_starts = 0;
    int applied = 0;
};

struct HarnessOptions {
    int width = 720;  // window pixels
    int height = 1280;
    float pixel_ratio = 1.0f;  // window pixels per CSS pixel (3 on many phones)
    // Documents written into the data directory before App starts ("settings.json" -> text).
    std::map<std::string, std::string> files = {};
    // More user arguments for App (the --data-dir= argument is added by the harness).
    std::vector<std::string> args = {};
    // The data folder as a path inside the temporary folder ("": that folder itself),
    // or an absolute path (a folder another harness made; left in place at the end).
    std::string data_dir_inside = {};
    // Runs on the temporary folder before App starts, after `files` are written:
    // plants what a test needs (links, FIFOs, folders).
    std::function<void(const std::string& temp_folder)> prepare = {};
};

class MainHarness {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit MainHarness(HarnessOptions options = {}) : _options(std::move(options)) {
        _root = temp_dir("torvane-test-");
        const std::string& inside = _options.data_dir_inside;
        _dir = inside.empty() ? _root : inside[0] == '/' ? inside : _root + "/" + inside;
        for (const auto& [name, text] : _options.files) write_file(name, text);
        if (_options.prepare) _options.prepare(_root);
        _window = std::make_unique<HeadlessWindow>(_options.width, _options.height, _options.pixel_ratio);
        _loop = std::make_unique<AppLoop>(*_window);
        _loop->on_event = [this](const InputEvent& e) {
            if (_main) _main->handle_event(e);
        };
        _loop->on_frame = [this](double delta) {
            if (_main) _main->loop_frame(*_loop, delta);
        };
        start();
    }

    ~MainHarness() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    MainHarness(const MainHarness&) = delete;
    MainHarness& operator=(const MainHarness&) = delete;

    // ---- Life ----
    // Starts App (reading the data directory) and Main (showing the menu), then steps one frame.
    void start() {
        App::set_make_audio(false);
        _app = std::make_unique<App>();
        auto audio = std::make_unique<RecordingAudio>();
        _audio = audio.get();
        _app->set_audio(std::move(audio));
        std::vector<std::string> args = _options.args;
        args.push_back("--data-dir=" + _dir);
        _app->start(args);
        _main = std::make_unique<Main>(*_window);
        _quits = 0;
        _main->on_quit = [this] { ++_quits; };
        step();
    }
    // Ends Main and App as the program does after its loop (no saving of its own).
    void stop() {
        _main.reset();
        _app.reset();
        _audio = nullptr;
    }
    // Stops and starts again on the same data directory: a new run of the app.
    void restart() {
        stop();
        start();
    }

    App& app() { return *_app; }
    Main& main() { return *_main; }
    HeadlessWindow& window() { return *_window; }
    AppLoop& loop() { return *_loop; }
    RecordingAudio& audio() { return *_audio; }
    // How often Main asked to quit (its on_quit) since the last start.
    int quits() const { return _quits; }

    // ---- Frames ----
    void step(int frames = 1, double delta = FRAME) {
        for (int i = 0; i < frames; ++i) _loop->step(delta);
    }
    // Steps frames of `delta` until `seconds` have passed (animations, timers).
    void run_for(double seconds, double delta = FRAME) {
        for (double t = 0.0; t < seconds; t += delta) _loop->step(delta);
    }

    // ---- The UI tree ----
    std::string screen() const { return _main->screen_name(); }
    std::vector<UiNodeInfo> nodes() {
        _main->layer.layout();
        return _main->layer.introspect();
    }
    // The first control named `name` that is visible in the tree.
    std::optional<UiNodeInfo> find(std::string_view name) {
        for (auto& n : nodes())
            if (n.name == name && n.visible) return n;
        return std::nullopt;
    }
    bool has(std::string_view name) { return find(name).has_value(); }
    // Buttons shown and enabled, in interface order (what the page state lists).
    std::vector<UiNodeInfo> buttons() {
        std::vector<UiNodeInfo> out;
        for (auto& n : nodes())
            if (n.type == "Button" && n.visible && !n.disabled) out.push_back(n);
        return out;
    }
    std::vector<std::string> button_names() {
        std::vector<std::string> out;
        for (auto& b : buttons()) out.push_back(b.name);
        return out;
    }
    // Names of the dialogs open, bottom to top.
    std::vector<std::string> dialogs() {
        std::vector<std::string> out;
        for (auto& n : nodes())
            if (n.type == "Dialog" && n.visible) out.push_back(n.name);
        return out;
    }

    // ---- Gestures ----
    // Presses and releases at the centre of the visible control `name`, then steps a
    // frame. False (and nothing pressed) when no such control is shown.
    bool tap(std::string_view name) {
        auto n = find(name);
        if (!n) return false;
        tap_ui({n->rect.x + n->rect.w * 0.5f, n->rect.y + n->rect.h * 0.5f});
        return true;
    }
    // A tap at a point in UI units (where the tree reports rectangles).
    void tap_ui(Vec2 ui_point) {
        const Vec2 px = _main->layer.to_window(ui_point);
        tap_px(px.x, px.y);
    }
    // A tap at a point in window pixels, then a frame.
    void tap_px(float x, float y) {
        _window->tap(x, y);
        step();
    }
    // A window or system event (KEY_ESCAPE, BACK_REQUEST, FOCUS_LOST, CLOSE_REQUEST...), then a frame.
    void send(EventType type) {
        _window->inject(InputEvent::of(type));
        step();
    }
    void escape() { send(EventType::KEY_ESCAPE); }
    void resize(int width, int height) {
        _window->set_size(width, height);
        step();
    }

    // ---- The data directory ----
    // The documents are written off the frame: what the files show is looked at
    // once the writes handed over so far are done.
    const std::string& data_dir() const { return _dir; }
    std::string path(const std::string& name) const { return (std::filesystem::path(_dir) / name).string(); }
    // A file written here is read as if it had been there at start: the saved game
    // the app knows of is forgotten.
    void write_file(const std::string& name, const std::string& text) {
        Storage::flush();
        SavedGame::forget();
        std::ofstream(path(name), std::ios::binary) << text;
    }
    bool file_exists(const std::string& name) const {
        Storage::flush();
        return std::filesystem::exists(path(name));
    }
    std::string read_file(const std::string& name) const {
        Storage::flush();
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    HarnessOptions _options;
    std::string _root;  // the temporary folder
    std::string _dir;   // the data folder
    std::unique_ptr<HeadlessWindow> _window;
    std::unique_ptr<AppLoop> _loop;
    std::unique_ptr<App> _app;
    std::unique_ptr<Main> _main;
    RecordingAudio* _audio = nullptr;
    int _quits = 0;
};

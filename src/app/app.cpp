#include "app/app.h"

#include <cassert>
#include <utility>

#include "app/app_audio.h"
#include "common/log.h"
#include "persist/save_health.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/os/data_dir.h"
#include "platform/os/os_services.h"

#ifndef TORVANE_APP_NAME
#define TORVANE_APP_NAME ""
#endif
#ifndef TORVANE_APP_VERSION
#define TORVANE_APP_VERSION ""
#endif

namespace {
App* g_app = nullptr;
bool g_make_audio = true;
App::TourAttach& tour_attach() {
    static App::TourAttach attach;
    return attach;
}
constexpr std::string_view DATA_DIR_ARG = "--data-dir=";
}  // namespace

App::App() {
    assert(!g_app && "one App at a time");
    g_app = this;
}

App::~App() {
    // What was handed to the writer reaches the disk before the app ends.
    Storage::set_background_writes(false);
    Storage::set_writes_blocked(false);
    Storage::unlock_dir();
    if (g_app == this) g_app = nullptr;
}

App* App::get() {
    return g_app;
}

void App::set_make_audio(bool on) {
    g_make_audio = on;
}

void App::set_audio(std::unique_ptr<AudioPort> port) {
    audio = std::move(port);
    if (_started && audio) audio->apply(settings);
}

// ---- Start ----

void App::start() {
    start(Os::user_args());
}

void App::start(const std::vector<std::string>& user_args) {
    // 1. The document directory: the system's, unless the last "--data-dir=" says
    // otherwise. An empty directory would mean the working directory, which is no
    // one's choice: it is ignored.
    std::string dir = DataDir::default_dir();
    bool tour = false;
    for (const std::string& arg : user_args) {
        if (arg.starts_with(DATA_DIR_ARG) && arg.size() > DATA_DIR_ARG.size())
            dir = arg.substr(DATA_DIR_ARG.size());
        else if (arg == "--ui-tour")
            tour = true;
    }
    Storage::set_base_dir(dir);
    Storage::set_after_write(&DataDir::flush);
    SaveHealth::reset();

    // One app per folder: a second one on the same folder only reads, so that the
    // two never overwrite each other's games.
#ifndef __EMSCRIPTEN__
    _folder_in_use = Storage::lock_dir() == Storage::Lock::IN_USE;
    if (_folder_in_use)
        warn("", "the data folder " + dir + " is in use by another Torvane; this one saves nothing");
#else
    // In a browser the page holds the storage for one tab; the files are in memory
    // and what counts as saved is the write-back to the browser's storage.
    _folder_in_use = DataDir::held_elsewhere();
    SaveHealth::set_writes_are_saves(false);
    DataDir::set_storage_report([dir](DataDir::Storage state) {
        switch (state) {
            case DataDir::Storage::OK:
                SaveHealth::report_success();
                break;
            case DataDir::Storage::FULL:
                SaveHealth::report_failure(SaveHealth::Problem::STORAGE_FULL, dir, 0);
                break;
            case DataDir::Storage::MISSING:
                SaveHealth::report_failure(SaveHealth::Problem::NO_STORAGE, dir, 0);
                break;
            case DataDir::Storage::FAILING:
                SaveHealth::report_failure(SaveHealth::Problem::STORAGE_ERROR, dir, 0);
                break;
        }
    });
    DataDir::set_on_lost([this] {
        _folder_in_use = true;
        Storage::set_writes_blocked(true);
    });
#endif
    Storage::set_writes_blocked(_folder_in_use);
    // Documents are written off the frame, in order.
    Storage::set_background_writes(true);

    // 2. Settings, then statistics.
    settings.load();
    stats.load();

    // 3. The audio takes over the settings.
    if (!audio && g_make_audio) audio = make_audio_manager();
    if (audio) audio->apply(settings);
    _started = true;

    // 4. The tour, after the start-up has run.
    _tour_pending = tour && tour_attach();
}

void App::register_ui_tour(TourAttach attach) {
    tour_attach() = std::move(attach);
}

void App::end_of_update() {
    if (!_tour_pending) return;
    _tour_pending = false;
    tour_attach()(*this);
}

// ---- Services ----

std::string App::app_name() {
    std::string name = TORVANE_APP_NAME;
    return name.empty() ? "Torvane" : name;
}

std::string App::version() {
    std::string v = TORVANE_APP_VERSION;
    return v.empty() ? "0.0.0" : v;
}

Dict App::setting(std::string_view key) const {
    return settings.get_value(key);
}

void App::set_setting(std::string_view key, Dict value) {
    settings.set_value(key, std::move(value));
    settings.save();  // a failed save keeps the value for this run
    if (audio) audio->apply(settings);
    settings_changed.emit(std::string(key));
}

bool App::record_game(const Dict& summary) {
    if (!stats.record(summary)) return false;
    stats.save();
    return true;
}

ArchiveStore& App::archive() {
    if (!_archive_loaded) {
        _archive_loaded = true;
        _archive.load();
    }
    return _archive;
}

bool App::archive_game(Dict entry) {
    ArchiveStore& a = archive();
    const std::string id = entry.is_object() && entry.contains("id") && entry["id"].is_string()
                               ? entry["id"].get<std::string>()
                               : std::string();
    if (a.find(id)) return true;  // already kept (and saved with it)
    if (!a.add(std::move(entry))) return false;
    return a.save();
}

void App::vibrate(int ms) {
    const Dict on = setting("vibration");
    if (!on.is_boolean() || !on.get<bool>()) return;
    if (Os::can_vibrate()) Os::vibrate(ms);
}

bool App::is_web() {
    return Os::is_web();
}

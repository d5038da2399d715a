// The one application-wide service object: it owns the settings, the statistics
// and the audio, reads the command line at start, and offers the few services the
// screens and the game need. Reached from anywhere as App::get().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio_port.h"
#include "common/dict.h"
#include "common/signal.h"
#include "persist/archive_store.h"
#include "persist/settings_store.h"
#include "persist/stats_store.h"

class App {
public:
    // The platform creates exactly one before the root node and keeps it for the
    // app's whole life; App::get() answers it while it exists.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running instance; null before it is made and after it is gone.
    static App* get();

    // ---- Owned services ----
    SettingsStore settings;
    StatsStore stats;
    // The sound system (the AudioManager). Settings are applied to it at start and
    // after every change; set_audio after start applies them at once.
    std::unique_ptr<AudioPort> audio;
    void set_audio(std::unique_ptr<AudioPort> port);
    // Whether start() makes the AudioManager on the system's sound device when no
    // audio was set before it. On by default; headless tests turn it off.
    static void set_make_audio(bool on);

    // Announced after every set_setting, once the value is saved and applied.
    Signal<std::string> settings_changed;

    // ---- Start ----
    // Reads the user arguments ("--data-dir=DIR": the last non-empty one replaces
    // the default data directory; "--ui-tour"), takes the folder's lock, turns on
    // writing off the frame, loads the settings, then the statistics, and applies
    // the settings to the audio. In a browser, run it from
    // DataDir::prepare's ready callback so that the stored files are there.
    void start();  // with Os::user_args()
    void start(const std::vector<std::string>& user_args);
    bool started() const { return _started; }
    // Another Torvane holds the data folder: this one writes nothing (natively; in a
    // browser the page settles it between tabs).
    bool folder_in_use() const { return _folder_in_use; }

    // The optional tour component registers how to attach itself when the build
    // carries it; "--ui-tour" then attaches it at the end of the first update
    // after start (end_of_update). Without a registration the argument does nothing.
    using TourAttach = std::function<void(App& app)>;
    static void register_ui_tour(TourAttach attach);
    // Called by the root node at the end of each update.
    void end_of_update();

    // ---- Services ----
    static std::string app_name();  // "Torvane" when the build configures none
    static std::string version();   // "0.0.0" when the build configures none
    Dict setting(std::string_view key) const;
    // Sets, saves (the answer is not looked at), applies to the audio, announces.
    void set_setting(std::string_view key, Dict value);
    // Records a finished game's summary and saves the statistics; false when the
    // statistics refuse it (then nothing is saved).
    bool record_game(const Dict& summary);
    // The archive of finished games, read on its first use so that start-up does
    // not wait for a thousand games.
    ArchiveStore& archive();
    // Adds a finished game's entry to the archive and saves it: true once it is kept
    // on disk (an id already kept counts), false when the entry is not a game or the
    // archive could not be written (the entry then stays for this run).
    bool archive_game(Dict entry);
    // Vibrates for `ms` only with the setting "vibration" on, and only on a phone or
    // tablet or in a browser on Android.
    void vibrate(int ms = 30);
    static bool is_web();

private:
    ArchiveStore _archive;
    bool _archive_loaded = false;
    bool _started = false;
    bool _tour_pending = false;
    bool _folder_in_use = false;
};

// The page bridge: in a browser, tells the hosting page that the app is up
// ("window.torvaneReady = true;") and then, at most every 0.2 s, publishes a JSON
// snapshot of the app ("window.torvaneState = {...};"): the screen and its open
// dialogs, every shown and enabled button with the part of its rectangle that can
// be pressed (clipped by its scroll containers and the window; a button with no
// part showing is left out), every square's point
// on the screen, the smallest text showing ("smallestText", its font size), the
// session's game, the settings, the statistics, whether a saved game exists and
// the share of the window the 3D view is drawn at ("sceneScale"). It only writes
// to the page. Screen positions are in window pixels (the UI's units times the UI
// scale), rounded.
//
// It also writes the app's words for a screen reader (Os::announce: each move in
// words, the result, the focused button) into the page's polite live region, with
// "torvaneAnnounce(text);", as soon as they are said.
//
// Natively the bridge builds too, so that headless tests read the same state() the
// page sees; publishing there runs no script (a test may catch the lines instead).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/dict.h"

class Main;
class GameSession;
class BoardView;
class UiRoot;

class WebBridge {
public:
    static constexpr double PERIOD = 0.2;  // seconds between publications (at least)
    static constexpr const char* READY_SCRIPT = "window.torvaneReady = true;";

    // What the state is read from. Main hands itself; tests may hand the pieces.
    explicit WebBridge(Main& main);
    WebBridge(GameSession& session, BoardView& board, UiRoot& ui, std::function<std::string()> screen_name);
    ~WebBridge();
    WebBridge(const WebBridge&) = delete;
    WebBridge& operator=(const WebBridge&) = delete;

    // Sets the page's ready flag (once; later calls do nothing).
    void start();
    bool started() const { return _started; }
    // Once per update of the app with the seconds since the previous one: counts
    // them and publishes when 0.2 s have gathered (the excess is dropped).
    void update(double delta);

    // The state object as the page receives it.
    Dict state();
    // "window.torvaneState = <state as compact JSON>;"
    std::string state_script();

    // ---- Tests and benchmarks ----
    // Where script lines go: the page natively has none, so by default a native
    // build runs nothing (and builds no state on publishing); with a sink set, every
    // line is handed to it instead, on every target.
    void set_script_sink(std::function<void(const std::string& script)> sink) { _sink = std::move(sink); }
    int64_t publications() const { return _publications; }
    double accumulated() const { return _accum; }

private:
    void _run(const std::string& script);
    bool _publishing_enabled() const;
    Dict _stats_part();
    bool _saved_game_present();

    Main* _main = nullptr;
    GameSession& _session;
    BoardView& _board;
    UiRoot& _ui;
    std::function<std::string()> _screen_name;
    std::function<void(const std::string&)> _sink;
    double _accum = 0.0;
    bool _started = false;
    int64_t _publications = 0;
    uint64_t _announced = 0;

    // Caches of what rarely changes between publications; each is checked against
    // its source on every use, so what is published is always current.
    struct StatsCache;
    std::unique_ptr<StatsCache> _stats_cache;
};

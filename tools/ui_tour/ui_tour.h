// The interface tour: started with "--ui-tour", it walks every screen and dialog
// of the app by itself, writes one PNG of each into the folder given by
// "--ui-tour-out=DIR" (default: "ui-tour" in the data directory) and quits.
// It writes its games and statistics only into the data directory: without
// "--data-dir=" it works in a fresh temporary one and removes it at the end, so
// the player's own settings, statistics and saved game are never touched.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class App;
class Main;

class UiTour {
public:
    // One picture of the tour. `required`: the tour must manage it (the checker
    // fails without it); the others may be skipped, with a printed line, while
    // what they show is not possible yet.
    struct Step {
        std::string name;  // the PNG is <name>.png
        bool required;
        // Sets the scene up; false (with `why` set) skips the step.
        std::function<bool(UiTour& tour, std::string& why)> setup;
        double settle = 0.3;  // seconds of UI time before the picture
    };
    static const std::vector<Step>& plan();

    // Registers the tour with App (before App::start). `find_main` answers the
    // root node when the tour attaches, at the end of the first update.
    static void install(std::function<Main*()> find_main);

    UiTour(Main& main, App& app, const std::vector<std::string>& user_args);
    ~UiTour();
    UiTour(const UiTour&) = delete;
    UiTour& operator=(const UiTour&) = delete;

    // Walks every step, writes the pictures and asks the app to quit. Runs inside
    // the update that attached the tour, advancing the app's time by hand.
    void start();
    // Advances the app (session, UI timers and tweens, board) by `seconds` without drawing.
    void settle(double seconds);

    Main& main;
    App& app;
    const std::string& out_dir() const { return _out_dir; }

    // ---- Helpers for the steps ----
    // Presses and releases the pointer on the middle of the named control (scrolled
    // into view first); false when there is no such visible control.
    bool press(const std::string& name);
    // Scrolls the named scrolling area to its end; false when there is none.
    bool scroll_to_end(const std::string& name);
    // Plays moves given in UCI text on the session; false at the first refused one.
    bool play(const std::vector<std::string>& uci);
    // A game between two players with these moves already played.
    bool local_game(const std::vector<std::string>& uci);
    // A game against the computer ("easy", human White) continued from these moves.
    bool ai_game(const std::vector<std::string>& uci);
    // Whether the game screen has content (its owner has built it).
    bool game_screen_ready() const;

private:
    void _shoot(const Step& step);
    void _finish();
    void _note(const std::string& line);

    std::string _out_dir;
    std::string _temp_data;  // removed at the end; "" when the data directory was given
    bool _no_data = false;   // no data directory given, and none could be made
    int _shots = 0, _skipped = 0, _failed = 0;
    std::vector<std::string> _manifest;
};

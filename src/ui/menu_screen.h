// The first screen and the hub every other screen returns to: continue the saved
// game (only when a readable, unfinished one is present), play the computer, two
// players, statistics, settings, about. Back on it quits the app.
#pragma once

#include <string>

#include "common/dict.h"
#include "ui/screen.h"

class MenuScreen : public Screen {
public:
    static constexpr float WIDTH = 560.0f;
    static constexpr float EMBLEM_HEIGHT = 170.0f;
    static constexpr float GAP = 24.0f;  // between the name and the buttons side by side
    static constexpr const char* TAGLINE = "A game of kings, by candlelight";

    explicit MenuScreen(Navigator& nav);
    void build() override;
    void resized(Vec2 visible_size) override;
    // The Continue button's text for a saved session record: which game it is
    // ("Continue · Medium · move 23", "Continue · Two Players · move 5").
    static std::string continue_text(const Dict& record);
    // False: the back request on the main menu quits (Main does it).
    bool go_back() override { return false; }

private:
    GridContainer* _grid = nullptr;
    VBoxContainer* _heading = nullptr;  // emblem, title, tagline
    VBoxContainer* _buttons = nullptr;
};

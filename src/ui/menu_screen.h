// The first screen and the hub every other screen returns to: continue the saved
// game (only when a readable, unfinished one is present), play the computer, two
// players, statistics, settings, about. Back on it quits the app.
#pragma once

#include "ui/screen.h"

class MenuScreen : public Screen {
public:
    static constexpr float WIDTH = 560.0f;
    static constexpr float EMBLEM_HEIGHT = 170.0f;
    static constexpr const char* TAGLINE = "A game of kings, by candlelight";

    explicit MenuScreen(Navigator& nav);
    void build() override;
    // False: the back request on the main menu quits (Main does it).
    bool go_back() override { return false; }
};

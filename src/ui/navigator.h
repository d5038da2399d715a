// How a screen moves the app on: another screen, a new or continued game, the
// settings opened from a game. Main implements it; every screen receives it when
// made and reaches the rest of the app through nothing else. Each call replaces
// the current screen (the caller is destroyed unless a dialog asks first), so a
// caller touches none of its own members after it.
#pragma once

#include <string>

#include "ui/screens.h"

class Navigator {
public:
    virtual ~Navigator() = default;

    // Shows the screen `key` in place of the current one; GAME_RESUME continues the
    // saved game. A key with no row in the table warns and changes nothing.
    virtual void show_screen(ScreenKey key) = 0;
    // New games; each first asks before setting a saved game aside.
    virtual void start_ai_game(const std::string& level, int color) = 0;
    virtual void start_local_game() = 0;
    // Restores the saved game and enters it; the "No Saved Game" dialog when it can't.
    virtual void continue_game() = 0;
    // The game menu's Settings: saves the game and opens the settings, whose way back
    // then leads into the game again.
    virtual void show_settings_from_game() = 0;
    // Where the settings' way back leads: MENU, or GAME_RESUME when opened from a game.
    virtual ScreenKey settings_return() const = 0;
};

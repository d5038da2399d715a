// The app's screens: their keys and the one table that registers them. Main shows
// exactly one screen at a time, made from its row here; screens move the app on
// through a Navigator (ui/navigator.h) by key.
//
// Adding a screen (src/ui/README.md): one enum value below, one row in SCREENS()
// (screens.cpp), the screen's own file, and its source in CMakeLists.txt. The
// tests that loop over the table (the way back, framed panels, one screen at a
// time) then cover it.
#pragma once

#include <memory>
#include <span>
#include <string_view>

class BoardView;
class GameSession;
class Navigator;
class Screen;

enum class ScreenKey {
    MENU,
    NEW_GAME,
    GAME,
    STATS,
    SETTINGS,
    ABOUT,
    GAMES,
    REVIEW,
    // Not a screen: showing it continues the saved game (the game screen, or the
    // "No Saved Game" dialog where that can't be done).
    GAME_RESUME,
};

// What a screen may be given when it is made: the way to move on, and for the
// game screen the session and the board it plays on.
struct ScreenContext {
    Navigator& nav;
    GameSession& session;
    BoardView& board;
};

struct ScreenEntry {
    ScreenKey key;
    const char* text;  // the key as the page state and tests read it: "new_game"
    const char* node;  // the screen's node name: "NewGame"
    std::unique_ptr<Screen> (*make)(const ScreenContext& context);
};

// Every screen, the main menu first.
std::span<const ScreenEntry> SCREENS();
// The row of `key`, or null (GAME_RESUME, or a key whose row is missing).
const ScreenEntry* screen_entry(ScreenKey key);
// The row whose text is `text`, or null.
const ScreenEntry* screen_entry(std::string_view text);

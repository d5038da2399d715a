/*
 * Maps each screen's key and text to the function that constructs it. The factories share one
 * signature, so a caller can make a screen from its row without knowing its class, and each passes
 * on just the parts of the context its screen takes. Both lookups scan the same static table, so
 * the rows they answer stay valid while the program runs.
 */
#include "ui/screens.h"

#include "ui/about_screen.h"
#include "ui/game_screen.h"
#include "ui/games_screen.h"
#include "ui/menu_screen.h"
#include "ui/new_game_screen.h"
#include "ui/review_screen.h"
#include "ui/settings_screen.h"
#include "ui/stats_screen.h"

namespace {

// The usual screen: made from the navigator alone.
template <class S>
std::unique_ptr<Screen> make(const ScreenContext& c) {
    // Construction only: the caller owns the result and still has to put it in the tree and call
    // build().
    return std::make_unique<S>(c.nav);
}

std::unique_ptr<Screen> make_game(const ScreenContext& c) {
    return std::make_unique<GameScreen>(c.nav, c.session, c.board);
}

std::unique_ptr<Screen> make_review(const ScreenContext& c) {
    return std::make_unique<ReviewScreen>(c.nav, c.board);
}

const ScreenEntry TABLE[] = {
    {ScreenKey::MENU, "menu", "Menu", &make<MenuScreen>},
    {ScreenKey::NEW_GAME, "new_game", "NewGame", &make<NewGameScreen>},
    {ScreenKey::GAME, "game", "Game", &make_game},
    {ScreenKey::STATS, "stats", "Stats", &make<StatsScreen>},
    {ScreenKey::SETTINGS, "settings", "Settings", &make<SettingsScreen>},
    {ScreenKey::ABOUT, "about", "About", &make<AboutScreen>},
    {ScreenKey::GAMES, "games", "Games", &make<GamesScreen>},
    {ScreenKey::REVIEW, "review", "Review", &make_review},
};

}  // namespace

std::span<const ScreenEntry> SCREENS() {
    return TABLE;
}

const ScreenEntry* screen_entry(ScreenKey key) {
    for (const ScreenEntry& e : TABLE)
        if (e.key == key) return &e;
    return nullptr;
}

const ScreenEntry* screen_entry(std::string_view text) {
    // Compares the characters, not the pointers, so text from outside the table matches too; case
    // counts.
    for (const ScreenEntry& e : TABLE)
        if (text == e.text) return &e;
    return nullptr;
}

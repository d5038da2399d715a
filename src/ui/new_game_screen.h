// Sets up a game against the computer: the level and the human's side, both
// remembered in the settings ("last_difficulty", "last_color"). "Random" is kept
// as chosen and the side is drawn anew at every Begin.
#pragma once

#include <string>

#include "common/rng.h"
#include "ui/screen.h"

class Label;

class NewGameScreen : public Screen {
public:
    static constexpr float WIDTH = 640.0f;

    explicit NewGameScreen(Navigator& nav);
    void build() override;

    // ---- The choice being made ----
    const std::string& level() const { return _level; }
    const std::string& color() const { return _color; }

private:
    void _select_level(const std::string& key);
    // Begin: stores the choice, draws the side when it is "random", starts the game.
    void _start();

    std::string _level;
    std::string _color;
    Label* _desc = nullptr;
    Rng _rng;
};

// Sets up a game against the computer: the level and the human's side, both remembered in the settings.
#pragma once

#include "ui/screen.h"

class NewGameScreen : public Screen {
public:
    explicit NewGameScreen(Main& main);
};

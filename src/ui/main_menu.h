// The first screen and the hub every other screen returns to: continue the saved game, play the computer, two
// players, statistics, settings, about.
#pragma once

#include "ui/screen.h"

class MainMenu : public Screen {
public:
    explicit MainMenu(Main& main);
};

// The game being played: the board with the player strips, the move list and the game's actions.
#pragma once

#include "ui/screen.h"

class GameScreen : public Screen {
public:
    explicit GameScreen(Main& main);
};

#include "ui/game_screen.h"

GameScreen::GameScreen(Main& main) : Screen(main) {}

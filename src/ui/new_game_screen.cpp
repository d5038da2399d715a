#include "ui/new_game_screen.h"

NewGameScreen::NewGameScreen(Main& main) : Screen(main) {}

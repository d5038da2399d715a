/*
 * Hands the given Main to Screen and adds nothing more.
 */
#include "ui/main_menu.h"

MainMenu::MainMenu(Main& main) : Screen(main) {}

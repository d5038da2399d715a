/*
 * Keeps a turn open from begin_turn until cancel or the first legal move submitted.
 */
#include "game/human_controller.h"

#include "core/game.h"

void HumanController::begin_turn(ChessGame& game) {
    _game = &game;
    _active = true;
}

void HumanController::cancel() {
    _active = false;
}

std::string HumanController::display_name() const {
    return name.empty() ? PlayerController::display_name() : name;
}

bool HumanController::submit(int32_t m) {
    if (!_active || _game == nullptr) return false;
    if (_game->side_to_move() != color) return false;
    if (!_game->pos.is_legal(m)) return false;
    // Cleared before the emit, so a listener that calls begin_turn again keeps its new turn open.
    _active = false;
    move_ready.emit(m);
    return true;
}

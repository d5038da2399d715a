#include "game/computer_controller.h"

#include "ai/difficulty.h"
#include "core/game.h"

ComputerController::ComputerController(int color, const std::string& level, int64_t seed)
    : PlayerController(color), ai(level, seed) {}

void ComputerController::begin_turn(ChessGame& game) {
    _game = &game;
    _elapsed = 0.0;
    ai.begin(game);
    thinking_changed.emit(true);
}

void ComputerController::process(double delta) {
    if (_game == nullptr) return;
    _elapsed += delta;
    if (ai.thinking) ai.step(slice_usec);
    if (!ai.thinking && _elapsed * 1000.0 >= static_cast<double>(min_think_ms)) {
        const int32_t move = ai.chosen_move;
        _game = nullptr;
        thinking_changed.emit(false);
        if (move != 0) move_ready.emit(move);
    }
}

void ComputerController::cancel() {
    ai.cancel();
    if (_game != nullptr) {
        _game = nullptr;
        thinking_changed.emit(false);
    }
}

std::string ComputerController::display_name() const {
    return "Computer (" + Difficulty::label(ai.level) + ")";
}

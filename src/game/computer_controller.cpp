/*
 * Runs a computer turn as a small state machine driven by frames. begin_turn() starts the search
 * and sets its cap; process() feeds it slices, then holds the answer until the reply time has run.
 * A non-null _game marks an open turn.
 */
#include "game/computer_controller.h"

#include <algorithm>

#include "ai/difficulty.h"
#include "core/game.h"

ComputerController::ComputerController(int color, const std::string& level, int64_t seed)
    : PlayerController(color), ai(level, seed) {
    ai.cpu_time = true;
}

int64_t ComputerController::slice_for(double delta) {
    if (!(delta > 0.0)) return SLICE_USEC;
    const double usec = std::min(delta, MAX_FRAME_SECONDS) * 1e6 * SLICE_SHARE;
    // A 0.1 s frame gives 50000; a 0.25 s one gives 125000, cut to 100000.
    return std::clamp(static_cast<int64_t>(usec), SLICE_USEC, MAX_SLICE_USEC);
}

void ComputerController::begin_turn(ChessGame& game) {
    _game = &game;
    _elapsed = 0.0;
    ai.begin(game);
    _cap_ms = cap_ms(ai.budget_ms(), cap_budgets);
    thinking_changed.emit(true);
}

void ComputerController::process(double delta) {
    if (_game == nullptr) return;
    if (!(delta > 0.0)) delta = 0.0;
    delta = std::min(delta, MAX_FRAME_SECONDS);
    _elapsed += delta;
    if (ai.thinking) {
        ai.step(slice_for(delta));
        if (ai.thinking && _elapsed * 1000.0 >= static_cast<double>(_cap_ms)) ai.finish_now();
    }
    if (ai.thinking) return;
    const int64_t wait = std::max<int64_t>(min_think_ms, moves_at_once ? 0 : ai.reply_ms);
    if (_elapsed * 1000.0 < static_cast<double>(wait)) return;
    const int32_t move = ai.chosen_move;
    // Cleared before the signals: a refused move makes GameSession call begin_turn() again inside
    // the emit, and clearing _game afterwards would wipe that new turn.
    _game = nullptr;
    thinking_changed.emit(false);
    if (move != 0) move_ready.emit(move);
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

// The computer as a player: runs ChessAI in 8 ms slices, one per frame, so the
// screen stays responsive on one thread, and never announces its move sooner than
// 350 ms of counted frame time after its turn began.
#pragma once

#include <memory>

#include "ai/ai_player.h"
#include "game/player_controller.h"

class ComputerController : public PlayerController {
public:
    static constexpr int64_t SLICE_USEC = 8000;
    static constexpr int64_t MIN_THINK_MS = 350;

    explicit ComputerController(int color = Chess::BLACK, const std::string& level = "medium",
                                int64_t seed = -1);

    ChessAI ai;
    int64_t slice_usec = SLICE_USEC;
    int64_t min_think_ms = MIN_THINK_MS;
    // True when a turn begins, false when it ends (move announced or cancelled).
    Signal<bool> thinking_changed;

    std::string kind() const override { return "computer"; }
    void begin_turn(ChessGame& game) override;
    void process(double delta) override;
    void cancel() override;
    std::string display_name() const override;

    bool in_turn() const { return _game != nullptr; }

private:
    ChessGame* _game = nullptr;
    double _elapsed = 0.0;
};

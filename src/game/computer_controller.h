// The computer as a player: runs ChessAI in slices, one per frame, so the screen stays
// responsive on one thread. A slice is a share of the frame's time (longer on a slow
// frame), and the AI counts its budget in search time, so it searches about as much
// at any frame rate. Its reply comes once it has decided and the reply time it drew
// has run (no sooner than 350 ms), in time the game ran: frames while the game is
// paused are not given to it. A wall-clock cap on that running time ends a search
// that a very slow device could not finish.
#pragma once

#include <memory>

#include "ai/ai_player.h"
#include "game/player_controller.h"

class ComputerController : public PlayerController {
public:
    // Slices: this share of the last frame's time, within these bounds.
    static constexpr int64_t SLICE_USEC = 8000;
    static constexpr int64_t MAX_SLICE_USEC = 100000;
    static constexpr double SLICE_SHARE = 0.5;
    static constexpr int64_t MIN_THINK_MS = 350;
    // A longer frame (a stall, the first frame after a pause) counts as this long.
    static constexpr double MAX_FRAME_SECONDS = 0.25;
    // The running time after which the search ends with what it has found: this many
    // budgets and a second.
    static constexpr double CAP_BUDGETS = 3.0;
    static constexpr int64_t cap_ms(int64_t budget_ms, double budgets = CAP_BUDGETS) {
        return static_cast<int64_t>(budgets * static_cast<double>(budget_ms)) + 1000;
    }
    // The slice for a frame of `delta` seconds.
    static int64_t slice_for(double delta);

    explicit ComputerController(int color = Chess::BLACK, const std::string& level = "medium",
                                int64_t seed = -1);

    ChessAI ai;
    int64_t min_think_ms = MIN_THINK_MS;
    double cap_budgets = CAP_BUDGETS;
    // The "Computer moves at once" setting: no reply time beyond the minimum.
    bool moves_at_once = false;
    // True when a turn begins, false when it ends (move announced or cancelled).
    Signal<bool> thinking_changed;

    std::string kind() const override { return "computer"; }
    void begin_turn(ChessGame& game) override;
    void process(double delta) override;
    void cancel() override;
    std::string display_name() const override;

    bool in_turn() const { return _game != nullptr; }
    // Running time of this turn so far, in seconds.
    double elapsed() const { return _elapsed; }

private:
    ChessGame* _game = nullptr;
    double _elapsed = 0.0;
    int64_t _cap_ms = 0;
};

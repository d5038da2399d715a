// A person at this device: waits for a move from the user interface and accepts
// at most one legal move per turn.
#pragma once

#include "game/player_controller.h"

class HumanController : public PlayerController {
public:
    explicit HumanController(int color = Chess::WHITE, std::string name = "")
        : PlayerController(color), name(std::move(name)) {}

    std::string name;

    std::string kind() const override { return "human"; }
    bool is_local_human() const override { return true; }
    void begin_turn(ChessGame& game) override;
    void cancel() override;
    std::string display_name() const override;

    // The interface's move for this turn. False, with nothing announced, unless a
    // turn is under way for this colour and `m` is legal; true once announced.
    bool submit(int32_t m);

    bool active() const { return _active; }

private:
    ChessGame* _game = nullptr;
    bool _active = false;
};

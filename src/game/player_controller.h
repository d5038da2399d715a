// One player of a game: told when its turn begins, advanced every frame while it
// is its turn, cancellable, and announcing the move it has chosen. A controller
// never changes the game itself; the session plays what it announces.
#pragma once

#include <cstdint>
#include <string>

#include "common/signal.h"
#include "core/chess.h"

class ChessGame;

class PlayerController {
public:
    explicit PlayerController(int color = Chess::WHITE) : color(color) {}
    virtual ~PlayerController() = default;

    int color;
    // Announces the move integer chosen for this controller's colour.
    Signal<int32_t> move_ready;

    virtual std::string kind() const { return "base"; }
    virtual bool is_local_human() const { return false; }
    // Called when this colour's turn begins; `game` outlives the turn.
    virtual void begin_turn(ChessGame& game) { (void)game; }
    // The per-frame step of the turn; `delta` is the frame's time in seconds.
    virtual void process(double delta) { (void)delta; }
    // Abandons the turn; may be called at any time, more than once.
    virtual void cancel() {}
    virtual std::string display_name() const { return color == Chess::WHITE ? "White" : "Black"; }
};

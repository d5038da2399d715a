// The one game in play: starts games against the computer or for two people on
// this device, gives the turn to the side to move, plays what the controllers
// announce, counts the playing time, and handles undo, resignation and draws.
// Everything is announced through events, synchronously, inside the session's call.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/dict.h"
#include "common/signal.h"
#include "core/game.h"
#include "game/player_controller.h"

class GameSession {
public:
    static constexpr const char* MODE_AI = "ai";
    static constexpr const char* MODE_LOCAL = "local";

    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // ---- State (read by the screens; `paused` is written by them) ----
    ChessGame game;
    std::string mode = MODE_AI;
    std::string difficulty = "medium";
    int human_color = Chess::WHITE;
    std::array<std::unique_ptr<PlayerController>, 2> controllers;
    std::string game_id;
    int64_t started_at = 0;
    double play_seconds = 0.0;
    bool undo_used = false;
    bool paused = false;
    // The "Computer moves at once" setting: the computer's reply comes as soon as it
    // has decided, without the reply time of its level. Set it with the setter so a
    // computer already playing follows.
    bool computer_moves_at_once = false;
    void set_computer_moves_at_once(bool on);
    // The player turned the board away from its usual side; kept for the game (a
    // new game, or another one continued, starts unturned).
    bool board_turned = false;

    // ---- Events ----
    Signal<int32_t, const std::string&, int> move_played;  // move, SAN, captured piece code
    Signal<int> undone;                                    // plies taken back
    Signal<int> turn_started;                              // colour to move
    Signal<bool> thinking_changed;                         // the computer started or stopped
    Signal<const Dict&> game_ended;                        // the summary, once per game

    // ---- Starting games ----
    void start_ai_game(const std::string& level, int color, int64_t seed = -1);
    void start_local_game();
    // Continues a game from a session record; false, with nothing changed, when
    // the record's game does not rebuild, is over, or its mode is unknown.
    bool restore(const Dict& record);
    // Cancels and drops both controllers; the record stays readable.
    void stop();

    // ---- Turns ----
    PlayerController* current_controller() const;
    bool is_human_turn() const;
    bool is_computer_thinking() const;
    // True only when a person is to move and the move is legal; it is played
    // before the call returns.
    bool submit_human_move(int32_t m);
    // The per-frame step: runs the clock and the side to move.
    void process(double delta);

    // ---- Taking back and ending ----
    bool can_undo() const;
    int undo();
    void resign();
    bool agree_draw();
    bool claim_draw();

    // ---- Records ----
    Dict summary() const;
    Dict to_dict() const;
    static std::string new_id();

private:
    void _tear_down();
    void _begin_game();
    void _make_controllers(int64_t seed);
    void _start_turn();
    void _on_move_ready(int color, int32_t m);
    void _announce_end();
    void _cancel_current();
    bool _computer_should_claim() const;

    bool _end_announced = false;
    Connections _controller_links;
};

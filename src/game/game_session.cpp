/*
 * Runs one game between two controllers, one per colour, from start or restore to the announced
 * end. Turns go round in a loop: _start_turn() hands the game to the side to move, process()
 * drives that controller frame by frame, and its move_ready signal comes back to _on_move_ready(),
 * which plays the move and starts the next turn. Commands that change the game from outside, such
 * as undo or resigning, first cancel the running turn. The ChessGame holds the moves and the
 * result; a finished game leaves as a summary, an unfinished one as a record that restore() reads.
 */
#include "game/game_session.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ai/search.h"
#include "common/clock.h"
#include "common/log.h"
#include "common/rng.h"
#include "core/notation.h"
#include "game/computer_controller.h"
#include "game/human_controller.h"

namespace {

bool is_level_key(const std::string& s) {
    return s == "easy" || s == "medium" || s == "hard";
}

std::string text_or(const Dict& d, const char* key, const std::string& fallback) {
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Reals below 2^63 in magnitude convert to int64_t without overflow.
constexpr double INT64_LIMIT = 9223372036854775808.0;

// An integer field: integers as stored, reals truncated; `fallback` when the key is
// missing, holds no number, or a number outside the 64-bit range.
int64_t integer_or(const Dict& d, const char* key, int64_t fallback) {
    auto it = d.find(key);
    if (it == d.end()) return fallback;
    // Tested before the signed case, so that a stored value above INT64_MAX gives the fallback
    // instead of wrapping to a negative number.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        return v <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(v) : fallback;
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (v > -INT64_LIMIT && v < INT64_LIMIT) return static_cast<int64_t>(v);
    }
    return fallback;
}

// Seconds rounded to the nearest whole one, halves upward, saturating at the
// 64-bit range (a restored clock may hold any real).
int64_t whole_seconds(double seconds) {
    const double r = std::floor(seconds + 0.5);
    if (r >= INT64_LIMIT) return INT64_MAX;
    if (r <= -INT64_LIMIT) return INT64_MIN;
    // NaN fails both comparisons above and ends here as 0. Otherwise 2.5 gives 3 and -2.5 gives
    // -2.
    return std::isnan(r) ? 0 : static_cast<int64_t>(r);
}

}  // namespace

GameSession::GameSession() = default;

GameSession::~GameSession() {
    _tear_down();
}

// ---- Starting games ----

void GameSession::start_ai_game(const std::string& level, int color, int64_t seed) {
    _tear_down();
    mode = MODE_AI;
    difficulty = level;
    human_color = color & 1;
    _begin_game();
    _make_controllers(seed);
    _start_turn();
}

void GameSession::start_local_game() {
    _tear_down();
    mode = MODE_LOCAL;
    difficulty = "";
    human_color = Chess::WHITE;
    _begin_game();
    _make_controllers(-1);
    _start_turn();
}

void GameSession::_begin_game() {
    game.reset(Chess::START_FEN);
    game_id = new_id();
    started_at = Clock::unix_time();
    play_seconds = 0.0;
    undo_used = false;
    paused = false;
    _end_announced = false;
}

bool GameSession::restore(const Dict& record) {
    if (!record.is_object()) return false;
    // 1-2. Validate everything before touching the session.
    Dict game_map = Dict::object();
    if (auto it = record.find("game"); it != record.end()) game_map = *it;
    auto rebuilt = ChessGame::from_dict(game_map);
    // A finished game is refused too. Up to and including the mode check below nothing of the
    // session has changed, so on false the running game goes on.
    if (!rebuilt || rebuilt->is_over()) return false;
    const std::string new_mode = text_or(record, "mode", "");
    if (new_mode != MODE_AI && new_mode != MODE_LOCAL) return false;

    // 3. Take the record over.
    _tear_down();
    mode = new_mode;
    difficulty = text_or(record, "difficulty", "medium");
    if (mode == MODE_AI && !is_level_key(difficulty)) difficulty = "medium";
    // The mask keeps the colour a valid index into controllers whatever number was stored: 2
    // becomes 0 and -1 becomes 1.
    human_color = static_cast<int>(integer_or(record, "human_color", Chess::WHITE) & 1);

    // 4. The game and its bookkeeping.
    game = std::move(*rebuilt);
    game_id = text_or(record, "game_id", "");
    if (auto it = record.find("game_id"); it == record.end() || !it->is_string()) game_id = new_id();
    started_at = integer_or(record, "started_at", Clock::unix_time());
    play_seconds = 0.0;
    if (auto it = record.find("play_seconds"); it != record.end() && it->is_number())
        play_seconds = it->get<double>();
    undo_used = false;
    if (auto it = record.find("undo_used"); it != record.end() && it->is_boolean())
        undo_used = it->get<bool>();
    paused = false;
    _end_announced = false;

    // 5. Play on.
    _make_controllers(-1);
    _start_turn();
    return true;
}

void GameSession::stop() {
    _tear_down();
}

void GameSession::_tear_down() {
    // The order matters: cancel() may still emit thinking_changed(false), which listeners receive
    // as long as the links stand, and the links go while the controllers whose signals they join
    // are still alive.
    for (auto& c : controllers)
        if (c) c->cancel();
    _controller_links.clear();
    for (auto& c : controllers) c.reset();
}

void GameSession::_make_controllers(int64_t seed) {
    for (int color = Chess::WHITE; color <= Chess::BLACK; ++color) {
        std::unique_ptr<PlayerController> c;
        if (mode == MODE_AI && color != human_color) {
            auto computer = std::make_unique<ComputerController>(color, difficulty, seed);
            _controller_links +=
                computer->thinking_changed.connect([this](bool t) { thinking_changed.emit(t); });
            c = std::move(computer);
        } else {
            std::string name = mode == MODE_AI ? "You" : (color == Chess::WHITE ? "White" : "Black");
            c = std::make_unique<HumanController>(color, name);
        }
        _controller_links += c->move_ready.connect([this, color](int32_t m) { _on_move_ready(color, m); });
        controllers[color] = std::move(c);
    }
}

// ---- Turns ----

void GameSession::_start_turn() {
    // 1. A finished game only needs its end announced.
    if (game.is_over()) {
        _announce_end();
        return;
    }
    PlayerController* current = current_controller();
    if (current == nullptr) return;
    // 2. The computer claims a draw it does not expect to win.
    if (current->kind() == "computer" && game.can_claim_draw() && _computer_should_claim()) {
        game.claim_draw();
        _announce_end();
        return;
    }
    // 3-4. Hand over the turn.
    const int side = game.side_to_move();
    // begin_turn() runs first, so listeners of turn_started find the turn already open; a
    // computer's thinking_changed(true) therefore comes before it.
    current->begin_turn(game);
    turn_started.emit(side);
}

bool GameSession::_computer_should_claim() const {
    // The built-in evaluation (full positional weight, pawn structure, no noise)
    // from the side to move, which is the computer's side.
    ChessSearch judge;
    return judge.evaluate(game.pos) <= 0;
}

void GameSession::_on_move_ready(int color, int32_t m) {
    // 1. Late or foreign moves are ignored.
    if (color != game.side_to_move() || game.is_over()) return;
    // 2-3. Play it on the record.
    const std::string san = game.pos.is_legal(m) ? ChessNotation::to_san(game.pos, m) : std::string();
    if (!game.play(m)) {
        warn("SESSION", "rejected illegal move " + Chess::move_to_uci(m));
        // The side to move has not changed, so the same controller gets its turn again, a computer
        // with a new search. Without this a computer game would stand still, as that controller
        // closed its turn before announcing the move.
        _start_turn();
        return;
    }
    // 4-5. Tell everyone, then give the next turn (or announce the end).
    move_played.emit(m, san, game.captured.empty() ? 0 : game.captured.back());
    _start_turn();
}

PlayerController* GameSession::current_controller() const {
    if (!controllers[0] || !controllers[1]) return nullptr;
    return controllers[game.side_to_move()].get();
}

bool GameSession::is_human_turn() const {
    PlayerController* c = current_controller();
    return c != nullptr && c->is_local_human() && !game.is_over();
}

bool GameSession::is_computer_thinking() const {
    PlayerController* c = current_controller();
    if (c == nullptr || c->kind() != "computer") return false;
    // False as soon as the search has decided, even while the controller still holds the move back
    // for its reply time.
    return static_cast<ComputerController*>(c)->ai.thinking;
}

bool GameSession::submit_human_move(int32_t m) {
    PlayerController* c = current_controller();
    if (c == nullptr || c->kind() != "human" || game.is_over()) return false;
    return static_cast<HumanController*>(c)->submit(m);
}

void GameSession::process(double delta) {
    if (paused || game.is_over() || !controllers[0] || !controllers[1]) return;
    // Added before the controller runs: its move may end the game, and the summary sent from
    // within that call reads play_seconds. Both sides' time counts, pauses do not.
    play_seconds += delta;
    current_controller()->process(delta);
}

// ---- Taking back and ending ----

bool GameSession::can_undo() const {
    if (game.is_over() || game.moves.empty()) return false;
    if (mode == MODE_LOCAL) return true;
    // As Black the human needs two plies, because the first one is the computer's opening move and
    // taking it back alone would return no move of the human's.
    const size_t needed = human_color == Chess::WHITE ? 1 : 2;
    return game.moves.size() >= needed;
}

int GameSession::undo() {
    if (!can_undo()) return 0;
    // Must come before any take-back: the controller to cancel is found through the side to move,
    // which game.undo() changes.
    _cancel_current();
    int plies = 0;
    if (mode == MODE_AI) {
        game.undo();
        ++plies;
        // Goes back to the human's own turn. After e4 e5 with a White human, e5 and then e4 go, 2
        // plies; while the computer still thinks about its answer to e4, the first undo suffices,
        // 1 ply.
        while (game.side_to_move() != human_color && !game.moves.empty()) {
            game.undo();
            ++plies;
        }
    } else {
        game.undo();
        plies = 1;
    }
    undo_used = true;
    undone.emit(plies);
    _start_turn();
    return plies;
}

void GameSession::resign() {
    if (game.is_over()) return;
    // Against the computer the human resigns even when the computer is to move; in a local game it
    // is the side to move.
    const int color = mode == MODE_AI ? human_color : game.side_to_move();
    _cancel_current();
    game.resign(color);
    _announce_end();
}

bool GameSession::agree_draw() {
    if (mode != MODE_LOCAL || game.is_over()) return false;
    _cancel_current();
    game.agree_draw();
    _announce_end();
    return true;
}

bool GameSession::claim_draw() {
    if (!game.can_claim_draw()) return false;
    _cancel_current();
    game.claim_draw();
    _announce_end();
    return true;
}

void GameSession::_cancel_current() {
    if (PlayerController* c = current_controller()) c->cancel();
}

void GameSession::_announce_end() {
    if (_end_announced) return;
    // Set before the signal: a listener may start a new game at once, and setting it afterwards
    // would silence that game's end.
    _end_announced = true;
    game_ended.emit(summary());
}

// ---- Records ----

Dict GameSession::summary() const {
    std::string outcome = "draw";
    // A negative winner leaves the draw. Winner 1 with human_color 0 reads "loss" against the
    // computer and "black" in a local game.
    if (game.winner >= 0) {
        if (mode == MODE_AI)
            outcome = game.winner == human_color ? "win" : "loss";
        else
            outcome = game.winner == Chess::WHITE ? "white" : "black";
    }
    Dict d = Dict::object();
    d["id"] = game_id;
    d["category"] = mode == MODE_AI ? difficulty : std::string("local");
    d["mode"] = mode;
    d["outcome"] = outcome;
    d["result"] = game.result;
    d["reason"] = game.reason;
    d["color"] = human_color == Chess::WHITE ? "white" : "black";
    d["moves"] = game.full_move_count();
    d["plies"] = static_cast<int64_t>(game.moves.size());
    d["seconds"] = whole_seconds(play_seconds);
    d["assisted"] = undo_used;
    d["started_at"] = started_at;
    d["ended_at"] = Clock::unix_time();
    return d;
}

// The counterpart of restore(): play_seconds keeps its fraction here, and the pause is not stored,
// so a restored game runs at once.
Dict GameSession::to_dict() const {
    Dict d = Dict::object();
    d["game"] = game.to_dict();
    d["mode"] = mode;
    d["difficulty"] = difficulty;
    d["human_color"] = human_color;
    d["game_id"] = game_id;
    d["started_at"] = started_at;
    d["play_seconds"] = play_seconds;
    d["undo_used"] = undo_used;
    return d;
}

std::string GameSession::new_id() {
    Rng rng;  // seeded unpredictably for every identifier
    const uint32_t a = rng.next_u32();
    const uint32_t b = rng.next_u32();
    char buf[48];
    // The time in hex, a dash and 16 zero-padded digits: time 255 with a = 1 and b = 2 gives
    // ff-0000000100000002. At most 33 characters, which the buffer holds.
    std::snprintf(buf, sizeof buf, "%llx-%08x%08x", static_cast<unsigned long long>(Clock::unix_time()), a,
                  b);
    return buf;
}

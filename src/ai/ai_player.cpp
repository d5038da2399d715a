#include "ai/ai_player.h"

#include <vector>

#include "ai/difficulty.h"

ChessAI::ChessAI(const std::string& level_id, int64_t seed) {
    set_level(level_id);
    if (seed >= 0) rng.seed_with(static_cast<uint64_t>(seed));
}

void ChessAI::set_level(const std::string& level_id) {
    level = level_id;
    set_config(Difficulty::get_level(level_id));
}

void ChessAI::set_config(const Dict& cfg) {
    config = cfg.is_object() ? cfg : Dict::object();
    search.configure(config);
}

void ChessAI::new_game() {
    search.clear_tables();
}

void ChessAI::begin(const ChessGame& game) {
    // 1-2. A new turn; the noise seed is drawn first, on every turn.
    chosen_move = 0;
    thinking = true;
    search.noise_seed = static_cast<int64_t>(rng.next_u32());
    // 3. Nothing to play.
    // (On a copy: listing moves makes and unmakes them, and the game is not ours.)
    std::vector<int32_t> legal;
    if (!game.is_over()) legal = game.pos.copy().legal_moves();
    if (legal.empty()) {
        thinking = false;
        search.cancel();
        return;
    }
    // 4. The blunder: a random legal move, no search.
    double chance = 0.0;
    const auto it = config.find("blunder_chance");
    if (it != config.end() && it->is_number()) chance = it->get<double>();
    if (rng.next_real() < chance) {
        const auto index = rng.range(0, static_cast<int64_t>(legal.size()) - 1);
        chosen_move = legal[static_cast<size_t>(index)];
        search.cancel();
        search.depth_reached = 0;
        return;
    }
    // 5. The search, with the game's keys before the current position.
    std::vector<int64_t> keys(game.rep_keys.begin(), game.rep_keys.end());
    if (!keys.empty()) keys.pop_back();
    search.start(game.pos, keys);
}

bool ChessAI::step(int64_t slice_usec) {
    if (!thinking) return true;
    if (chosen_move != 0 || search.step(slice_usec)) {
        if (chosen_move == 0) chosen_move = search.best_move;
        thinking = false;
        return true;
    }
    return false;
}

void ChessAI::cancel() {
    search.cancel();
    thinking = false;
    chosen_move = 0;
}

int32_t ChessAI::choose(const ChessGame& game) {
    begin(game);
    while (!step(1000000)) {
    }
    return chosen_move;
}

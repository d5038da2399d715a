// Arbitrary text into PgnReader. Every game it accepts exports as PGN that reads
// again to the same moves from the same position.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/pgn_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PgnReader::Result r = PgnReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (r.games.size() + r.errors.size() < static_cast<size_t>(r.games_seen)) __builtin_trap();
    for (const PgnRecord& rec : r.games) {
        const PgnReader::Result again = PgnReader::read(rec.game.to_pgn(rec.headers()));
        if (again.games.size() != 1 || again.games[0].game.moves != rec.game.moves ||
            again.games[0].game.start_fen != rec.game.start_fen)
            __builtin_trap();
    }
    return 0;
}

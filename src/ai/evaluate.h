// The pawn-structure part of the static evaluation: its tables, the terms of one
// pawn structure, and the cache that keeps those terms by pawn hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/zeroed_buffer.h"
#include "core/position.h"

// The evaluation's weights are compile-time constants in the game. The tuner
// (tools/texel) compiles the evaluation once more with EVAL_PARAM and
// EVAL_MEMBER_PARAM defined empty and "static inline", so that it can set them.
#ifndef EVAL_PARAM
#define EVAL_PARAM constexpr
#define EVAL_MEMBER_PARAM static constexpr
#endif

class PawnStructure {
public:
    // ---- Tables (centipawns) ----
    // Passed-pawn bonus by the pawn's rank counted from its own side (0 .. 7).
    EVAL_MEMBER_PARAM std::array<int, 8> PASSED_MG = {0, 5, 10, 15, 25, 40, 60, 0};
    EVAL_MEMBER_PARAM std::array<int, 8> PASSED_EG = {0, 10, 20, 35, 60, 100, 150, 0};
    // Per extra pawn on a file.
    EVAL_MEMBER_PARAM int DOUBLED_MG = 10, DOUBLED_EG = 20;
    // Per pawn with no friendly pawn on a neighbouring file.
    EVAL_MEMBER_PARAM int ISOLATED_MG = 12, ISOLATED_EG = 15;

    // Doubled, isolated and passed pawns of `p`: (middle game, end game), White
    // minus Black.
    static std::pair<int, int> terms(const ChessPosition& p);
};

// Open addressing on the pawn hash. A slot is live when its stamp equals the
// current generation, so emptying the cache is one increment.
class PawnCache {
public:
    // The cache is emptied whole when a miss finds it holding more than this.
    static constexpr int LIMIT = 20000;
    // Number of slots: a power of two, well above the limit.
    static constexpr size_t SLOTS = size_t{1} << 16;

    // The terms of `p`'s pawn structure, computed and kept on a miss.
    std::pair<int, int> lookup(const ChessPosition& p);
    // Asks the memory for the slot that a lookup of a position with this pawn hash
    // reads first, so that the lookup, coming later, finds it near.
    void prefetch(int64_t pawn_hash) const {
        if (!_slots.empty()) __builtin_prefetch(&_slots[_home(pawn_hash)]);
    }
    void clear();
    size_t size() const { return _count; }

private:
    struct Slot {
        int64_t key;
        int32_t mg, eg;
        uint32_t stamp;
    };
    static size_t _home(int64_t pawn_hash) {
        return static_cast<size_t>(static_cast<uint64_t>(pawn_hash) * 0x9e3779b97f4a7c15ULL >> 40) &
               (SLOTS - 1);
    }

    ZeroedBuffer<Slot> _slots;  // allocated at the first lookup
    uint32_t _gen = 1;
    size_t _count = 0;
};

// The piece-activity terms (mobility, king safety, rooks' files, passed pawns' race;
// middle game, end game, White minus Black) of positions by their key, in a
// direct-mapped table: a position met again in the search, from another move
// order, a re-search or the next iteration, is not weighed again.
class ActivityCache {
public:
    // 256 KiB. Most positions weighed are new (about one lookup in four hits, and a
    // table 16 times larger barely raises that), so the table is kept small enough
    // to stay near the processor and to cost little to make for each search.
    static constexpr size_t SLOTS = size_t{1} << 14;

    // The terms of `p`, computed and kept on a miss.
    std::pair<int, int> lookup(const ChessPosition& p);
    // Asks the memory for the slot of a position with this key (see PawnCache).
    void prefetch(int64_t key) const {
        if (!_slots.empty()) __builtin_prefetch(&_slots[_index(key)]);
    }
    void clear() { _slots.clear(); }

private:
    static size_t _index(int64_t key) {
        return static_cast<size_t>(static_cast<uint64_t>(key) >> 7) & (SLOTS - 1);
    }
    // Key 0 marks an empty slot (a position with that key is weighed every time).
    struct Slot {
        int64_t key;
        int32_t mg, eg;
    };
    ZeroedBuffer<Slot> _slots;  // allocated at the first lookup
};

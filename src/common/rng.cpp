/*
 * Expands one 64-bit seed into four state words, then advances that state once per draw.
 * Everything the generator hands out derives from next_u64(), so equal seeds and equal call
 * sequences give equal results. An instance has no locking of its own.
 */
#include "common/rng.h"

#include <chrono>
#include <random>

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Rng::Rng() {
    seed_unpredictably();
}

void Rng::seed_with(uint64_t seed) {
    uint64_t x = seed;
    // Each call advances x, so the four words come from different inputs. The mixing is
    // one-to-one, so at most one word can be zero; an all-zero state would yield zeros forever.
    for (auto& s : _s) s = splitmix64(x);
}

void Rng::seed_unpredictably() {
    static uint64_t counter = 0;
    uint64_t entropy =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    entropy ^= reinterpret_cast<uintptr_t>(this) * 0x9e3779b97f4a7c15ULL;
    // The counter separates generators seeded at the same address within one clock tick.
    entropy ^= ++counter * 0xd1b54a32d192ed03ULL;
    std::random_device rd;
    entropy ^= (static_cast<uint64_t>(rd()) << 32) ^ rd();
    seed_with(entropy);
}

uint64_t Rng::next_u64() {
    const uint64_t result = rotl(_s[1] * 5, 7) * 9;
    const uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = rotl(_s[3], 45);
    return result;
}

int64_t Rng::range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    // Subtracting as unsigned avoids signed overflow: -2 .. 3 gives 6, and the full 64-bit range
    // wraps to 0.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    if (span == 0) return static_cast<int64_t>(next_u64());  // the full 64-bit range
    // Rejection sampling keeps the draw unbiased.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    // limit is a multiple of span, so each remainder is equally likely below it. For span 6 the
    // top four values of the 64-bit range are redrawn.
    do v = next_u64();
    while (v >= limit);
    return lo + static_cast<int64_t>(v % span);
}

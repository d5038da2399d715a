// A small seedable uniform random number generator (xoshiro256** seeded through
// splitmix64), the same on every platform so that seeded runs repeat exactly.
#pragma once

#include <cstdint>

class Rng {
public:
    // Seeds unpredictably (clock and address entropy).
    Rng();
    explicit Rng(uint64_t seed) { seed_with(seed); }

    void seed_with(uint64_t seed);
    void seed_unpredictably();

    uint64_t next_u64();
    // A uniform unsigned 32-bit value, 0 .. 2^32 - 1.
    uint32_t next_u32() { return static_cast<uint32_t>(next_u64() >> 32); }
    // A uniform real in [0, 1).
    double next_real() { return static_cast<double>(next_u64() >> 11) * (1.0 / 9007199254740992.0); }
    // A uniform integer in the closed range lo .. hi (lo when hi < lo).
    int64_t range(int64_t lo, int64_t hi);
    // A uniform real in the closed-open range lo .. hi.
    double range_real(double lo, double hi) { return lo + (hi - lo) * next_real(); }

private:
    uint64_t _s[4];
};

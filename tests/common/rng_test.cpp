/*
 * Checks that equal seeds repeat a sequence, that integer ranges include both ends, and that reals
 * stay in [0, 1).
 */
#include "common/rng.h"

#include <gtest/gtest.h>

TEST(Rng, SameSeedSameSequence) {
    Rng a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.next_u32();
        EXPECT_EQ(x, b.next_u32());
        differs |= x != c.next_u32();
    }
    EXPECT_TRUE(differs);
}

TEST(Rng, RangesStayInBounds) {
    Rng r(7);
    bool lo_seen = false, hi_seen = false;
    for (int i = 0; i < 10000; ++i) {
        int64_t v = r.range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        // Seeing both ends catches an off-by-one that the bounds checks alone would miss.
        lo_seen |= v == -3;
        hi_seen |= v == 3;
        double d = r.next_real();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_TRUE(lo_seen && hi_seen);
    EXPECT_EQ(r.range(5, 5), 5);
}

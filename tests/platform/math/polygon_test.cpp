// Ear clipping on convex, concave, collinear and clockwise outlines: the triangles
// keep the outline's turn, add up to its area and cover its inside exactly once.
#include "platform/math/polygon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests triangulation against independent geometry instead of expected index lists. Triangles
// arrive as index triples into the outline's points; their signed areas show the turn and the
// total size. An even-odd test on the outline and a sign test on each triangle then show, over a
// grid of sample points, that the triangles neither overlap nor leave gaps. The remaining tests
// pin the sign convention, the empty result for outlines without area, a bounded result for a
// crossing outline, and the check that tells simple outlines from crossing ones.
float tri_area(const std::vector<Vec2>& p, const std::array<int, 3>& t) {
    Vec2 a = p[size_t(t[0])], b = p[size_t(t[1])], c = p[size_t(t[2])];
    return 0.5f * cross(b - a, c - a);
}

// Even-odd rule: counts the edges crossed by a ray from q towards +x, flipping the answer at each.
// j trails i by one point and starts at the last, which brings in the closing edge. The y
// comparison counts a vertex level with q for only one side, and it skips horizontal edges before
// the division by their zero height.
bool inside_outline(const std::vector<Vec2>& p, Vec2 q) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

// The point is inside when the three cross products do not have mixed signs, so either turn of the
// triangle works. A zero counts as inside, which means a point on an edge shared by two triangles
// would be counted twice.
bool inside_triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 q) {
    float d1 = cross(b - a, q - a), d2 = cross(c - b, q - b), d3 = cross(a - c, q - c);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

struct Case {
    const char* what;
    std::vector<Vec2> points;
};

// The knight's head outline of the piece meshes: 25 points, counter-clockwise.
const std::vector<Vec2> KNIGHT = {
    {-0.19f, 0.2f},   {0.16f, 0.2f},    {0.14f, 0.27f},   {0.1f, 0.34f},    {0.07f, 0.42f},
    {0.09f, 0.47f},   {0.17f, 0.5f},    {0.27f, 0.52f},   {0.33f, 0.55f},   {0.348f, 0.6f},
    {0.333f, 0.645f}, {0.27f, 0.7f},    {0.19f, 0.78f},   {0.12f, 0.86f},   {0.095f, 0.92f},
    {0.08f, 1.0f},    {0.045f, 0.99f},  {0.02f, 0.935f},  {-0.08f, 0.915f}, {-0.15f, 0.845f},
    {-0.2f, 0.75f},   {-0.235f, 0.64f}, {-0.245f, 0.52f}, {-0.235f, 0.4f},  {-0.215f, 0.3f}};

TEST(PolygonTest, TrianglesCoverTheOutlineOnceWithItsWinding) {
    // The L of the table below walked the other way round, so its area is -3 instead of 3.
    std::vector<Vec2> cw_l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    const Case cases[] = {
        {"convex square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"convex hexagon", {{2, 0}, {1, 1.7f}, {-1, 1.7f}, {-2, 0}, {-1, -1.7f}, {1, -1.7f}}},
        {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"clockwise L", cw_l},
        {"concave comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"collinear points on every side", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"collinear run into a reflex corner", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {0, 1}}},
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"knight head", KNIGHT},
    };
    for (const Case& c : cases) {
        const auto& p = c.points;
        float area = Polygon::signed_area(p);
        auto tris = Polygon::triangulate(p);
        ASSERT_FALSE(tris.empty()) << c.what;
        // n points give at most n - 2 triangles. Fewer are allowed: the square with a repeated
        // point has five points but needs only two triangles, and one without area would fail the
        // turn check below.
        EXPECT_LE(tris.size(), p.size() - 2) << c.what;
        float sum = 0;
        for (const auto& t : tris) {
            for (int i : t) ASSERT_TRUE(i >= 0 && i < int(p.size())) << c.what;
            float a = tri_area(p, t);
            // The product is positive when both signs agree, so the same check serves clockwise
            // outlines, where both areas are negative.
            EXPECT_GT(a * area, 0.0f) << c.what << ": a triangle turns against the outline";
            sum += a;
        }
        EXPECT_NEAR(sum, area, std::fabs(area) * 1e-4) << c.what;
        // Every sample inside the outline lies in exactly one triangle, every
        // sample outside in none (samples are off the edges: irrational steps).
        Vec2 lo = p[0], hi = p[0];
        for (Vec2 q : p)
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)}, hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 40; ++j) {
                // The two offsets differ, so samples also miss the diagonal of a square, where x
                // equals y. In the L, whose box is 2 wide, the first sample has x = 2 x 0.5123 /
                // 40, about 0.026.
                Vec2 q{lo.x + (hi.x - lo.x) * (float(i) + 0.5f + 0.0123f) / 40.0f,
                       lo.y + (hi.y - lo.y) * (float(j) + 0.5f + 0.0371f) / 40.0f};
                int covered = 0;
                for (const auto& t : tris)
                    covered += inside_triangle(p[size_t(t[0])], p[size_t(t[1])], p[size_t(t[2])], q);
                // Zero inside the outline means a gap and two means an overlap. The area sum alone
                // could miss these if they cancelled out.
                EXPECT_EQ(covered, inside_outline(p, q) ? 1 : 0) << c.what << " at " << q.x << "," << q.y;
            }
        }
    }
}

TEST(PolygonTest, SignedAreaIsPositiveCounterClockwise) {
    EXPECT_FLOAT_EQ(Polygon::signed_area({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), 2.0f);
    EXPECT_FLOAT_EQ(Polygon::signed_area({{0, 0}, {0, 1}, {2, 1}, {2, 0}}), -2.0f);
    EXPECT_GT(Polygon::signed_area(KNIGHT), 0.0f);
}

TEST(PolygonTest, DegenerateOutlinesGiveNoTriangles) {
    EXPECT_TRUE(Polygon::triangulate({}).empty());
    EXPECT_TRUE(Polygon::triangulate({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(Polygon::triangulate({{0, 0}, {1, 1}, {2, 2}, {3, 3}}).empty());  // all on one line
    EXPECT_TRUE(Polygon::triangulate({{1, 1}, {1, 1}, {1, 1}}).empty());
}

TEST(PolygonTest, SelfCrossingOutlineStillEnds) {
    // A bow tie has no proper triangulation; the call must return, not loop.
    auto tris = Polygon::triangulate({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {-1, 1}});
    // Five points, so the usual bound of n - 2 is 3. Which triangles come back is left open.
    EXPECT_LE(tris.size(), 3u);
}

TEST(PolygonTest, SimpleOutlinesAreToldFromCrossingOnes) {
    struct Case {
        const char* what;
        std::vector<Vec2> outline;
        bool simple;
    };
    // The bow tie's diagonals meet at (1, 1). In the folding outline, the edge from (3, 3) to (1,
    // -1) crosses the first edge at (1.5, 0). The arrow is concave yet simple, so a reflex corner
    // alone must not count as a crossing.
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"concave arrow", {{0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}}, true},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"an edge folding back across the first", {{0, 0}, {3, 0}, {3, 3}, {1, -1}}, false},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Polygon::is_simple(c.outline), c.simple) << c.what;
}

}  // namespace

// Piece shapes: point lists, triangle counts, winding against normals, closed solids
// facing outward, smoothing along profiles, the cache.
#include "view/piece_meshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float area2(const Vertex& a, const Vertex& b, const Vertex& c) {
    return cross(b.position - a.position, c.position - a.position).length();
}

// Signed volume enclosed by a triangle list: positive when the fronts face outward.
double signed_volume(const Surface& s) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < s.vertices.size(); i += 3) {
        Vec3 a = s.vertices[i].position, b = s.vertices[i + 1].position, c = s.vertices[i + 2].position;
        v += dot(a, cross(b, c)) / 6.0;
    }
    return v;
}

int zero_area_count(const Surface& s) {
    int n = 0;
    for (size_t i = 0; i + 2 < s.vertices.size(); i += 3)
        if (area2(s.vertices[i], s.vertices[i + 1], s.vertices[i + 2]) < 1e-9f) ++n;
    return n;
}

}  // namespace

TEST(PieceMeshes, ProfilesHeightsAndOutline) {
    const int sizes[7] = {0, 20, 11, 25, 16, 23, 23};
    for (int t = 1; t <= 6; ++t) {
        auto p = PieceMeshes::profile(t);
        ASSERT_EQ(int(p.size()), sizes[t]) << "type " << t;
        EXPECT_EQ(p.front().x, 0.0f);
        EXPECT_EQ(p.front().y, 0.0f);
        EXPECT_EQ(p.back().x, 0.0f) << "a profile ends on the axis";
    }
    EXPECT_TRUE(PieceMeshes::profile(0).empty());
    EXPECT_TRUE(PieceMeshes::profile(7).empty());
    // Queen and king stand on the widest bases.
    EXPECT_FLOAT_EQ(PieceMeshes::profile(5)[1].x, 0.324f);
    EXPECT_FLOAT_EQ(PieceMeshes::profile(6)[1].x, 0.33f);
    EXPECT_FLOAT_EQ(PieceMeshes::profile(4)[1].x, 0.3f);
    EXPECT_FLOAT_EQ(PieceMeshes::profile(1)[1].x, 0.255f);

    const float heights[8] = {1.0f, 0.62f, 0.98f, 1.05f, 0.73f, 1.14f, 1.38f, 1.0f};
    for (int t = 0; t <= 7; ++t) EXPECT_FLOAT_EQ(PieceMeshes::height(t), heights[t]) << "type " << t;

    auto o = PieceMeshes::knight_outline();
    ASSERT_EQ(o.size(), 25u);
    float area = 0.0f;
    for (size_t i = 0; i < o.size(); ++i) area += cross(o[i], o[(i + 1) % o.size()]);
    EXPECT_GT(area, 0.0f) << "counter-clockwise";
}

TEST(PieceMeshes, TriangleCountsPerType) {
    // Lathe: 2 triangles per slice and profile segment; band 4 segments, ball 6
    // segments of 10 slices, box 12, knight head 46 side + 50 wall + 100 bevel.
    const int band = 4 * 28 * 2, ball = 6 * 10 * 2, box = 12, head = 46 + 50 + 100;
    struct Case {
        int type, body, accents;
    } cases[] = {
        {1, 19 * 56, band},        {2, 10 * 56 + head, 2 * ball + band},
        {3, 24 * 56, band + ball}, {4, 15 * 56, 6 * box + band},
        {5, 22 * 56, 11 * ball},   {6, 22 * 56, 2 * box + band},
    };
    for (const auto& c : cases) {
        auto m = PieceMeshes::get_mesh(c.type);
        ASSERT_EQ(m->surface_count(), 2);
        EXPECT_EQ(m->surfaces[0].triangle_count(), c.body) << "type " << c.type;
        EXPECT_EQ(m->surfaces[1].triangle_count(), c.accents) << "type " << c.type;
    }
    auto empty = PieceMeshes::get_mesh(0);
    EXPECT_EQ(empty->surface_count(), 2);
    EXPECT_EQ(empty->triangle_count(), 0);
    EXPECT_EQ(PieceMeshes::get_mesh(-3).get(), empty.get());
    EXPECT_EQ(PieceMeshes::get_mesh(1 << 20).get(), empty.get());
}

TEST(PieceMeshes, CacheReturnsTheSameMesh) {
    auto a = PieceMeshes::get_mesh(3);
    auto b = PieceMeshes::get_mesh(3);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(PieceMeshes::get_mesh(4).get(), a.get());
}

TEST(PieceMeshes, FrontsFaceTheNormalsAndSolidsFaceOutward) {
    for (int t = 1; t <= 6; ++t) {
        auto m = PieceMeshes::get_mesh(t);
        for (int si = 0; si < 2; ++si) {
            const Surface& s = m->surfaces[si];
            for (size_t i = 0; i < s.vertices.size(); i += 3) {
                const Vertex &a = s.vertices[i], &b = s.vertices[i + 1], &c = s.vertices[i + 2];
                if (area2(a, b, c) < 1e-9f) continue;
                Vec3 n = cross(b.position - a.position, c.position - a.position);
                ASSERT_GT(dot(n, a.normal + b.normal + c.normal), 0.0f)
                    << "type " << t << " surface " << si << " triangle " << i / 3 << " runs clockwise";
            }
        }
        // The body is closed: its signed volume is positive only if it faces outward.
        EXPECT_GT(signed_volume(m->surfaces[0]), 0.005) << "type " << t;
    }
    // The knight's head alone: outline area times its thickness, less the chamfers.
    Surface head;
    PieceMeshes::extrude(head, PieceMeshes::knight_outline(), 0.12f, 0.028f);
    double v = signed_volume(head);
    EXPECT_GT(v, 0.0);
    EXPECT_LT(v, 0.3 * 0.24);
}

TEST(PieceMeshes, AxisSlicesHoldOneZeroAreaTriangle) {
    // The pawn's profile starts and ends on the axis: 28 slices at each end.
    EXPECT_EQ(zero_area_count(PieceMeshes::get_mesh(1)->surfaces[0]), 2 * 28);
    Surface s;
    PieceMeshes::lathe(s, {{0, 0}, {1, 0}, {1, 1}}, 8);
    EXPECT_EQ(s.triangle_count(), 2 * 2 * 8);
    EXPECT_EQ(zero_area_count(s), 8);
}

TEST(PieceMeshes, CreaseAngleAndRepeatedPoints) {
    // Normal of the upper end of the first segment (vertex 2 of the first triangle of
    // slice 0 is p10 at angle 0): smoothed below the crease angle, creased above.
    auto upper_normal = [](float turn_deg, bool repeat) {
        const float a = turn_deg * 3.14159265f / 180.0f;
        std::vector<Vec2> prof = {{1, 0}, {1, 1}};
        if (repeat) prof.push_back({1, 1});
        prof.push_back({1 - std::sin(a), 1 + std::cos(a)});
        Surface s;
        PieceMeshes::lathe(s, prof, 4);
        // First triangle (p00, p11, p10) or its swapped form: find the vertex at (1, 1, 0).
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = s.vertices[k];
            if (std::fabs(v.position.x - 1) < 1e-5f && std::fabs(v.position.y - 1) < 1e-5f &&
                std::fabs(v.position.z) < 1e-5f)
                return v.normal;
        }
        return Vec3{};
    };
    Vec3 smooth = upper_normal(30.0f, false);
    EXPECT_GT(smooth.y, 0.1f) << "turned by 30 degrees: normals averaged";
    Vec3 creased = upper_normal(45.0f, false);
    EXPECT_NEAR(creased.y, 0.0f, 1e-5f) << "turned by 45 degrees: the wall keeps its own normal";
    Vec3 cut = upper_normal(30.0f, true);
    EXPECT_NEAR(cut.y, 0.0f, 1e-5f) << "a repeated point stops the smoothing";
    EXPECT_NEAR(cut.x, 1.0f, 1e-5f);
}

TEST(PieceMeshes, AccentPartsSitWhereTheyBelong) {
    // The rook's second merlon stands at 90 degrees (+z): its short side along the radius.
    auto rook = PieceMeshes::get_mesh(4);
    const Surface& acc = rook->surfaces[1];
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int i = 36; i < 72; ++i) {
        Vec3 p = acc.vertices[i].position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(hi.x - lo.x, 0.11f, 1e-4f);
    EXPECT_NEAR(hi.z - lo.z, 0.06f, 1e-4f);
    EXPECT_NEAR((hi.z + lo.z) * 0.5f, 0.183f, 1e-4f);
    EXPECT_NEAR(hi.y, 0.8f, 1e-4f) << "merlons reach above the picking height";

    // The knight's head: 0.24 thick across x, muzzle toward +z, ears at 1.0.
    Mesh head;
    head.surfaces.resize(1);
    PieceMeshes::extrude(head.surfaces[0], PieceMeshes::knight_outline(), 0.12f, 0.028f);
    head.update_bounds();
    EXPECT_NEAR(head.bounds_max().x, 0.12f, 1e-4f);
    EXPECT_NEAR(head.bounds_min().x, -0.12f, 1e-4f);
    EXPECT_NEAR(head.bounds_max().z, 0.348f, 1e-4f);
    EXPECT_NEAR(head.bounds_max().y, 1.0f, 1e-4f);
    EXPECT_NEAR(head.bounds_min().y, 0.2f, 1e-4f);
    // The queen's top ball reaches 1.18, the king's cross 1.38.
    EXPECT_NEAR(PieceMeshes::get_mesh(5)->bounds_max().y, 1.18f, 1e-4f);
    EXPECT_NEAR(PieceMeshes::get_mesh(6)->bounds_max().y, 1.38f, 1e-4f);
}

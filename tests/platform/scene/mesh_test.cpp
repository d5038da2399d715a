// The mesh builder: fronts face the normals' side (counter-clockwise seen from
// there), quads split into two flat triangles, surfaces stay apart, bounds hold.
#include "platform/scene/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks meshes by recomputing geometry from the built vertices. Surfaces hold three vertices per
// triangle, so triangle t starts at vertex 3t, and the cross product of its edges points to the
// side from which it looks counter-clockwise. The tests compare that direction with the normals
// given to the builder, which may reorder corners to make them agree. Each test adds shapes to a
// MeshBuilder, takes the mesh with build() and inspects its surfaces, bounds or ray hits.
Vec3 geometric_normal(const Surface& s, int tri) {
    const Vertex* v = &s.vertices[size_t(tri) * 3];
    return cross(v[1].position - v[0].position, v[2].position - v[0].position);
}

TEST(MeshBuilderTest, TrianglesFaceTheirNormalsWhateverTheCornerOrder) {
    // In the order a, b, c the cross product is (0, -1, 0), so that order faces down. With n
    // pointing up the first triangle needs its corners swapped, with n pointing down the second
    // does, so both normals exercise the swap.
    Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 0, 1};
    for (Vec3 n : {Vec3{0, 1, 0}, Vec3{0, -1, 0}}) {
        MeshBuilder mb;
        mb.add_triangle_facing(a, n, b, n, c, n);
        mb.add_triangle_facing(a, n, c, n, b, n);
        auto mesh = mb.build();
        ASSERT_EQ(mesh->surface_count(), 1);
        ASSERT_EQ(mesh->surfaces[0].triangle_count(), 2);
        for (int t = 0; t < 2; ++t) {
            EXPECT_GT(dot(geometric_normal(mesh->surfaces[0], t), n), 0.0f)
                << "normal y " << n.y << " tri " << t;
            // The corners keep their own normals through the swap.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh->surfaces[0].vertices[size_t(t * 3 + k)].normal, n);
        }
    }
}

TEST(MeshBuilderTest, SmoothNormalsDecideTheFrontByTheirSum) {
    // Corners leaning differently, all on the +z side.
    MeshBuilder mb;
    // The x parts of na and nb cancel and the sum points mainly along +z. The corners below, in
    // the order given, face -z, so the builder has to swap two of them.
    Vec3 na = normalized(Vec3{1, 0, 1}), nb = normalized(Vec3{-1, 0, 1}), nc = normalized(Vec3{0, 1, 1});
    mb.add_triangle_facing({0, 0, 0}, na, {0, 1, 0}, nb, {1, 0, 0}, nc);
    auto mesh = mb.build();
    const Surface& s = mesh->surfaces[0];
    EXPECT_GT(geometric_normal(s, 0).z, 0.0f);
    // Each corner still carries the normal it was given with its position.
    for (const Vertex& v : s.vertices) {
        // Corners are looked up by position because the swap may have changed their order. A
        // normal left behind by its corner would show here.
        if (v.position == Vec3{0, 0, 0}) {
            EXPECT_EQ(v.normal, na);
        }
        if (v.position == Vec3{0, 1, 0}) {
            EXPECT_EQ(v.normal, nb);
        }
        if (v.position == Vec3{1, 0, 0}) {
            EXPECT_EQ(v.normal, nc);
        }
    }
}

TEST(MeshBuilderTest, QuadIsTwoFlatTrianglesSplitAlongTheFirstDiagonal) {
    MeshBuilder mb;
    // The corners run counter-clockwise seen from +z while the normal points to -z, so both halves
    // have to be turned.
    Vec3 n{0, 0, -1};
    mb.add_quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, n);
    auto mesh = mb.build();
    const Surface& s = mesh->surfaces[0];
    ASSERT_EQ(s.triangle_count(), 2);
    for (int t = 0; t < 2; ++t) {
        EXPECT_LT(geometric_normal(s, t).z, 0.0f);
        // A split along the other diagonal would leave one triangle without a and the other
        // without c. Exact comparison works because the corners are small whole numbers.
        bool has_a = false, has_c = false;
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = s.vertices[size_t(t * 3 + k)];
            EXPECT_EQ(v.normal, n);
            has_a |= v.position == Vec3{0, 0, 0};
            has_c |= v.position == Vec3{1, 1, 0};
        }
        EXPECT_TRUE(has_a && has_c) << "both halves share the diagonal a-c";
    }
}

TEST(MeshBuilderTest, BoxFacesPointOutwardAndYawTurnsIt) {
    Vec3 c{1, 2, 3};
    for (float yaw : {0.0f, 1.5707963f, 0.5f}) {
        MeshBuilder mb;
        mb.add_box(c, {2, 1, 0.5f}, yaw);
        auto mesh = mb.build();
        const Surface& s = mesh->surfaces[0];
        ASSERT_EQ(s.triangle_count(), 12);
        for (int t = 0; t < 12; ++t) {
            const Vertex* v = &s.vertices[size_t(t) * 3];
            // A box is convex, so the direction from its centre to a face's centroid points
            // outward at any yaw, and no table of expected normals is needed.
            Vec3 centroid = (v[0].position + v[1].position + v[2].position) / 3.0f;
            EXPECT_GT(dot(geometric_normal(s, t), centroid - c), 0.0f) << "yaw " << yaw << " tri " << t;
            EXPECT_GT(dot(v[0].normal, centroid - c), 0.0f);
        }
        // Only the middle yaw, in radians, is a quarter turn. Sizes are full extents, so the box
        // that was 2 wide and 0.5 deep becomes 0.5 wide and 2 deep.
        if (yaw > 1.5f) {  // a quarter turn swaps the x and z extents
            EXPECT_NEAR(mesh->bounds_max().x - mesh->bounds_min().x, 0.5f, 1e-5);
            EXPECT_NEAR(mesh->bounds_max().z - mesh->bounds_min().z, 2.0f, 1e-5);
        }
    }
}

TEST(MeshBuilderTest, SurfacesBoundsAndRestart) {
    MeshBuilder mb;
    mb.add_flat_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // opens surface 0 by itself
    mb.begin_surface();
    mb.add_flat_triangle({0, 0, -2}, {3, 0, -2}, {0, 5, -2});
    mb.add_flat_triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0});  // zero area: kept, draws nothing
    auto mesh = mb.build();
    ASSERT_EQ(mesh->surface_count(), 2);
    EXPECT_EQ(mesh->surfaces[0].triangle_count(), 1);
    EXPECT_EQ(mesh->surfaces[1].triangle_count(), 2);
    EXPECT_EQ(mesh->triangle_count(), 3);
    // A flat triangle takes its normal from its corner order: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_EQ(mesh->surfaces[0].vertices[0].normal, (Vec3{0, 0, 1}));
    // The bounds span both surfaces: z = -2, x = 3 and y = 5 come from the second, while z = 0 at
    // the top comes from the first.
    EXPECT_EQ(mesh->bounds_min(), (Vec3{0, 0, -2}));
    EXPECT_EQ(mesh->bounds_max(), (Vec3{3, 5, 0}));
    // The builder starts afresh after build().
    EXPECT_EQ(mb.peek().surface_count(), 0);
    // Building with nothing added still gives a mesh, one with no triangles.
    EXPECT_EQ(mb.build()->triangle_count(), 0);
}

TEST(MeshBuilderTest, RayHitFindsTheNearestTriangleOfEitherFace) {
    MeshBuilder mb;
    mb.add_box({0, 0, 0}, {2, 2, 2});  // surface 0: the cube -1..1
    mb.begin_surface();
    mb.add_flat_triangle({-1, 3, 0}, {1, 3, 0}, {0, 5, 0});  // surface 1: a sail above it
    auto mesh = mb.build();
    const float inf = std::numeric_limits<float>::infinity();
    // The answer t is in multiples of d, so the hit is at o + d * t: doubling the direction halves
    // t from 4 to 2. The slanted ray reaches x = 1 at t = 2, where z = 0 is within the wall. The
    // ray at y = 2 passes between the cube's top at 1 and the sail's foot at 3, so being inside
    // the mesh's bounds is not yet a hit.
    struct Case {
        const char* what;
        Vec3 o, d;
        float t;
    } cases[] = {
        {"front face", {0, 0, 5}, {0, 0, -1}, 4.0f},
        {"direction not of unit length", {0, 0, 5}, {0, 0, -2}, 2.0f},
        {"from inside: the far wall (a back face)", {0, 0, 0}, {1, 0, 0}, 1.0f},
        {"the second surface counts too", {0, 4, 5}, {0, 0, -1}, 5.0f},
        {"slanted, through a side wall", {3, 0.5f, 2}, {-1, 0, -1}, 2.0f},
        {"pointing away", {0, 0, 5}, {0, 0, 1}, inf},
        {"beside the box", {1.5f, 0, 5}, {0, 0, -1}, inf},
        {"within the bounds, between the parts", {0, 2, 5}, {0, 0, -1}, inf},
        {"parallel outside the bounds", {0, 9, 0}, {1, 0, 0}, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float t = mesh->ray_hit(c.o, c.d);
        // A miss is reported as infinity. It gets its own check because infinity minus infinity is
        // not a number, so a tolerance on the difference cannot judge it.
        if (std::isinf(c.t))
            EXPECT_TRUE(std::isinf(t)) << t;
        else
            EXPECT_NEAR(t, c.t, 1e-5f);
    }
    EXPECT_TRUE(std::isinf(Mesh{}.ray_hit({0, 0, 0}, {1, 0, 0}))) << "an empty mesh";
}

}  // namespace

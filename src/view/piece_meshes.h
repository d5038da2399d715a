// The six chess piece shapes, built in code from turned profiles, small accent parts
// and, for the knight, a head extruded from a flat outline. The point lists (profiles,
// knight outline) and the picking heights are shared with the 2D piece icons.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/math/math3d.h"
#include "platform/scene/mesh.h"

// Class-level functions and one cache per kind of result; no other state.
class PieceMeshes {
public:
    static constexpr int SEGMENTS = 28;
    static constexpr float CREASE_DEG = 38.0f;

    // ---- Shared point lists ----
    // The profile (r, y) of a piece type, from the axis at the base round the outside
    // back to the axis at the top; a fresh list, empty for codes other than 1..6.
    static std::vector<Vec2> profile(int type);
    // The picking cylinder's height of a piece type; 1.0 for any other code.
    static float height(int type);
    // The knight head's outline (u, v), counter-clockwise, muzzle toward +u.
    static std::vector<Vec2> knight_outline();

    // ---- Shapes ----
    // The type's two-surface mesh (0 body, 1 gold accents), built on first request
    // and cached: the same object on every later call, shared by every piece of that
    // type and of both colours. Types other than 1..6 give a mesh with two empty
    // surfaces. Stored triangles run counter-clockwise seen from the side their
    // normals face, the renderer's front.
    static std::shared_ptr<Mesh> get_mesh(int type);

    // ---- Building steps (public so the shapes can be checked piece by piece) ----
    static void lathe(Surface& s, const std::vector<Vec2>& prof, int segments = SEGMENTS);
    static void extrude(Surface& s, const std::vector<Vec2>& outline, float t, float b);
    static void box(Surface& s, Vec3 center, Vec3 size);
    static void box_rotated(Surface& s, Vec3 center, Vec3 size, float yaw);
    static void band(Surface& s, float r, float y0, float y1);
    static void sphere(Surface& s, Vec3 c, float r);
    static void quad(Surface& s, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n);
    // Winding comes from the normals: the corners are stored so that they run
    // counter-clockwise seen from the side the summed normals face.
    static void tri(Surface& s, Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc);
    static std::vector<Vec2> scaled(const std::vector<Vec2>& points, float s);

    // A fresh, uncached mesh of the type (what get_mesh caches; benchmarks time it).
    static std::shared_ptr<Mesh> build(int type);

private:
    static std::map<int, std::shared_ptr<Mesh>> _cache;
};

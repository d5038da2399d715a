// Triangle meshes with one or more surfaces (each drawn with its own material),
// and the builder that makes them. Every corner carries a position, a normal and
// texture coordinates. Front faces run counter-clockwise seen from the side they
// face (GL's default); the renderer culls back faces unless a material is double-sided.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/math3d.h"

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A plain triangle list: vertices 3k, 3k+1, 3k+2 are one triangle.
struct Surface {
    std::vector<Vertex> vertices;
    int triangle_count() const { return int(vertices.size() / 3); }
};

class Mesh {
public:
    std::vector<Surface> surfaces;

    int surface_count() const { return int(surfaces.size()); }
    int triangle_count() const;
    // Bounds of every vertex (both zero for an empty mesh), as of the last
    // update_bounds(); build() and mark_changed() update them.
    Vec3 bounds_min() const { return _min; }
    Vec3 bounds_max() const { return _max; }
    void update_bounds();
    // Ray parameter t of the nearest triangle that o + t * d meets with t > 0 (either
    // face, as a press sees what is drawn), +infinity for none. In the mesh's own
    // space, as of the last update_bounds(); d need not be of unit length.
    float ray_hit(Vec3 o, Vec3 d) const;

    // Renderer-private: GPU buffers, made once on first draw. Change `surfaces`
    // after drawing only together with mark_changed().
    struct GpuData;
    std::shared_ptr<GpuData> gpu;
    void mark_changed() {
        gpu.reset();
        update_bounds();
    }

private:
    Vec3 _min, _max;
};

class MeshBuilder {
public:
    // ---- Surfaces ----
    // Starts a new surface; later triangles go into it. A first triangle added
    // before any begin_surface() opens surface 0.
    void begin_surface();
    int surface_index() const { return int(_mesh.surfaces.size()) - 1; }

    // ---- Triangles ----
    // Appends the corners as given (counter-clockwise = front).
    void add_triangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Appends a triangle whose front faces the side its normals point to: when the
    // corners a, b, c run clockwise seen from there, b and c trade places.
    void add_triangle_facing(Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc);
    // The same with texture coordinates.
    void add_triangle_facing(const Vertex& a, const Vertex& b, const Vertex& c);
    // Two triangles (a, b, c) and (a, c, d) with the one normal n, fronts facing n.
    void add_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n);
    // A flat triangle with its geometric normal (counter-clockwise = front).
    void add_flat_triangle(Vec3 a, Vec3 b, Vec3 c);
    // A box of `size` centred at `center`, turned by `yaw` radians about the
    // vertical through its centre (as Node::rotation_y: +z toward +x); six flat
    // faces with outward normals.
    void add_box(Vec3 center, Vec3 size, float yaw = 0.0f);

    // ---- Finishing ----
    // Hands over the mesh (bounds computed) and starts afresh. Zero-area triangles
    // are kept: they draw nothing.
    std::shared_ptr<Mesh> build();
    const Mesh& peek() const { return _mesh; }

private:
    Surface& _current();
    Mesh _mesh;
};

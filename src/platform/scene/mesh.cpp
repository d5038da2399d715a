// Mesh bounds and the triangle-list builder (mesh.h).
#include "platform/scene/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

int Mesh::triangle_count() const {
    int n = 0;
    for (const Surface& s : surfaces) n += s.triangle_count();
    return n;
}

void Mesh::update_bounds() {
    // The box starts at the first vertex, not at zero, or the origin would always be inside it: x
    // values 2 and 5 must give 2..5, not 0..5.
    bool first = true;
    _min = _max = Vec3{};
    for (const Surface& s : surfaces) {
        for (const Vertex& v : s.vertices) {
            if (first) {
                _min = _max = v.position;
                first = false;
                continue;
            }
            _min = {std::min(_min.x, v.position.x), std::min(_min.y, v.position.y),
                    std::min(_min.z, v.position.z)};
            _max = {std::max(_max.x, v.position.x), std::max(_max.y, v.position.y),
                    std::max(_max.z, v.position.z)};
        }
    }
}

float Mesh::ray_hit(Vec3 o, Vec3 d) const {
    const float inf = std::numeric_limits<float>::infinity();
    // The bounding box first: most rays pass most meshes by.
    float t0 = 0.0f, t1 = inf;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float lo[3] = {_min.x, _min.y, _min.z}, hi[3] = {_max.x, _max.y, _max.z};
    // Each axis narrows t0..t1, the stretch of the ray inside the box. From x = 0 with d.x = 2, a
    // box spanning x 4..6 gives 2..3. Since t0 starts at 0, a box wholly behind the origin is
    // rejected.
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it is decided by whether the
        // origin lies between them; this also avoids dividing by zero.
        if (std::fabs(ds[i]) < 1e-12f) {
            if (os[i] < lo[i] || os[i] > hi[i]) return inf;
            continue;
        }
        float a = (lo[i] - os[i]) / ds[i], b = (hi[i] - os[i]) / ds[i];
        // A negative direction meets the high face first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return inf;
    }
    // Moller-Trumbore on every triangle, both faces.
    float best = inf;
    for (const Surface& s : surfaces) {
        // Rounds down to whole triangles, so 7 vertices test only the first 6 and i + 2 stays in
        // range.
        const size_t n = s.vertices.size() / 3 * 3;
        for (size_t i = 0; i < n; i += 3) {
            const Vec3 a = s.vertices[i].position;
            const Vec3 e1 = s.vertices[i + 1].position - a, e2 = s.vertices[i + 2].position - a;
            const Vec3 p = cross(d, e2);
            const float det = dot(e1, p);
            // A determinant near zero means the ray runs parallel to the triangle or the triangle
            // has no area. Taking the absolute value lets back faces through.
            if (std::fabs(det) < 1e-12f) continue;
            const float inv = 1.0f / det;
            const Vec3 q = o - a;
            const float u = dot(q, p) * inv;
            // u and v are the weights of the second and third corners; the hit is inside when
            // neither is negative and their sum is at most 1.
            if (u < 0.0f || u > 1.0f) continue;
            const Vec3 r = cross(q, e1);
            const float v = dot(d, r) * inv;
            if (v < 0.0f || u + v > 1.0f) continue;
            const float t = dot(e2, r) * inv;
            // t counts lengths of d: with d of length 2, a hit 6 units away gives 3.
            if (t > 0.0f && t < best) best = t;
        }
    }
    return best;
}

void MeshBuilder::begin_surface() {
    _mesh.surfaces.emplace_back();
}

// The reference lasts only until the next begin_surface(), which may reallocate the surfaces.
Surface& MeshBuilder::_current() {
    if (_mesh.surfaces.empty()) begin_surface();
    return _mesh.surfaces.back();
}

void MeshBuilder::add_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    auto& v = _current().vertices;
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
}

void MeshBuilder::add_triangle_facing(const Vertex& a, const Vertex& b, const Vertex& c) {
    Vec3 n = cross(b.position - a.position, c.position - a.position);
    // Counter-clockwise seen from the normals' side means the geometric normal
    // agrees with them; otherwise flip the order.
    if (dot(n, a.normal + b.normal + c.normal) < 0.0f)
        add_triangle(a, c, b);
    else
        add_triangle(a, b, c);
}

void MeshBuilder::add_triangle_facing(Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc) {
    add_triangle_facing(Vertex{a, na, {}}, Vertex{b, nb, {}}, Vertex{c, nc, {}});
}

// Corners must follow the outline, in either direction: each half is wound separately to face n.
void MeshBuilder::add_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    add_triangle_facing(a, n, b, n, c, n);
    add_triangle_facing(a, n, c, n, d, n);
}

void MeshBuilder::add_flat_triangle(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = normalized(cross(b - a, c - a));
    add_triangle({a, n, {}}, {b, n, {}}, {c, n, {}});
}

void MeshBuilder::add_box(Vec3 center, Vec3 size, float yaw) {
    Mat4 turn = Mat4::rotation_y(yaw);
    Vec3 h = size * 0.5f;
    // P turns corner signs into a point: for size (2, 4, 6) and no yaw, P(1, 1, 1) is center + (1,
    // 2, 3). N omits the centre because normals are directions.
    auto P = [&](float sx, float sy, float sz) {
        return center + turn.transform_vector({sx * h.x, sy * h.y, sz * h.z});
    };
    auto N = [&](float x, float y, float z) { return turn.transform_vector({x, y, z}); };
    add_quad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), N(0, 1, 0));
    add_quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), N(0, -1, 0));
    add_quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), N(0, 0, 1));
    add_quad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), N(0, 0, -1));
    add_quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), N(1, 0, 0));
    add_quad(P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1), N(-1, 0, 0));
}

std::shared_ptr<Mesh> MeshBuilder::build() {
    auto mesh = std::make_shared<Mesh>(std::move(_mesh));
    // Starting from a new Mesh makes surface_index() -1 again, so the next triangle opens surface
    // 0.
    _mesh = Mesh{};
    // ray_hit() rejects by this box, so it must be computed before the mesh is handed out.
    mesh->update_bounds();
    return mesh;
}

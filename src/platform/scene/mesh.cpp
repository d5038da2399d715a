// Mesh bounds and the triangle-list builder (mesh.h).
#include "platform/scene/mesh.h"

#include <algorithm>

int Mesh::triangle_count() const {
    int n = 0;
    for (const Surface& s : surfaces) n += s.triangle_count();
    return n;
}

void Mesh::update_bounds() {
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

void MeshBuilder::begin_surface() {
    _mesh.surfaces.emplace_back();
}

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
    _mesh = Mesh{};
    mesh->update_bounds();
    return mesh;
}

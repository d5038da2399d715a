// Piece shapes: profiles, the lathe, the extruded knight head and the accent parts.
// Meshes are plain data here; the renderer uploads them on first draw.
#include "view/piece_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/math/polygon.h"

// Holds one mesh per type code, with 0 standing for all unknown codes. get_mesh reads and fills it
// without a lock, so calls must not overlap across threads.
std::map<int, std::shared_ptr<Mesh>> PieceMeshes::_cache;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The foot shared by rook, knight and bishop (and, widened, queen and king).
const std::vector<Vec2> BASE = {{0.0f, 0.0f},   {0.3f, 0.0f},     {0.3f, 0.045f}, {0.285f, 0.07f},
                                {0.26f, 0.08f}, {0.255f, 0.105f}, {0.225f, 0.12f}};

// Takes its first list by value, so appending to it leaves the shared BASE unchanged.
std::vector<Vec2> concat(std::vector<Vec2> a, const std::vector<Vec2>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Vec3 turn_y(Vec3 v, float yaw) {
    // Right-handed turn about +y: a positive yaw takes +x toward -z.
    float c = std::cos(yaw), s = std::sin(yaw);
    // Lengths and y stay as they are, so the same turn serves both corner offsets and unit
    // normals.
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

// ---- Shared point lists ----

std::vector<Vec2> PieceMeshes::scaled(const std::vector<Vec2>& points, float s) {
    // Only the radius is scaled. A foot widened by 1.1 grows from 0.3 to 0.33 but still ends at
    // height 0.12, below the next point at 0.16.
    std::vector<Vec2> out = points;
    for (auto& p : out) p.x *= s;
    return out;
}

// Points are (radius, height), listed from the bottom centre up the outside to the top centre.
// lathe derives the outward side from this direction, so a reversed list would turn the normals
// inward. Starting and ending at radius 0 closes the solid. An unknown type gives an empty list,
// which lathe ignores.
std::vector<Vec2> PieceMeshes::profile(int type) {
    switch (type) {
        case 1:  // pawn: its own, narrower foot
            return {{0.0f, 0.0f},   {0.255f, 0.0f},   {0.255f, 0.04f},  {0.24f, 0.065f},  {0.215f, 0.075f},
                    {0.21f, 0.1f},  {0.17f, 0.125f},  {0.125f, 0.17f},  {0.1f, 0.29f},    {0.09f, 0.34f},
                    {0.15f, 0.36f}, {0.15f, 0.385f},  {0.095f, 0.4f},   {0.085f, 0.42f},  {0.11f, 0.455f},
                    {0.122f, 0.5f}, {0.112f, 0.545f}, {0.085f, 0.585f}, {0.048f, 0.607f}, {0.0f, 0.615f}};
        case 2:  // knight: foot and collar only; the head is extruded
            // The collar is closed at 0.23 while the head's outline starts at 0.2, so the head is
            // sunk into it and no gap shows.
            return concat(BASE, {{0.2f, 0.15f}, {0.19f, 0.2f}, {0.2f, 0.23f}, {0.0f, 0.23f}});
        case 3:
            return concat(BASE, {{0.17f, 0.16f},
                                 {0.125f, 0.21f},
                                 {0.1f, 0.47f},
                                 {0.09f, 0.54f},
                                 {0.165f, 0.56f},
                                 {0.165f, 0.59f},
                                 {0.1f, 0.61f},
                                 {0.12f, 0.65f},
                                 {0.148f, 0.71f},
                                 {0.155f, 0.77f},
                                 {0.142f, 0.83f},
                                 {0.112f, 0.89f},
                                 {0.072f, 0.94f},
                                 {0.036f, 0.97f},
                                 {0.042f, 0.985f},
                                 {0.052f, 1.01f},
                                 {0.042f, 1.04f},
                                 {0.0f, 1.05f}});
        case 4:  // the last four points hollow out the top
            // Running down from 0.73 to 0.69 at radius 0.155 makes lathe's normal point at the
            // axis, which is the visible side of the hollow.
            return concat(BASE, {{0.19f, 0.15f},
                                 {0.165f, 0.2f},
                                 {0.15f, 0.52f},
                                 {0.165f, 0.57f},
                                 {0.21f, 0.6f},
                                 {0.21f, 0.73f},
                                 {0.155f, 0.73f},
                                 {0.155f, 0.69f},
                                 {0.0f, 0.69f}});
        case 5:
            return concat(scaled(BASE, 1.08f), {{0.18f, 0.16f},
                                                {0.13f, 0.22f},
                                                {0.105f, 0.56f},
                                                {0.1f, 0.63f},
                                                {0.18f, 0.655f},
                                                {0.18f, 0.685f},
                                                {0.11f, 0.705f},
                                                {0.12f, 0.76f},
                                                {0.16f, 0.88f},
                                                {0.195f, 0.97f},
                                                {0.2f, 1.01f},
                                                {0.165f, 1.01f},
                                                {0.15f, 1.03f},
                                                {0.115f, 1.07f},
                                                {0.07f, 1.1f},
                                                {0.0f, 1.11f}});
        case 6:
            return concat(scaled(BASE, 1.1f), {{0.185f, 0.16f},
                                               {0.135f, 0.22f},
                                               {0.11f, 0.6f},
                                               {0.105f, 0.67f},
                                               {0.19f, 0.695f},
                                               {0.19f, 0.725f},
                                               {0.115f, 0.745f},
                                               {0.125f, 0.8f},
                                               {0.165f, 0.92f},
                                               {0.195f, 1.0f},
                                               {0.2f, 1.04f},
                                               {0.2f, 1.09f},
                                               {0.17f, 1.1f},
                                               {0.13f, 1.14f},
                                               {0.075f, 1.17f},
                                               {0.0f, 1.18f}});
        default:
            return {};
    }
}

// Fixed figures, not measured from the mesh, so editing a profile does not change them. The king's
// 1.38 is the top of its cross (1.275 + 0.105), while the rook's 0.73 is the rim under its
// merlons, which reach 0.8.
float PieceMeshes::height(int type) {
    switch (type) {
        case 1:
            return 0.62f;
        case 2:
            return 0.98f;
        case 3:
            return 1.05f;
        case 4:
            return 0.73f;
        case 5:
            return 1.14f;
        case 6:
            return 1.38f;
        default:
            return 1.0f;
    }
}

// Points are (z, y), since extrude maps the first coordinate to z; the muzzle at 0.348 therefore
// faces +z. They run counter-clockwise with the last joining the first, an order extrude needs for
// its outward normals.
std::vector<Vec2> PieceMeshes::knight_outline() {
    return {{-0.19f, 0.2f},   {0.16f, 0.2f},    {0.14f, 0.27f},   {0.1f, 0.34f},    {0.07f, 0.42f},
            {0.09f, 0.47f},   {0.17f, 0.5f},    {0.27f, 0.52f},   {0.33f, 0.55f},   {0.348f, 0.6f},
            {0.333f, 0.645f}, {0.27f, 0.7f},    {0.19f, 0.78f},   {0.12f, 0.86f},   {0.095f, 0.92f},
            {0.08f, 1.0f},    {0.045f, 0.99f},  {0.02f, 0.935f},  {-0.08f, 0.915f}, {-0.15f, 0.845f},
            {-0.2f, 0.75f},   {-0.235f, 0.64f}, {-0.245f, 0.52f}, {-0.235f, 0.4f},  {-0.215f, 0.3f}};
}

// ---- Shapes ----

std::shared_ptr<Mesh> PieceMeshes::get_mesh(int type) {
    if (type < 1 || type > 6) type = 0;  // every unknown code shares the one empty mesh
    auto it = _cache.find(type);
    if (it == _cache.end()) it = _cache.emplace(type, build(type)).first;
    // Callers share this one mesh, so a change made through the pointer shows on every piece of
    // the type.
    return it->second;
}

// Makes two surfaces even for an unknown type, so index 0 (body) and index 1 (gold) exist whatever
// the code.
std::shared_ptr<Mesh> PieceMeshes::build(int type) {
    auto mesh = std::make_shared<Mesh>();
    mesh->surfaces.resize(2);
    if (type < 1 || type > 6) return mesh;
    // Both references stay valid only while the surface list is not resized again.
    Surface& body = mesh->surfaces[0];
    Surface& gold = mesh->surfaces[1];
    lathe(body, profile(type), SEGMENTS);
    switch (type) {
        case 6:  // cross (upright, then the bar along x) and a crown band
            // The upright spans 1.17 to 1.38, so its foot sinks 0.01 into the body, which ends at
            // 1.18.
            box(gold, {0.0f, 1.275f, 0.0f}, {0.055f, 0.21f, 0.055f});
            box(gold, {0.0f, 1.3f, 0.0f}, {0.17f, 0.055f, 0.055f});
            // The band bulges to 0.198 + 0.004 = 0.202, just outside the body's radius of 0.2 at
            // this height.
            band(gold, 0.198f, 1.045f, 1.085f);
            break;
        case 5:  // a ring of ten balls round the crown and one on top
            for (int i = 0; i < 10; ++i) {
                float a = 2.0f * PI * static_cast<float>(i) / 10.0f;
                sphere(gold, {0.19f * std::cos(a), 1.03f, 0.19f * std::sin(a)}, 0.03f);
            }
            sphere(gold, {0.0f, 1.135f, 0.0f}, 0.045f);
            break;
        case 3:
            band(gold, 0.168f, 0.563f, 0.587f);
            sphere(gold, {0.0f, 1.055f, 0.0f}, 0.03f);
            break;
        case 4:  // six merlons on the rim, each with its short side along its radius
            for (int i = 0; i < 6; ++i) {
                // The half step puts the merlons at 30, 90, 150 degrees and so on.
                float a = 2.0f * PI * (static_cast<float>(i) + 0.5f) / 6.0f;
                // The yaw is negative because turn_y takes +x toward -z, while the angle here
                // grows toward +z. The height of 0.07 round 0.765 sets each merlon's foot on the
                // rim at 0.73.
                box_rotated(gold, {0.183f * std::cos(a), 0.765f, 0.183f * std::sin(a)}, {0.06f, 0.07f, 0.11f},
                            -a);
            }
            band(gold, 0.213f, 0.6f, 0.625f);
            break;
        case 2:
            // The head goes into the body surface, so it shares the foot's material.
            extrude(body, knight_outline(), 0.12f, 0.028f);
            sphere(gold, {0.118f, 0.79f, 0.16f}, 0.02f);
            sphere(gold, {-0.118f, 0.79f, 0.16f}, 0.02f);
            band(gold, 0.205f, 0.19f, 0.215f);
            break;
        case 1:
            band(gold, 0.153f, 0.36f, 0.385f);
            break;
    }
    // Comes after the last part, since the bounds have to cover the gold as well as the body.
    mesh->update_bounds();
    return mesh;
}

// ---- Building steps ----

void PieceMeshes::tri(Surface& s, Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc) {
    // The renderer's front faces run counter-clockwise: turn any triangle that would
    // run clockwise seen from its normals' side.
    if (dot(cross(b - a, c - a), na + nb + nc) < 0.0f) {
        // Swapping two corners reverses the winding; the normals must move with them to stay on
        // their own corners. Callers may thus pass corners in either direction, provided the
        // normals point outward.
        std::swap(b, c);
        std::swap(nb, nc);
    }
    // Vertices are not shared between triangles, so faces meeting at an edge can keep different
    // normals there.
    s.vertices.push_back({a, na, {}});
    s.vertices.push_back({b, nb, {}});
    s.vertices.push_back({c, nc, {}});
}

// The corners must follow the rim, in either direction. The split runs along a-c, so a crossed
// order would give overlapping triangles.
void PieceMeshes::quad(Surface& s, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    tri(s, a, n, b, n, c, n);
    tri(s, a, n, c, n, d, n);
}

// Turns the profile about the y axis, making a ring of quads from each pair of neighbouring
// points. Joints bent less than CREASE_DEG are shaded smoothly, sharper ones keep a hard edge.
void PieceMeshes::lathe(Surface& s, const std::vector<Vec2>& prof, int segments) {
    const int n = static_cast<int>(prof.size());
    if (n < 2 || segments < 1) return;
    std::vector<Vec2> seg_n(n - 1);
    for (int i = 0; i < n - 1; ++i) {
        Vec2 d = prof[i + 1] - prof[i];
        // A quarter turn of the direction gives the outward normal: straight up (0, 1) becomes (1,
        // 0), away from the axis, and the foot's outward run (1, 0) becomes (0, -1), downward.
        seg_n[i] = normalized(Vec2{d.y, -d.x});
    }
    // A larger dot product means a smaller angle, so the tests below smooth a joint when the
    // product exceeds this cosine.
    const float crease = std::cos(CREASE_DEG * PI / 180.0f);
    auto ring = [](Vec2 p, float th) { return Vec3{p.x * std::cos(th), p.y, p.x * std::sin(th)}; };
    auto ring_n = [](Vec2 nn, float th) {
        return normalized(Vec3{nn.x * std::cos(th), nn.y, nn.x * std::sin(th)});
    };
    for (int i = 0; i < n - 1; ++i) {
        // Two coinciding points give no usable direction and no area.
        if ((prof[i + 1] - prof[i]).length() < 0.00001f) continue;
        Vec2 n_lo = seg_n[i];
        // The segment below computes the same mean for its upper end, so the shading runs on
        // across the joint.
        if (i > 0 && dot(seg_n[i - 1], seg_n[i]) > crease) n_lo = normalized(seg_n[i - 1] + seg_n[i]);
        Vec2 n_hi = seg_n[i];
        if (i < n - 2 && dot(seg_n[i], seg_n[i + 1]) > crease) n_hi = normalized(seg_n[i] + seg_n[i + 1]);
        for (int k = 0; k < segments; ++k) {
            float t0 = 2.0f * PI * static_cast<float>(k) / static_cast<float>(segments);
            float t1 = 2.0f * PI * static_cast<float>(k + 1) / static_cast<float>(segments);
            Vec3 p00 = ring(prof[i], t0), p01 = ring(prof[i], t1);
            Vec3 p10 = ring(prof[i + 1], t0), p11 = ring(prof[i + 1], t1);
            Vec3 n00 = ring_n(n_lo, t0), n01 = ring_n(n_lo, t1);
            Vec3 n10 = ring_n(n_hi, t0), n11 = ring_n(n_hi, t1);
            // Where the radius is 0 two corners coincide, and one of these two triangles has no
            // area.
            tri(s, p00, n00, p11, n11, p10, n10);
            tri(s, p00, n00, p01, n01, p11, n11);
        }
    }
}

void PieceMeshes::box(Surface& s, Vec3 center, Vec3 size) {
    box_rotated(s, center, size, 0.0f);
}

// Size is the full edge length. The box turns about its own centre, so the caller must place the
// centre already turned, as the merlons do.
void PieceMeshes::box_rotated(Surface& s, Vec3 center, Vec3 size, float yaw) {
    const Vec3 h = size * 0.5f;
    auto corner = [&](float sx, float sy, float sz) {
        return center + turn_y({sx * h.x, sy * h.y, sz * h.z}, yaw);
    };
    // Each face: its outward axis and the four corners in cyclic order.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            Vec3 n{};
            Vec3 c[4];
            // The same order serves both sides of an axis, so one of the two faces runs clockwise
            // from outside; tri turns it round.
            const float a[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                if (axis == 0) c[k] = corner(side, a[k][0], a[k][1]);
                if (axis == 1) c[k] = corner(a[k][0], side, a[k][1]);
                if (axis == 2) c[k] = corner(a[k][0], a[k][1], side);
            }
            if (axis == 0) n = {side, 0, 0};
            if (axis == 1) n = {0, side, 0};
            if (axis == 2) n = {0, 0, side};
            quad(s, c[0], c[1], c[2], c[3], turn_y(n, yaw));
        }
    }
}

// An open strip with no back: its edges lie at r - 0.012 and must be buried in the body. The
// pawn's band with r = 0.153 starts at 0.141, inside the collar of 0.15. The height must exceed
// 0.008 or the inner points would cross.
void PieceMeshes::band(Surface& s, float r, float y0, float y1) {
    lathe(s,
          {{r - 0.012f, y0},
           {r, y0 + 0.004f},
           {r + 0.004f, (y0 + y1) * 0.5f},
           {r, y1 - 0.004f},
           {r - 0.012f, y1}},
          SEGMENTS);
}

void PieceMeshes::sphere(Surface& s, Vec3 c, float r) {
    std::vector<Vec2> half;
    // Seven points in 30 degree steps from the bottom pole to the top one, the upward order lathe
    // expects.
    for (int k = -3; k <= 3; ++k) {
        float a = static_cast<float>(k) * PI / 6.0f;
        half.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // The cosine of a rounded quarter turn is not exactly 0, so the poles are set on the axis by
    // hand.
    half.front() = {0.0f, -r};
    half.back() = {0.0f, r};
    const size_t first = s.vertices.size();
    lathe(s, half, 10);
    // lathe turns about the origin's axis, so the ball is built there and then moved. Starting at
    // `first` leaves the parts already in the surface where they are; normals need no shift.
    for (size_t i = first; i < s.vertices.size(); ++i) s.vertices[i].position += c;
}

// Gives the outline a thickness along x from -t to t, with edges bevelled by b. The outline must
// run counter-clockwise and b must be less than t. The knight's 0.12 and 0.028 leave straight
// walls between -0.092 and 0.092.
void PieceMeshes::extrude(Surface& s, const std::vector<Vec2>& outline, float t, float b) {
    const int n = static_cast<int>(outline.size());
    if (n < 3) return;
    auto at = [](Vec2 p, float w) { return Vec3{w, p.y, p.x}; };
    // Inset by the bevel width, mitred, the miter capped at sharp corners.
    std::vector<Vec2> inset(n);
    for (int i = 0; i < n; ++i) {
        // Adding n before the remainder keeps the index from going negative at i = 0.
        Vec2 p0 = outline[(i + n - 1) % n], p1 = outline[i], p2 = outline[(i + 1) % n];
        Vec2 e0 = normalized(p1 - p0), e1 = normalized(p2 - p1);
        Vec2 n0{e0.y, -e0.x}, n1{e1.y, -e1.x};
        Vec2 m = normalized(n0 + n1);
        // Dividing by the cosine keeps the inset edges b away from the outline: at a right angle
        // the corner moves b / 0.707. The floor of 0.35 limits the move to about 2.9 b, so a sharp
        // tip is not thrown far inside.
        inset[i] = p1 - m * (b / std::max(0.35f, dot(m, n1)));
    }
    // The two flat sides.
    for (const auto& tr : Polygon::triangulate(outline)) {
        for (float side : {1.0f, -1.0f}) {
            Vec3 nn{side, 0.0f, 0.0f};
            tri(s, at(inset[tr[0]], side * t), nn, at(inset[tr[1]], side * t), nn, at(inset[tr[2]], side * t),
                nn);
        }
    }
    const float wd = t - b;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        Vec2 e = normalized(outline[j] - outline[i]);
        Vec2 en{e.y, -e.x};
        Vec3 wall{0.0f, en.y, en.x};
        quad(s, at(outline[i], -wd), at(outline[j], -wd), at(outline[j], wd), at(outline[i], wd), wall);
        for (float side : {1.0f, -1.0f}) {
            // The bevel goes b inward and b sideways, so its normal lies midway between the wall's
            // and the side's.
            Vec3 bn = normalized(wall + Vec3{side, 0.0f, 0.0f});
            quad(s, at(outline[i], side * wd), at(outline[j], side * wd), at(inset[j], side * t),
                 at(inset[i], side * t), bn);
        }
    }
}

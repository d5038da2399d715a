// Ear clipping for simple polygons (polygon.h). O(n^3) in the worst case, which is
// fine for outlines of tens of points (icons, extruded heads).
#include "platform/math/polygon.h"

#include <algorithm>
#include <cmath>

namespace Polygon {

float signed_area(const std::vector<Vec2>& p) {
    double a = 0.0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a * 0.5);
}

namespace {

bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
    float d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

bool is_simple(const std::vector<Vec2>& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (segments_cross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

namespace {

double cross3(Vec2 a, Vec2 b, Vec2 c) {
    return (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
}

// p inside or on the border of the triangle (a, b, c) of orientation `orient`.
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, double orient, double eps) {
    return cross3(a, b, p) * orient >= -eps && cross3(b, c, p) * orient >= -eps &&
           cross3(c, a, p) * orient >= -eps;
}

}  // namespace

std::vector<std::array<int, 3>> triangulate(const std::vector<Vec2>& points) {
    std::vector<std::array<int, 3>> out;
    if (points.size() < 3) return out;
    float lo_x = points[0].x, hi_x = lo_x, lo_y = points[0].y, hi_y = lo_y;
    for (const Vec2& p : points) {
        lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x);
        lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
    }
    double extent = std::max(double(hi_x) - lo_x, double(hi_y) - lo_y);
    double eps = extent * extent * 1e-9;  // areas below this count as zero
    double area = signed_area(points);
    if (!(std::fabs(area) > eps)) return out;
    double orient = area > 0.0 ? 1.0 : -1.0;

    // Working ring of indices, repeated neighbours dropped.
    std::vector<int> ring;
    for (int i = 0; i < int(points.size()); ++i) {
        if (!ring.empty() && (points[size_t(ring.back())] - points[size_t(i)]).length() <= 0.0f) continue;
        ring.push_back(i);
    }
    while (ring.size() > 1 && (points[size_t(ring.back())] - points[size_t(ring.front())]).length() <= 0.0f)
        ring.pop_back();

    auto P = [&](int ring_pos) { return points[size_t(ring[size_t(ring_pos)])]; };
    while (ring.size() > 3) {
        int m = int(ring.size());
        int chosen = -1;
        bool emit = true;
        for (int i = 0; i < m && chosen < 0; ++i) {
            int ip = (i + m - 1) % m, in = (i + 1) % m;
            Vec2 a = P(ip), b = P(i), c = P(in);
            double turn = cross3(a, b, c) * orient;
            if (std::fabs(turn) <= eps) {  // collinear (or a zero-width spike): drop it
                chosen = i;
                emit = false;
                break;
            }
            if (turn < 0.0) continue;  // reflex
            bool ear = true;
            for (int j = 0; j < m && ear; ++j) {
                if (j == ip || j == i || j == in) continue;
                Vec2 q = P(j);
                if (q == a || q == b || q == c) continue;
                if (in_triangle(q, a, b, c, orient, eps)) ear = false;
            }
            if (ear) chosen = i;
        }
        if (chosen < 0) {
            // No ear: the outline crosses itself or rounding bit us. Clip the most
            // convex corner anyway so the loop always ends.
            double best = -1e300;
            for (int i = 0; i < m; ++i) {
                double t = cross3(P((i + m - 1) % m), P(i), P((i + 1) % m)) * orient;
                if (t > best) best = t, chosen = i;
            }
            emit = best > eps;
        }
        if (emit)
            out.push_back(
                {ring[size_t((chosen + m - 1) % m)], ring[size_t(chosen)], ring[size_t((chosen + 1) % m)]});
        ring.erase(ring.begin() + chosen);
    }
    if (ring.size() == 3 && std::fabs(cross3(P(0), P(1), P(2))) > eps)
        out.push_back({ring[0], ring[1], ring[2]});
    return out;
}

}  // namespace Polygon

// 2D polygon helpers for meshes and icons: signed area and triangulation of a
// simple polygon (no self-crossings) by ear clipping.
#pragma once

#include <array>
#include <vector>

#include "platform/math/math3d.h"

namespace Polygon {

// Positive for a counter-clockwise outline (x right, y up).
float signed_area(const std::vector<Vec2>& points);

// True when no two edges of the closed outline that share no corner cross each
// other (the outline may then be triangulated and filled).
bool is_simple(const std::vector<Vec2>& points);

// Triangles covering a simple polygon, as index triples into `points`. Each
// triangle turns the same way as the outline, so their signed areas add up to the
// outline's. Collinear and repeated points are allowed (they may end up in no
// triangle); fewer than 3 points, or zero area, give no triangles. Always ends,
// even on a self-crossing outline (its cover is then only approximate).
std::vector<std::array<int, 3>> triangulate(const std::vector<Vec2>& points);

}  // namespace Polygon

// Piece icons: the silhouettes built once per type from the mesh profiles, drawn by
// scaling them into the control's centred square.
#include "ui/piece_icon.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/math/polygon.h"
#include "ui/ui_theme.h"
#include "view/piece_meshes.h"

namespace {

// Draws a chess piece as flat polygons, filled and outlined, with an optional plate behind. build
// turns the mesh profiles into polygons in a unit square with y pointing down, and cache keeps
// them per type along with their triangles, so later draws only scale points. draw asks
// icon_square for the centred tile and piece_rect for the square the unit coordinates are
// stretched over. The two differ only with a plate, where the silhouette is enlarged or shrunk to
// suit the tile.
constexpr float PI = 3.14159265358979f;

std::vector<Vec2> mapped(const std::vector<Vec2>& piece_points) {
    std::vector<Vec2> out;
    out.reserve(piece_points.size());
    for (Vec2 p : piece_points) out.push_back(PieceIcon::_map(p));
    return out;
}

// The body comes first and the piece's own details after it; draw keeps this order, so the details
// lie over the body. A type without a profile gives no polygons.
std::vector<std::vector<Vec2>> build(int type) {
    std::vector<std::vector<Vec2>> out;
    std::vector<Vec2> prof = PieceMeshes::profile(type);
    if (prof.empty()) return out;

    // Body: the profile on the right, then back down on the left.
    std::vector<Vec2> body;
    body.reserve(prof.size() * 2);
    for (Vec2 p : prof) body.push_back(PieceIcon::_map({p.x, p.y}));
    // A top point on the axis, x = 0, is mirrored onto itself; _clean drops the second copy.
    for (auto it = prof.rbegin(); it != prof.rend(); ++it) body.push_back(PieceIcon::_map({-it->x, it->y}));
    out.push_back(PieceIcon::_clean(body));

    switch (type) {
        case Chess::KNIGHT: {
            std::vector<Vec2> head;
            // The minus sign turns the head to face the other way and 1.15 widens it: x = 0.2
            // becomes -0.23.
            for (Vec2 p : PieceMeshes::knight_outline()) head.push_back({-1.15f * p.x, p.y});
            out.push_back(mapped(head));
            break;
        }
        case Chess::KING:
            out.push_back(mapped({{-0.03f, 1.17f},
                                  {0.03f, 1.17f},
                                  {0.03f, 1.25f},
                                  {0.085f, 1.25f},
                                  {0.085f, 1.31f},
                                  {0.03f, 1.31f},
                                  {0.03f, 1.38f},
                                  {-0.03f, 1.38f},
                                  {-0.03f, 1.31f},
                                  {-0.085f, 1.31f},
                                  {-0.085f, 1.25f},
                                  {-0.03f, 1.25f}}));
            break;
        case Chess::ROOK:
            // Three battlements 0.1 wide with gaps of 0.06: -0.21 to -0.11, -0.05 to 0.05 and 0.11
            // to 0.21, even about the axis.
            for (float x0 : {-0.21f, -0.05f, 0.11f})
                out.push_back(mapped({{x0, 0.72f}, {x0 + 0.1f, 0.72f}, {x0 + 0.1f, 0.8f}, {x0, 0.8f}}));
            break;
        case Chess::QUEEN:
            out.push_back(mapped({{-0.2f, 0.98f},
                                  {-0.21f, 1.15f},
                                  {-0.15f, 1.05f},
                                  {-0.1f, 1.13f},
                                  {-0.05f, 1.05f},
                                  {0.0f, 1.18f},
                                  {0.05f, 1.05f},
                                  {0.1f, 1.13f},
                                  {0.15f, 1.05f},
                                  {0.21f, 1.15f},
                                  {0.2f, 0.98f}}));
            // The centre is mapped but the radius is already in unit-square terms. Mapping the
            // circle's points instead would flatten it, as _map shrinks heights and not widths.
            out.push_back(PieceIcon::_circle(PieceIcon::_map({0.0f, 1.22f}), 0.04f));
            break;
        default:
            break;
    }
    return out;
}

struct Cache {
    std::vector<std::vector<Vec2>> polygons;
    std::vector<PieceIcon::Shape> shapes;
};

const Cache& cache(int type) {
    static std::map<int, Cache> s_shapes;
    // Types outside pawn to king share the entry 0, so odd values don't add entries to the map.
    if (type < Chess::PAWN || type > Chess::KING) type = 0;
    auto it = s_shapes.find(type);
    if (it != s_shapes.end()) return it->second;
    Cache c;
    c.polygons = build(type);
    for (const auto& poly : c.polygons) {
        PieceIcon::Shape s;
        s.points = poly;
        // Fewer than three points or a self-crossing outline gets no triangles. Such a shape isn't
        // fillable, and draw then gives it an outline alone.
        if (poly.size() >= 3 && Polygon::is_simple(poly)) s.triangles = Polygon::triangulate(poly);
        s.fillable = !s.triangles.empty();
        c.shapes.push_back(std::move(s));
    }
    // A std::map doesn't move its entries when it grows, so the references handed out by shapes
    // and shape_data stay valid.
    return s_shapes.emplace(type, std::move(c)).first->second;
}

}  // namespace

PieceIcon::PieceIcon(int piece, float min_size, std::string name) : Control(std::move(name)), _piece(piece) {
    set_min_size({min_size, min_size});
    mouse_filter = MouseFilter::IGNORE;
}

// Centres x on 0.5 and turns y over: height 0 lands at 0.97 and height 1.45 at 0.07, which leaves
// a margin below and above.
Vec2 PieceIcon::_map(Vec2 p) {
    return {0.5f + p.x, 1.0f - (p.y / 1.45f) * 0.9f - 0.03f};
}

// Each point is compared with the last one kept, so a run of nearly equal points shrinks to its
// first.
std::vector<Vec2> PieceIcon::_clean(const std::vector<Vec2>& points) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (Vec2 p : points)
        if (out.empty() || (p - out.back()).length() >= 0.0001f) out.push_back(p);
    return out;
}

// Starts at the right and stops one step before the full turn, so the first point isn't repeated:
// a count of 4 gives 0, 90, 180 and 270 degrees. A count of 0 or less gives no points.
std::vector<Vec2> PieceIcon::_circle(Vec2 center, float radius, int count) {
    std::vector<Vec2> out;
    out.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        float a = 2.0f * PI * float(i) / float(count);
        out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
    }
    return out;
}

const std::vector<std::vector<Vec2>>& PieceIcon::shapes(int type) {
    return cache(type).polygons;
}

const std::vector<PieceIcon::Shape>& PieceIcon::shape_data(int type) {
    return cache(type).shapes;
}

// A side of 96 gives 3.36; below about 29 the line stays at 1 so that it doesn't fade out.
float PieceIcon::line_width(float side) {
    return std::max(1.0f, 0.035f * side);
}

// A 100 by 60 rectangle at the origin gives a square of 60 at x = 20. Negative sizes count as 0,
// which draw takes as nothing to draw.
Rect2 PieceIcon::icon_square(const Rect2& r) {
    float s = std::max(0.0f, std::min(r.w, r.h));
    return {r.x + (r.w - s) * 0.5f, r.y + (r.h - s) * 0.5f, s, s};
}

Rect2 PieceIcon::piece_rect(const Rect2& r) const {
    const Rect2 sq = icon_square(r);
    const auto& shapes = shape_data(Chess::piece_type(_piece));
    if (!plate || sq.w <= 0.0f || shapes.empty()) return sq;
    // Starts inside out, so the first point sets both corners.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const Shape& s : shapes)
        for (Vec2 p : s.points)
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    // The silhouette's bounds fill 82% of the tile's height, centred.
    const float k = sq.h * 0.82f / std::max(hi.y - lo.y, 0.01f);
    // Taking the middle times k from the tile's centre puts the silhouette's centre there, not the
    // unit square's. In a tile of 100, bounds 0.8 high give k = 82 / 0.8 = 102.5, so the returned
    // square can be larger than the tile.
    const Vec2 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    return {sq.x + sq.w * 0.5f - mid.x * k, sq.y + sq.h * 0.5f - mid.y * k, k, k};
}

void PieceIcon::draw(Canvas& canvas) {
    const Rect2 tile = icon_square(rect());
    if (tile.w <= 0.0f) return;
    bool white = Chess::piece_color(_piece) == Chess::WHITE;
    if (plate) {
        BoxPaint paint;
        paint.fill = white ? PLATE_DARK : PLATE_LIGHT;
        paint.border = white ? UiTheme::GOLD_DARK : Color::hex(0x6b4a2a);
        paint.radius = {tile.h * 0.22f, tile.h * 0.22f, tile.h * 0.22f, tile.h * 0.22f};
        const float bw = std::max(1.0f, tile.h * 0.05f);
        paint.border_width = {bw, bw, bw, bw};
        canvas.draw_box(tile, paint);
    }
    const Rect2 sq = piece_rect(rect());
    Color fill = white ? IVORY_FILL : EBONY_FILL;
    Color line = white ? IVORY_LINE : EBONY_LINE;
    // Taken from the tile and not from the scaled square, so low and tall pieces on plates get
    // equally heavy outlines.
    float width = line_width(tile.w);
    // Kept between calls so its memory is reused from shape to shape.
    static std::vector<Vec2> pts;  // one UI thread
    for (const Shape& s : shape_data(Chess::piece_type(_piece))) {
        pts.resize(s.points.size());
        for (size_t i = 0; i < s.points.size(); ++i)
            pts[i] = {sq.x + s.points[i].x * sq.w, sq.y + s.points[i].y * sq.h};
        // The triangles were worked out in the unit square and still fit, because scaling keeps
        // the points' order and shape. The outline follows the fill so that it stays on top.
        if (s.fillable) canvas.draw_polygon(pts, s.triangles, fill);
        canvas.draw_polyline(pts, width, line, true);
    }
}

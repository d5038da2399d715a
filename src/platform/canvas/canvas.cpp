/*
 * Builds the draw list of one frame on the CPU: vertices in pixels, indices, and batches that each
 * carry one clip and at most one texture or atlas. begin empties the list and both stacks, so it
 * comes before the frame's pushes and draws. Draws read the current layer for position, scale and
 * tint, and the current clip through _use. _use has to run before indices are added, because they
 * are counted on the last batch. Later draws lie over earlier ones in list order, and same_list
 * tells whether two finished lists are equal.
 */
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/canvas/font.h"
#include "platform/math/polygon.h"
#include "platform/scene/texture.h"

Rect2 Rect2::intersection(const Rect2& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {

// Clamping comes first, so values outside 0..1 cannot wrap around in the byte; 0.5 gives 127.5,
// which rounds to 128.
uint8_t to_byte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void put_color(uint8_t out[4], Color c) {
    out[0] = to_byte(c.r);
    out[1] = to_byte(c.g);
    out[2] = to_byte(c.b);
    out[3] = to_byte(c.a);
}

Vec2 perp(Vec2 d) {
    return {-d.y, d.x};
}

}  // namespace

// ---------------------------------------------------------------- frame and state

void Canvas::begin(int width, int height, float pixel_scale) {
    _width = width;
    _height = height;
    // Zero, negative and NaN scales all fail the test and become 1, since clip_rect and draw_text
    // later divide by values derived from this scale.
    _base_scale = pixel_scale > 0.0f ? pixel_scale : 1.0f;
    // The bottom layer already holds the pixel scale, so pushed layers multiply onto it and one
    // scale leads from layer units to pixels.
    _layer = {_base_scale, {}, {}};
    _layers.clear();
    _clip = {false, 0, 0, 0, 0};
    _clips.clear();
    _vertices.clear();
    _indices.clear();
    _batches.clear();
}

// The rectangle is turned into pixels with the layer current at this moment, so a layer pushed
// afterwards does not move the clip. A nested clip can only shrink the one around it.
void Canvas::push_clip(const Rect2& rect) {
    _clips.push_back(_clip);
    Vec2 a = _px(rect.position()), b = _px({rect.right(), rect.bottom()});
    Clip c{true, a.x, a.y, b.x, b.y};
    if (_clip.on) {
        c.x0 = std::max(c.x0, _clip.x0);
        c.y0 = std::max(c.y0, _clip.y0);
        c.x1 = std::min(c.x1, _clip.x1);
        c.y1 = std::min(c.y1, _clip.y1);
    }
    // Disjoint clips would end up inside out: an outer 0..100 with an inner 150..200 gives x0 =
    // 150 and x1 = 100. Raising x1 to 150 leaves an empty clip of width 0.
    c.x1 = std::max(c.x1, c.x0);
    c.y1 = std::max(c.y1, c.y0);
    _clip = c;
}

void Canvas::pop_clip() {
    // A pop without a matching push leaves the current clip as it is.
    if (_clips.empty()) return;
    _clip = _clips.back();
    _clips.pop_back();
}

void Canvas::push_layer(float opacity, float scale, Vec2 pivot, Color modulate) {
    _layers.push_back(_layer);
    Layer l = _layer;
    l.color = {l.color.r * modulate.r, l.color.g * modulate.g, l.color.b * modulate.b,
               l.color.a * modulate.a * std::clamp(opacity, 0.0f, 1.0f)};
    // Shifts the layer so that the pivot, given in the parent layer's units, stays on the same
    // pixel. With parent scale 2, offset 0, scale 0.5 and pivot x 100, the pivot was at 200; the
    // offset becomes 100, the new scale 1, and 100 + 100 is 200 again. This must run before the
    // next line, as it needs the parent's scale.
    l.offset = l.offset + pivot * ((1.0f - scale) * l.scale);
    l.scale *= scale;
    _layer = l;
}

void Canvas::pop_layer() {
    if (_layers.empty()) return;
    _layer = _layers.back();
    _layers.pop_back();
}

// Undoes the layer's offset and scale, so the answer is in the units that draw calls take now and
// changes with the layer. Without a clip it is a huge rectangle around the origin, so callers can
// test against it without a special case.
Rect2 Canvas::clip_rect() const {
    if (!_clip.on) return {-1e9f, -1e9f, 2e9f, 2e9f};
    float k = 1.0f / _layer.scale;
    return {(_clip.x0 - _layer.offset.x) * k, (_clip.y0 - _layer.offset.y) * k, (_clip.x1 - _clip.x0) * k,
            (_clip.y1 - _clip.y0) * k};
}

// Clamped like the atlases are, so absurd sizes can't overflow the conversion.
int Canvas::text_pixel_size(float size) const {
    // Uses the base scale and not the layer's, so a layer that is being animated keeps asking for
    // the same bitmap size. Size 16 at base scale 1.5 gives 24.
    float px = size * _base_scale;
    if (!(px >= 1.0f)) return 1;  // also NaN
    return int(std::lround(std::min(px, 512.0f)));
}

Color Canvas::_tint(Color c) const {
    return {c.r * _layer.color.r, c.g * _layer.color.g, c.b * _layer.color.b, c.a * _layer.color.a};
}

// ---------------------------------------------------------------- list building

// Textureless draws (boxes, plain fills) join whatever batch is open; images and
// text need their texture bound, so they start a batch when it changes.
void Canvas::_use(const Texture* texture, FontAtlas* atlas) {
    bool need_texture = texture || atlas;
    if (!_batches.empty()) {
        CanvasBatch& b = _batches.back();
        // Clips are compared after rounding outward to whole pixels, the form a batch stores, so
        // clips that differ only within a pixel can share a batch. A span of 10.4..20.2 is stored
        // as start 10 and width 11.
        bool same_clip =
            b.clipped == _clip.on &&
            (!_clip.on || (b.clip_x == int(std::floor(_clip.x0)) && b.clip_y == int(std::floor(_clip.y0)) &&
                           b.clip_w == int(std::ceil(_clip.x1)) - int(std::floor(_clip.x0)) &&
                           b.clip_h == int(std::ceil(_clip.y1)) - int(std::floor(_clip.y0))));
        if (same_clip) {
            if (!need_texture) return;
            if (b.texture == texture && b.atlas == atlas) return;
            if (!b.texture && !b.atlas) {  // nothing sampled yet: adopt the texture
                b.texture = texture;
                b.atlas = atlas;
                return;
            }
        }
    }
    CanvasBatch b;
    b.texture = texture;
    b.atlas = atlas;
    b.clipped = _clip.on;
    if (_clip.on) {
        b.clip_x = int(std::floor(_clip.x0));
        b.clip_y = int(std::floor(_clip.y0));
        b.clip_w = int(std::ceil(_clip.x1)) - b.clip_x;
        b.clip_h = int(std::ceil(_clip.y1)) - b.clip_y;
    }
    // The batch starts at the present end of the index list and owns what is appended until the
    // next batch opens, which keeps the ranges contiguous and in draw order.
    b.first_index = uint32_t(_indices.size());
    _batches.push_back(b);
}

uint32_t Canvas::_vertex(float x, float y, float u, float v, Color c, CanvasVertex::Mode mode) {
    // Value-initialised so that fields a draw does not set hold the same bytes every time;
    // same_list compares vertices byte by byte.
    CanvasVertex vx{};
    vx.x = x;
    vx.y = y;
    vx.u = u;
    vx.v = v;
    put_color(vx.color, c);
    vx.mode = float(mode);
    _vertices.push_back(vx);
    return uint32_t(_vertices.size() - 1);
}

// Takes the corners in order around the quad and splits it along a-c. A batch must already be
// open, since back() on an empty list is undefined.
void Canvas::_quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    _indices.insert(_indices.end(), {a, b, c, a, c, d});
    _batches.back().index_count += 6;
}

void Canvas::_image_quad(Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, Color c) {
    auto mode = CanvasVertex::IMAGE;
    uint32_t a = _vertex(p0.x, p0.y, u0, v0, c, mode);
    uint32_t b = _vertex(p1.x, p0.y, u1, v0, c, mode);
    uint32_t d = _vertex(p1.x, p1.y, u1, v1, c, mode);
    uint32_t e = _vertex(p0.x, p1.y, u0, v1, c, mode);
    _quad(a, b, d, e);
}

// One quad covering the box (in pixels) grown by `grow`; the fragment stage works out
// the shape from the box-relative position carried in u, v.
void Canvas::_box_quad(Rect2 r, float grow, const BoxPaint& paint, CanvasVertex::Mode mode, Color fill,
                       float soft) {
    // The box arrives in pixels, but the radii and border widths in paint are still in layer
    // units, so they are scaled by k below.
    float k = _layer.scale;
    float hx = r.w * 0.5f, hy = r.h * 0.5f;
    // A corner radius may reach half the shorter side at most: a 40 by 20 box caps it at 10, so
    // neighbouring corners cannot overlap.
    float max_r = std::min(hx, hy);
    Color border = _tint(paint.border);
    uint32_t first = uint32_t(_vertices.size());
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        // u and v hold the distance from the box centre and run past the half size by `grow`: half
        // width 20 with grow 1 gives -21 to 21.
        float ux = sx[i] * (hx + grow), uy = sy[i] * (hy + grow);
        uint32_t idx = _vertex(r.x + hx + ux, r.y + hy + uy, ux, uy, fill, mode);
        // Valid only until the next _vertex call, which may reallocate the list; hence it is
        // fetched anew for each corner.
        CanvasVertex& v = _vertices[idx];
        put_color(v.color2, border);
        v.half[0] = hx;
        v.half[1] = hy;
        for (int c = 0; c < 4; ++c) {
            v.radius[c] = std::clamp(paint.radius[c] * k, 0.0f, max_r);
            v.border[c] = mode == CanvasVertex::BOX ? std::max(0.0f, paint.border_width[c] * k) : 0.0f;
        }
        v.soft = soft;
    }
    _quad(first, first + 1, first + 2, first + 3);
}

void Canvas::draw_box(const Rect2& rect, const BoxPaint& paint) {
    if (rect.w <= 0 || rect.h <= 0) return;
    _use(nullptr, nullptr);
    float k = _layer.scale;
    Vec2 a = _px(rect.position());
    Rect2 r{a.x, a.y, rect.w * k, rect.h * k};
    if (paint.shadow.a > 0.0f && paint.shadow_size > 0.0f) {
        // The blur serves twice: it widens the quad, so the soft edge has room outside the box,
        // and it is passed on as the softness.
        float blur = paint.shadow_size * k;
        Rect2 s{r.x + paint.shadow_offset.x * k, r.y + paint.shadow_offset.y * k, r.w, r.h};
        _box_quad(s, blur, paint, CanvasVertex::BOX_SHADOW, _tint(paint.shadow), blur);
    }
    bool any_border =
        paint.border.a > 0.0f &&
        std::any_of(paint.border_width.begin(), paint.border_width.end(), [](float w) { return w > 0.0f; });
    if (paint.fill.a <= 0.0f && !any_border) return;
    BoxPaint p = paint;
    // Widths set with an invisible border colour are dropped, so the vertices carry no border at
    // all.
    if (!any_border) p.border_width = {0, 0, 0, 0};
    _box_quad(r, 1.0f, p, CanvasVertex::BOX, _tint(paint.fill), 0.0f);
}

void Canvas::draw_rect(const Rect2& rect, Color color) {
    BoxPaint p;
    p.fill = color;
    draw_box(rect, p);
}

void Canvas::draw_image(const Texture* texture, const Rect2& rect, Color modulate, const Rect2& uv) {
    if (!texture || rect.w <= 0 || rect.h <= 0) return;
    _use(texture, nullptr);
    _image_quad(_px(rect.position()), _px({rect.right(), rect.bottom()}), uv.x, uv.y, uv.right(), uv.bottom(),
                _tint(modulate));
}

void Canvas::draw_nine_slice(const Texture* texture, const Rect2& rect, std::array<float, 4> m,
                             bool draw_center, Color modulate) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0 || rect.w <= 0 || rect.h <= 0) return;
    _use(texture, nullptr);
    float tw = float(texture->width()), th = float(texture->height());
    // Corners shrink together when the box is smaller than the margins.
    float fx = std::min(1.0f, rect.w / std::max(1e-3f, m[0] + m[2]));
    // Margins of 10 and 10 in a height of 10 give fy = 0.5, so each corner gets 5 and the middle
    // row vanishes. The small floor avoids dividing by zero when both margins are 0.
    float fy = std::min(1.0f, rect.h / std::max(1e-3f, m[1] + m[3]));
    float xs[4] = {rect.x, rect.x + m[0] * fx, rect.right() - m[2] * fx, rect.right()};
    float ys[4] = {rect.y, rect.y + m[1] * fy, rect.bottom() - m[3] * fy, rect.bottom()};
    // Texture cuts use the unshrunk margins, so a shrunken corner still shows its whole piece of
    // the texture. The margins are ordered left, top, right, bottom, and count as texels here but
    // as layer units in xs and ys.
    float us[4] = {0, m[0] / tw, 1 - m[2] / tw, 1};
    float vs[4] = {0, m[1] / th, 1 - m[3] / th, 1};
    Color c = _tint(modulate);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !draw_center) continue;
            // Skips cells without area, such as the edges of a margin of 0 or a middle squeezed
            // away.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            _image_quad(_px({xs[i], ys[j]}), _px({xs[i + 1], ys[j + 1]}), us[i], vs[j], us[i + 1], vs[j + 1],
                        c);
        }
}

void Canvas::draw_text(Font& font, float size, Vec2 origin, std::string_view text, Color color,
                       const TextShadow* shadow) {
    if (text.empty() || size <= 0.0f) return;
    float exact_px = size * _layer.scale;
    int px = text_pixel_size(size);
    // Outside a scaled layer, bitmaps are drawn 1:1 on whole pixels (sharp), while the
    // pen still advances by the exact size so widths match what layout measured. A
    // scaled layer (a dialog growing in) stretches the bitmaps instead.
    bool snap = std::abs(_layer.scale - _base_scale) <= 1e-6f * _base_scale;
    // Stretches the bitmap from the size it was made at to the size wanted: size 16 at base scale
    // 1 in a layer scaled to 0.5 gives exact_px 8, px 16 and k 0.5.
    float k = snap ? 1.0f : exact_px / float(px);
    Vec2 start = _px(origin);
    if (snap) start = {std::round(start.x), std::round(start.y)};

    // Lays out the whole text once per call, so the shadow and the text go through the same
    // kerning and advances and stay aligned.
    auto emit = [&](FontAtlas& atlas, Vec2 pen0, Color c, CanvasVertex::Mode mode) {
        _use(nullptr, &atlas);
        float pen = pen0.x;
        uint32_t prev = 0;
        for (size_t i = 0; i < text.size();) {
            // utf8_next moves i forward; the loop has no step of its own.
            uint32_t cp = utf8_next(text, i);
            if (prev) pen += font.kerning(prev, cp, exact_px);
            prev = cp;
            const AtlasGlyph& g = atlas.glyph(cp);
            // A glyph without a bitmap, such as a space, adds no quad but still moves the pen
            // below.
            if (g.w > 0) {
                float gx = (snap ? std::round(pen) : pen) + float(g.x_off) * k;
                float gy = pen0.y + float(g.y_off) * k;
                float gx1 = gx + float(g.w) * k, gy1 = gy + float(g.h) * k;
                // Atlas coordinates stay in texels: the atlas may grow while this frame is built.
                uint32_t a = _vertex(gx, gy, float(g.ax), float(g.ay), c, mode);
                uint32_t b = _vertex(gx1, gy, float(g.ax + g.w), float(g.ay), c, mode);
                uint32_t d = _vertex(gx1, gy1, float(g.ax + g.w), float(g.ay + g.h), c, mode);
                uint32_t e = _vertex(gx, gy1, float(g.ax), float(g.ay + g.h), c, mode);
                _quad(a, b, d, e);
            }
            pen += font.advance(cp, exact_px);
        }
    };
    if (shadow && shadow->color.a > 0.0f) {
        Vec2 off = shadow->offset * _layer.scale;
        if (snap) off = {std::round(off.x), std::round(off.y)};
        // The spread is baked into the atlas at the base scale, like px, and k stretches it with
        // the glyphs; the offset above has to take the layer scale itself. A spread of 2 at base
        // scale 1.5 becomes 3.
        int spread = std::clamp(int(std::lround(shadow->spread * _base_scale)), 0, 32);
        if (spread > 0)
            emit(font.atlas(px, spread), start + off, _tint(shadow->color), CanvasVertex::SOFT_FIELD);
        else
            emit(font.atlas(px), start + off, _tint(shadow->color), CanvasVertex::COVERAGE);
    }
    emit(font.atlas(px), start, _tint(color), CanvasVertex::COVERAGE);
}

// A band along a closed or open line of pixel points: the core at full colour and a
// one-pixel fringe fading out on each side, so edges look smooth without multisampling.
void Canvas::_strip(const std::vector<Vec2>& p, float half, Color color, bool closed) {
    size_t n = p.size();
    if (n < 2) return;
    // Keeps the line's colour with zero alpha, so the fringe fades without shifting towards black.
    Color clear{color.r, color.g, color.b, 0.0f};
    // The fringe straddles the true edge: half = 2 gives a core to 1.5 and a fringe to 2.5, with
    // half the alpha at 2. At 0.5 or below the core has no width and just the two fringes remain.
    float core = std::max(0.0f, half - 0.5f);
    // Lines thinner than a pixel keep a one-pixel core and fade instead.
    if (half < 0.5f) color.a *= half * 2.0f;
    auto seg_normal = [&](size_t i) { return normalized(perp(p[(i + 1) % n] - p[i])); };
    uint32_t base = uint32_t(_vertices.size());
    for (size_t i = 0; i < n; ++i) {
        Vec2 nrm;
        float len = 1.0f;
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        Vec2 n_in = has_prev ? seg_normal((i + n - 1) % n) : Vec2{};
        Vec2 n_out = has_next ? seg_normal(i) : Vec2{};
        if (has_prev && has_next) {
            // The joint points along the average of both segment normals, and c is the cosine
            // between that and either normal. Dividing by c keeps the line's width through the
            // bend: a right angle has c = 0.707 and len = 1.414. The 0.25 limit keeps a spike
            // within four times the normal reach.
            nrm = normalized(n_in + n_out);
            float c = dot(nrm, n_out);
            if (nrm.length() < 0.5f || c < 0.25f) {  // hairpin: fall back to a square end
                nrm = n_out;
                c = 1.0f;
            }
            len = 1.0f / c;
        } else {
            nrm = has_next ? n_out : n_in;
        }
        Vec2 q = p[i];
        float inner = core * len, outer = (core + 1.0f) * len;
        _vertex(q.x + nrm.x * outer, q.y + nrm.y * outer, 0, 0, clear, CanvasVertex::PLAIN);
        _vertex(q.x + nrm.x * inner, q.y + nrm.y * inner, 0, 0, color, CanvasVertex::PLAIN);
        _vertex(q.x - nrm.x * inner, q.y - nrm.y * inner, 0, 0, color, CanvasVertex::PLAIN);
        _vertex(q.x - nrm.x * outer, q.y - nrm.y * outer, 0, 0, clear, CanvasVertex::PLAIN);
    }
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        uint32_t a = base + uint32_t(i) * 4, b = base + uint32_t((i + 1) % n) * 4;
        // Each point owns four vertices across the line, so a segment is three quads: fringe,
        // core, fringe.
        for (uint32_t s = 0; s < 3; ++s) _quad(a + s, b + s, b + s + 1, a + s + 1);
    }
}

void Canvas::draw_polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) {
    if (points.size() < 2 || width <= 0.0f) return;
    _use(nullptr, nullptr);
    _scratch.clear();
    for (Vec2 q : points) {
        Vec2 px = _px(q);
        // Points that fall together in pixels are dropped, because a segment without length has no
        // direction to take a normal from.
        if (_scratch.empty() || (px - _scratch.back()).length() > 1e-3f) _scratch.push_back(px);
    }
    if (closed && _scratch.size() > 2 && (_scratch.front() - _scratch.back()).length() <= 1e-3f)
        _scratch.pop_back();
    // A closed line needs three distinct points; with two left it is drawn as an open segment
    // instead of running back over itself.
    _strip(_scratch, width * 0.5f * _layer.scale, _tint(color), closed && _scratch.size() > 2);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, Color color) {
    // An outline that crosses itself draws nothing, as it is not passed on to be triangulated.
    if (points.size() < 3 || !Polygon::is_simple(points)) return;
    draw_polygon(points, Polygon::triangulate(points), color);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, const std::vector<std::array<int, 3>>& tris,
                          Color color) {
    if (points.size() < 3 || tris.empty()) return;
    // All indices are checked before anything is appended, so a bad triangle leaves the draw list
    // untouched.
    for (const auto& t : tris)
        for (int k : t)
            if (k < 0 || size_t(k) >= points.size()) return;
    _use(nullptr, nullptr);
    Color c = _tint(color);
    uint32_t base = uint32_t(_vertices.size());
    std::vector<Vec2> px(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        px[i] = _px(points[i]);
        _vertex(px[i].x, px[i].y, 0, 0, c, CanvasVertex::PLAIN);
    }
    for (auto& t : tris) {
        _indices.insert(_indices.end(),
                        {base + uint32_t(t[0]), base + uint32_t(t[1]), base + uint32_t(t[2])});
        _batches.back().index_count += 3;
    }
    // Fringe: one pixel outward along the outline, fading to clear.
    float area = Polygon::signed_area(px);
    // perp turns (1, 0) into (0, 1), which points into the polygon when the area is positive, so
    // the side is flipped to -1 there.
    float side = area > 0 ? -1.0f : 1.0f;  // which normal points outward
    size_t n = px.size();
    Color clear{c.r, c.g, c.b, 0.0f};
    uint32_t fb = uint32_t(_vertices.size());
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = normalized(perp(px[i] - px[(i + n - 1) % n])), b = normalized(perp(px[(i + 1) % n] - px[i]));
        Vec2 nrm = normalized(a + b);
        // Lengthens the corner offset so the fringe stays one pixel wide along both edges, 1.41 at
        // a right angle; the floor stops sharp corners at four pixels.
        float cs = std::max(0.25f, dot(nrm, b));
        Vec2 o = px[i] + nrm * (side / cs);
        // The fringe has its own vertices, an outline point and an outer point per corner, so
        // corner i sits at fb + 2 * i for the quads below.
        _vertex(px[i].x, px[i].y, 0, 0, c, CanvasVertex::PLAIN);
        _vertex(o.x, o.y, 0, 0, clear, CanvasVertex::PLAIN);
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = fb + uint32_t(i) * 2, b = fb + uint32_t((i + 1) % n) * 2;
        _quad(a, b, b + 1, a + 1);
    }
}

bool Canvas::same_list(const Canvas& other) const {
    if (_width != other._width || _height != other._height || _vertices.size() != other._vertices.size() ||
        _indices != other._indices || _batches.size() != other._batches.size())
        return false;
    // The vertex has no padding: its bytes are its value.
    static_assert(sizeof(CanvasVertex) == 18 * sizeof(float));
    // An empty list is skipped because its data() may be null, which memcmp must not be given.
    if (!_vertices.empty() &&
        std::memcmp(_vertices.data(), other._vertices.data(), _vertices.size() * sizeof(CanvasVertex)) != 0)
        return false;
    for (size_t i = 0; i < _batches.size(); ++i) {
        const CanvasBatch& a = _batches[i];
        const CanvasBatch& b = other._batches[i];
        // Textures and atlases are compared by address, so equal lists say nothing about whether
        // the pixels behind them have changed.
        if (a.texture != b.texture || a.atlas != b.atlas || a.clipped != b.clipped || a.clip_x != b.clip_x ||
            a.clip_y != b.clip_y || a.clip_w != b.clip_w || a.clip_h != b.clip_h ||
            a.first_index != b.first_index || a.index_count != b.index_count)
            return false;
    }
    return true;
}

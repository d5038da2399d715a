// The 2D draw list of the UI: boxes with rounded corners, borders and soft shadows,
// images and nine-slices, text, polygons and polylines, under clip rectangles and
// inherited opacity/scale layers. Callers draw in UI units; the list holds window
// pixels, ready for a backend (gl_canvas.h) to draw in one pass. No GL here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/math3d.h"

class Font;
class FontAtlas;
class Texture;

// ---- Rectangles ----
struct Rect2 {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    constexpr Rect2() = default;
    constexpr Rect2(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    constexpr Vec2 position() const { return {x, y}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // Half-open: the right and bottom edges belong to the neighbour.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect2 intersection(const Rect2& o) const;
    // Shrunk by the given amounts per side (negative grows).
    constexpr Rect2 inset(float l, float t, float r, float b) const {
        return {x + l, y + t, w - l - r, h - t - b};
    }
    constexpr bool operator==(const Rect2&) const = default;
};

// ---- What the primitives take ----
// Corners in the order top-left, top-right, bottom-right, bottom-left; sides left, top, right, bottom.
struct BoxPaint {
    Color fill{0, 0, 0, 0};
    Color border{0, 0, 0, 0};
    std::array<float, 4> radius{0, 0, 0, 0};
    std::array<float, 4> border_width{0, 0, 0, 0};
    Color shadow{0, 0, 0, 0};
    float shadow_size = 0.0f;  // how far the soft shadow reaches past the box
    Vec2 shadow_offset{};
};

// A soft shadow under text: the glyphs grown by `spread` and blurred, moved by `offset`.
struct TextShadow {
    Color color{0, 0, 0, 0};
    Vec2 offset{};
    float spread = 0.0f;
};

// ---- What a backend reads ----
// One vertex for every primitive; `mode` picks the fragment shading.
struct CanvasVertex {
    enum Mode : uint8_t {
        IMAGE = 0,       // colour × RGBA texture (a white texture for plain fills)
        COVERAGE = 1,    // colour × the atlas's coverage
        SOFT_FIELD = 2,  // colour × a soft edge read from a distance-field atlas
        BOX = 3,         // rounded box with per-side borders, by signed distance
        BOX_SHADOW = 4,  // blurred rounded box
        PLAIN = 5,       // the vertex colour alone (polygons, lines)
    };
    float x, y;         // window pixels
    float u, v;         // image: 0..1; atlas: texels; box: position relative to the box centre, in pixels
    uint8_t color[4];   // fill colour, straight alpha
    uint8_t color2[4];  // border colour (boxes)
    float half[2];      // box half size in pixels
    float radius[4];    // box corner radii in pixels
    float border[4];    // box border widths in pixels (left, top, right, bottom)
    float mode;         // Mode
    float soft;         // shadow blur in pixels (BOX_SHADOW), or the field's softness
};

// A run of triangles sharing one texture and one clip rectangle.
struct CanvasBatch {
    const Texture* texture = nullptr;  // IMAGE mode: null means plain colour
    FontAtlas* atlas = nullptr;        // COVERAGE / SOFT_FIELD mode
    bool clipped = false;
    int clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;  // window pixels, y down
    uint32_t first_index = 0, index_count = 0;
};

class Canvas {
public:
    // ---- Frame ----
    // Starts a new list for a window of `width` × `height` pixels where one UI unit
    // is `pixel_scale` pixels. Keeps the buffers' capacity.
    void begin(int width, int height, float pixel_scale);
    int width() const { return _width; }
    int height() const { return _height; }
    float pixel_scale() const { return _base_scale; }

    // ---- State stacks (each push needs its pop) ----
    // Everything drawn until pop_clip() is cut to `rect` (inside the current clip).
    void push_clip(const Rect2& rect);
    void pop_clip();
    // Multiplies colours by `modulate` with alpha × `opacity`, and scales by `scale`
    // about `pivot` (UI units), on top of the current layer.
    void push_layer(float opacity, float scale = 1.0f, Vec2 pivot = {}, Color modulate = {});
    void pop_layer();
    // The current clip in UI units of the current layer (for culling); a huge rect when none.
    Rect2 clip_rect() const;

    // ---- Primitives (UI units) ----
    void draw_box(const Rect2& rect, const BoxPaint& paint);
    void draw_rect(const Rect2& rect, Color color);
    // The part `uv` (0..1) of the image stretched over `rect`. A null texture draws nothing.
    void draw_image(const Texture* texture, const Rect2& rect, Color modulate = {},
                    const Rect2& uv = {0, 0, 1, 1});
    // The image cut by margins (image pixels: left, top, right, bottom) into nine
    // parts; corners keep their size (as UI units), edges and middle stretch.
    void draw_nine_slice(const Texture* texture, const Rect2& rect, std::array<float, 4> margins,
                         bool draw_center = true, Color modulate = {});
    // One line of text with its pen starting at `origin` (left end of the baseline).
    // Glyphs are rasterised at the size in window pixels (rounded) and placed on
    // whole pixels, so text stays sharp; a layer's own scale only stretches them.
    void draw_text(Font& font, float size, Vec2 origin, std::string_view text, Color color,
                   const TextShadow* shadow = nullptr);
    // A filled simple polygon (antialiased edge); skipped when it crosses itself.
    void draw_polygon(const std::vector<Vec2>& points, Color color);
    // The same for a polygon whose triangles are known (index triples into `points`,
    // as Polygon::triangulate gives them), so a shape drawn every frame is
    // triangulated once. Draws nothing when an index is out of range.
    void draw_polygon(const std::vector<Vec2>& points, const std::vector<std::array<int, 3>>& triangles,
                      Color color);
    // A line through the points, `width` wide, antialiased; `closed` joins the ends.
    void draw_polyline(const std::vector<Vec2>& points, float width, Color color, bool closed = false);

    // ---- The list ----
    const std::vector<CanvasVertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<CanvasBatch>& batches() const { return _batches; }
    // True when `other` holds the same draw list: drawing either gives the same
    // picture (textures and atlases compared by identity).
    bool same_list(const Canvas& other) const;
    // The pixel size text of `size` UI units is rasterised at (for tests and labels).
    int text_pixel_size(float size) const;

private:
    struct Layer {
        float scale;  // pixels per UI unit
        Vec2 offset;  // pixel position of UI (0, 0)
        Color color;  // multiplied into every colour
    };
    struct Clip {
        bool on;
        float x0, y0, x1, y1;  // pixels
    };
    Vec2 _px(Vec2 p) const {
        return {p.x * _layer.scale + _layer.offset.x, p.y * _layer.scale + _layer.offset.y};
    }
    void _use(const Texture* texture, FontAtlas* atlas);
    uint32_t _vertex(float x, float y, float u, float v, Color c, CanvasVertex::Mode mode);
    void _quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void _image_quad(Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, Color c);
    void _box_quad(Rect2 px_rect, float grow, const BoxPaint& paint, CanvasVertex::Mode mode, Color fill,
                   float soft);
    void _strip(const std::vector<Vec2>& px_points, float half_width, Color color, bool closed);
    Color _tint(Color c) const;

    int _width = 0, _height = 0;
    float _base_scale = 1.0f;
    Layer _layer{1.0f, {}, {}};
    std::vector<Layer> _layers;
    Clip _clip{false, 0, 0, 0, 0};
    std::vector<Clip> _clips;
    std::vector<CanvasVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<CanvasBatch> _batches;
    std::vector<Vec2> _scratch;
};

// TrueType fonts for the UI and for text labels in the 3D scene: metrics, kerning,
// line breaking and one glyph atlas per pixel size, rasterised on demand with
// stb_truetype. Needs no GL and nothing else of the platform; drawing is the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct stbtt_fontinfo;

// Decodes one UTF-8 code point at `i` and moves `i` past it. A malformed or
// truncated sequence reads as U+FFFD and advances by one byte, so every string ends.
uint32_t utf8_next(std::string_view s, size_t& i);

// One glyph's bitmap in an atlas, placed relative to the pen on the baseline, in
// the atlas's pixels (y down). An empty glyph (space) has w == 0.
struct AtlasGlyph {
    float advance = 0.0f;      // pen advance at the atlas's pixel size
    int x_off = 0, y_off = 0;  // top-left of the bitmap relative to the pen
    int w = 0, h = 0;          // bitmap size
    int ax = 0, ay = 0;        // bitmap position in the atlas
};

// The glyphs of one font at one pixel size, in a single-channel image (one byte of
// coverage per pixel, or of signed distance for a distance-field atlas). Glyphs are
// added on first use; version() changes whenever pixels() does, so a renderer
// re-uploads only then. The width stays fixed and the height doubles when full
// (up to MAX_SIZE), keeping the glyphs already placed where they are.
class FontAtlas {
public:
    static constexpr int MAX_SIZE = 4096;

    // ---- The image ----
    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    uint64_t version() const { return _version; }

    // ---- Glyphs ----
    int pixel_size() const { return _pixel_size; }
    // Distance-field atlases: how far (in pixels) the field reaches past the outline; 0 = coverage.
    int sdf_spread() const { return _sdf_spread; }
    // The glyph of a code point (the font's missing-glyph box when it has none).
    // Rasterises it the first time. Never null.
    const AtlasGlyph& glyph(uint32_t codepoint);
    size_t glyph_count() const { return _glyphs.size(); }
    // Counts rasterisations over the atlas's life (benchmarks check it stays flat).
    uint64_t rasterised() const { return _rasterised; }

private:
    friend class Font;
    FontAtlas(const class Font& font, int pixel_size, int sdf_spread);
    bool _place(int w, int h, int& x, int& y);

    const Font& _font;
    int _pixel_size, _sdf_spread;
    int _width, _height;
    int _shelf_x = 1, _shelf_y = 1, _shelf_h = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    uint64_t _rasterised = 0;
    std::unordered_map<uint32_t, AtlasGlyph> _glyphs;
};

// A TrueType font. Sizes are "pixel sizes" of the em square (a size-30 font has
// 30-pixel ems); all metric functions scale linearly with size, so the UI measures
// in UI units and rasterises at UI units times the screen scale.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // ---- Loading ----
    // Null when the file is missing or isn't a font; warns once "FONT: [path] not found".
    static std::shared_ptr<Font> load_file(const std::string& path);
    // Null when the bytes aren't a TrueType/OpenType (glyf) font.
    static std::shared_ptr<Font> load_memory(std::vector<uint8_t> bytes, std::string name = "memory");
    // The font built into the program (DejaVu Sans, Latin subset); one shared object.
    static std::shared_ptr<Font> default_font();
    // load_file, falling back to default_font(): never null.
    static std::shared_ptr<Font> load_or_default(const std::string& path);
    const std::string& name() const { return _name; }

    // ---- Metrics at a size ----
    float ascent(float size) const;       // baseline to the top of the tallest glyphs (> 0)
    float descent(float size) const;      // baseline to the bottom (> 0, below the baseline)
    float line_height(float size) const;  // ascent + descent + line gap: baseline to baseline
    float advance(uint32_t codepoint, float size) const;
    float kerning(uint32_t left, uint32_t right, float size) const;
    bool has_glyph(uint32_t codepoint) const;
    // Width of `text` on one line (newlines are not special here).
    float measure(std::string_view text, float size) const;

    // ---- Line breaking ----
    // Breaks `text` into lines no wider than `max_width`: at newlines, then between
    // words; a word too long for a line alone is split between characters. Spaces at
    // a break are dropped. An empty text gives no lines; max_width <= 0 means no limit.
    std::vector<std::string> wrap(std::string_view text, float size, float max_width) const;
    // `text` when it fits in `max_width`, else the longest prefix that fits with an
    // ellipsis ("…", or "..." when the font lacks it) appended; "" when not even that fits.
    std::string ellipsize(std::string_view text, float size, float max_width) const;

    // ---- Atlases ----
    // The atlas of this font at a pixel size (clamped to 1..512), made on first use
    // and kept for the font's life. sdf_spread > 0 asks for a distance-field atlas
    // (used for soft text shadows) reaching that many pixels past the outlines.
    FontAtlas& atlas(int pixel_size, int sdf_spread = 0);

private:
    friend class FontAtlas;
    Font() = default;
    int _glyph_index(uint32_t codepoint) const;
    float _scale(float size) const;

    std::string _name;
    std::vector<uint8_t> _data;
    std::unique_ptr<stbtt_fontinfo> _info;
    int _ascent = 0, _descent = 0, _line_gap = 0;  // font units
    mutable std::unordered_map<uint32_t, int> _index_cache;
    mutable std::unordered_map<uint32_t, int> _advance_cache;  // by glyph index, font units
    mutable std::unordered_map<uint64_t, int> _kern_cache;     // by glyph pair, font units
    std::unordered_map<int, std::unique_ptr<FontAtlas>> _atlases;
};

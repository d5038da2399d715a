/*
 * Turns font bytes into metrics, wrapped lines and packed glyph bitmaps. Text is decoded one code
 * point at a time, mapped to a glyph index and measured in font units, which are scaled to the
 * requested size on return. A Font owns its bytes, caches and atlases, and each FontAtlas refers
 * back to its Font for outlines and advances, so an atlas reference is good only while the Font
 * lives. The metric methods are const yet fill the caches with no lock, so calls on one Font must
 * not overlap across threads.
 */
#include "platform/canvas/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

#include "common/log.h"
#include "platform/canvas/default_font.h"

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint32_t ELLIPSIS = 0x2026;

bool is_space(uint32_t c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Needs i < s.size(), as the first byte is read unchecked. Its high bits give the length, and each
// later byte adds six bits: E2 80 A6 starts as 2, becomes 0x80, then 0x2026.
uint32_t utf8_next(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return REPLACEMENT;
    }
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Step over the lead byte alone, so the byte that broke the sequence is decoded afresh
            // as a possible start.
            ++i;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr uint32_t MIN_FOR_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length catches overlong forms: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach.
    if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return REPLACEMENT;
    }
    i += len;
    return cp;
}

// ---------------------------------------------------------------- FontAtlas

FontAtlas::FontAtlas(const Font& font, int pixel_size, int sdf_spread)
    : _font(font), _pixel_size(pixel_size), _sdf_spread(sdf_spread) {
    // Size 16 starts at 512 × 64 and size 48 at 1024 × 192. The width is the row stride, so it
    // must not change once glyphs are placed.
    _width = pixel_size <= 40 ? 512 : pixel_size <= 96 ? 1024 : 2048;
    _height = std::min(MAX_SIZE, std::max(64, pixel_size * 4));
    _pixels.assign(size_t(_width) * _height, 0);
}

// Shelf packing: glyphs go left to right on the current shelf; a new shelf starts
// below the tallest glyph of the last one. Growing the height keeps every position.
bool FontAtlas::_place(int w, int h, int& x, int& y) {
    // One free column is kept on each side, so a wider glyph could not fit even on an empty shelf.
    if (w + 2 > _width) return false;
    if (_shelf_x + w + 1 > _width) {
        _shelf_y += _shelf_h + 1;
        _shelf_x = 1;
        _shelf_h = 0;
    }
    while (_shelf_y + h + 1 > _height) {
        if (_height >= MAX_SIZE) return false;
        _height = std::min(MAX_SIZE, _height * 2);
        // With the stride unchanged, resizing only appends zeroed rows, and existing texels keep
        // their coordinates.
        _pixels.resize(size_t(_width) * _height, 0);
    }
    x = _shelf_x;
    y = _shelf_y;
    // The extra texel keeps neighbours apart: a glyph 10 wide at x = 1 puts the next one at x =
    // 12.
    _shelf_x += w + 1;
    _shelf_h = std::max(_shelf_h, h);
    return true;
}

// The result is cached by code point even when there is no bitmap or no room, so such a glyph
// keeps w == 0 with a valid advance and is not tried again.
const AtlasGlyph& FontAtlas::glyph(uint32_t codepoint) {
    auto it = _glyphs.find(codepoint);
    if (it != _glyphs.end()) return it->second;
    AtlasGlyph g;
    int index = _font._glyph_index(codepoint);
    float scale = _font._scale(float(_pixel_size));
    g.advance = _font.advance(codepoint, float(_pixel_size));
    const stbtt_fontinfo* info = _font._info.get();
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* bitmap = nullptr;
    if (_sdf_spread > 0) {
        // The outline sits at 128 and the value drops by 128 / spread per pixel: a spread of 4
        // loses 32 per pixel and reaches 0 four pixels outside.
        bitmap = stbtt_GetGlyphSDF(info, scale, index, _sdf_spread, 128, 128.0f / float(_sdf_spread), &w, &h,
                                   &xo, &yo);
    } else if (!stbtt_IsGlyphEmpty(info, index)) {
        bitmap = stbtt_GetGlyphBitmap(info, scale, scale, index, &w, &h, &xo, &yo);
    }
    ++_rasterised;
    int x = 0, y = 0;
    if (bitmap && w > 0 && h > 0 && _place(w, h, x, y)) {
        for (int row = 0; row < h; ++row)
            std::copy_n(bitmap + size_t(row) * w, w, _pixels.begin() + (size_t(y + row) * _width + x));
        g.w = w;
        g.h = h;
        g.x_off = xo;
        g.y_off = yo;
        g.ax = x;
        g.ay = y;
        ++_version;
    }
    if (bitmap) stbtt_FreeBitmap(bitmap, nullptr);
    // References to unordered_map elements survive rehashing, so a returned glyph stays valid
    // while others are added.
    return _glyphs.emplace(codepoint, g).first->second;
}

// ---------------------------------------------------------------- Font

Font::~Font() = default;

std::shared_ptr<Font> Font::load_memory(std::vector<uint8_t> bytes, std::string name) {
    if (bytes.size() < 12) return nullptr;
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Font> font(new Font());
    font->_name = std::move(name);
    // stbtt_fontinfo keeps a pointer into these bytes, so they must be in their final place before
    // stbtt_InitFont and stay unchanged afterwards.
    font->_data = std::move(bytes);
    font->_info = std::make_unique<stbtt_fontinfo>();
    int offset = stbtt_GetFontOffsetForIndex(font->_data.data(), 0);
    if (offset < 0 || size_t(offset) >= font->_data.size()) return nullptr;
    if (!stbtt_InitFont(font->_info.get(), font->_data.data(), offset)) return nullptr;
    stbtt_GetFontVMetrics(font->_info.get(), &font->_ascent, &font->_descent, &font->_line_gap);
    if (font->_ascent - font->_descent <= 0) return nullptr;
    return font;
}

std::shared_ptr<Font> Font::load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto font = in ? load_memory(std::move(bytes), path) : nullptr;
    if (!font) {
        // The same warning covers a file that can't be opened and one whose bytes load_memory
        // refuses.
        warn_once("FONT", path, "[" + path + "] not found");
    }
    return font;
}

std::shared_ptr<Font> Font::default_font() {
    static std::shared_ptr<Font> font = [] {
        std::vector<uint8_t> bytes(default_font_data(), default_font_data() + default_font_size());
        return load_memory(std::move(bytes), "default");
    }();
    return font;
}

std::shared_ptr<Font> Font::load_or_default(const std::string& path) {
    auto font = load_file(path);
    return font ? font : default_font();
}

// Pixels per font unit: with 2048 units to the em, size 32 gives 1/64, so an advance of 1024 units
// is 16 pixels.
float Font::_scale(float size) const {
    return stbtt_ScaleForMappingEmToPixels(_info.get(), size);
}

int Font::_glyph_index(uint32_t codepoint) const {
    auto it = _index_cache.find(codepoint);
    if (it != _index_cache.end()) return it->second;
    int index = stbtt_FindGlyphIndex(_info.get(), int(codepoint));
    _index_cache.emplace(codepoint, index);
    return index;
}

bool Font::has_glyph(uint32_t codepoint) const {
    return _glyph_index(codepoint) != 0;
}

float Font::ascent(float size) const {
    return float(_ascent) * _scale(size);
}
float Font::descent(float size) const {
    // Font units point up, so _descent is normally negative and is negated here.
    return float(-_descent) * _scale(size);
}
float Font::line_height(float size) const {
    return float(_ascent - _descent + _line_gap) * _scale(size);
}

float Font::advance(uint32_t codepoint, float size) const {
    int index = _glyph_index(codepoint);
    // Keyed by glyph and stored unscaled, so one entry serves every size and all code points that
    // share the glyph.
    auto it = _advance_cache.find(uint32_t(index));
    int adv = 0;
    if (it != _advance_cache.end()) {
        adv = it->second;
    } else {
        int lsb = 0;
        stbtt_GetGlyphHMetrics(_info.get(), index, &adv, &lsb);
        _advance_cache.emplace(uint32_t(index), adv);
    }
    return float(adv) * _scale(size);
}

float Font::kerning(uint32_t left, uint32_t right, float size) const {
    int a = _glyph_index(left), b = _glyph_index(right);
    // The left glyph fills the high half, so the order of a pair matters: (3, 5) gives
    // 0x0000000300000005.
    uint64_t key = (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
    auto it = _kern_cache.find(key);
    int k = 0;
    if (it != _kern_cache.end()) {
        k = it->second;
    } else {
        k = stbtt_GetGlyphKernAdvance(_info.get(), a, b);
        _kern_cache.emplace(key, k);
    }
    return float(k) * _scale(size);
}

float Font::measure(std::string_view text, float size) const {
    float w = 0.0f;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t c = utf8_next(text, i);
        // Zero stands for "no previous character", so the first one gets no kerning.
        if (prev) w += kerning(prev, c, size);
        w += advance(c, size);
        prev = c;
    }
    return w;
}

std::vector<std::string> Font::wrap(std::string_view text, float size, float max_width) const {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    // The test is <= so that a trailing newline yields a last empty line: "a\n" gives "a" and "".
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        // Greedy filling: a line grows word by word while it fits.
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t j = i;
            while (j < para.size() && para[j] == ' ') ++j;
            size_t word_end = j;
            while (word_end < para.size() && para[word_end] != ' ') ++word_end;
            // Only spaces are left, and they are dropped.
            if (j >= para.size()) break;
            std::string_view word = para.substr(j, word_end - j);
            std::string candidate = line.empty()
                                        ? std::string(word)
                                        : line + std::string(para.substr(i, j - i)) + std::string(word);
            // The whole candidate is measured again so that kerning across the join counts.
            if (max_width <= 0.0f || measure(candidate, size) <= max_width) {
                line = std::move(candidate);
            } else {
                // If four equal-width characters fit, "aa bbb" pushes "aa" here; "bbb" then passes
                // through the split loop whole and starts the next line.
                if (!line.empty()) lines.push_back(std::move(line));
                line.clear();
                // The word alone: split between characters while it is too long.
                std::string piece;
                for (size_t k = 0; k < word.size();) {
                    size_t before = k;
                    utf8_next(word, k);
                    std::string next = piece + std::string(word.substr(before, k - before));
                    // A piece takes at least one code point even if that is wider than max_width;
                    // otherwise the loop would emit empty lines.
                    if (!piece.empty() && measure(next, size) > max_width) {
                        lines.push_back(std::move(piece));
                        piece = std::string(word.substr(before, k - before));
                    } else {
                        piece = std::move(next);
                    }
                }
                // The remainder stays open, so following words can still join it.
                line = std::move(piece);
            }
            i = word_end;
        }
        lines.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Unlike in wrap, a max_width of 0 means no room, not no limit.
std::string Font::ellipsize(std::string_view text, float size, float max_width) const {
    if (measure(text, size) <= max_width) return std::string(text);
    std::string dots = has_glyph(ELLIPSIS) ? "\xE2\x80\xA6" : "...";
    // Prefix widths grow with each code point; keep the last one that fits.
    std::string best;
    bool any = measure(dots, size) <= max_width;
    if (!any) return "";
    for (size_t i = 0; i < text.size();) {
        utf8_next(text, i);
        std::string prefix(text.substr(0, i));
        while (!prefix.empty() && is_space(uint8_t(prefix.back()))) prefix.pop_back();
        // With characters and ellipsis 10 wide and a limit of 60, "Hello world" stops at "Hello w"
        // (80). The prefix before it lost its trailing space, so the result is "Hello…".
        if (measure(prefix + dots, size) > max_width) break;
        best = std::move(prefix);
    }
    return best + dots;
}

FontAtlas& Font::atlas(int pixel_size, int sdf_spread) {
    pixel_size = std::clamp(pixel_size, 1, 512);
    sdf_spread = std::clamp(sdf_spread, 0, 64);
    // The clamped spread is at most 64, below the factor 128, so no two pairs share a key: (16, 4)
    // gives 2052.
    int key = pixel_size * 128 + sdf_spread;
    auto& slot = _atlases[key];
    // Held by pointer, the atlas keeps its address when the map grows, so references handed out
    // earlier remain valid.
    if (!slot) slot.reset(new FontAtlas(*this, pixel_size, sdf_spread));
    return *slot;
}

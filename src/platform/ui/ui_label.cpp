/*
 * Breaks a label's text into lines, measures them for layout and draws them aligned in the
 * control's rectangle. The size queries, lines() and draw() get their lines from _lines_at(),
 * which keeps the last result, so unchanged text is not broken again on each frame. There is one
 * cache entry: asking for a different width while wrapping or cutting replaces the lines stored
 * for the previous one.
 */
#include "platform/ui/ui_label.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/font.h"

Label::Label(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
    mouse_filter = MouseFilter::IGNORE;
}

float Label::line_height() const {
    auto font = theme_font();
    return font->line_height(theme_font_size()) + theme_constant("line_spacing");
}

// The returned reference points into _cache, so a later call with other inputs changes what it
// refers to. Autowrap is tested first and wins when both flags are set.
const std::vector<std::string>& Label::_lines_at(float width) {
    auto font = theme_font();
    float size = theme_font_size();
    if (!autowrap && !ellipsis) width = -1.0f;  // only wrapping and cutting depend on the width
    bool same = _cache.text == _text && _cache.font == font.get() && _cache.size == size &&
                _cache.width == width && _cache.wrap == autowrap && _cache.cut == ellipsis;
    if (same) return _cache.lines;
    _cache.text = _text;
    _cache.font = font.get();
    _cache.size = size;
    _cache.width = width;
    _cache.wrap = autowrap;
    _cache.cut = ellipsis;
    if (autowrap) {
        // Clamped to 1 because a width of 0 is what the unwrapped case below passes.
        _cache.lines = font->wrap(_text, size, std::max(1.0f, width));
    } else if (ellipsis) {
        std::string one = _text;
        // Line breaks become spaces so that the whole text is cut as a single line.
        std::replace(one.begin(), one.end(), '\n', ' ');
        _cache.lines = {font->ellipsize(one, size, width)};
    } else {
        _cache.lines = font->wrap(_text, size, 0.0f);
    }
    return _cache.lines;
}

std::vector<std::string> Label::lines() {
    return _lines_at(size().x);
}

Vec2 Label::content_min_size() {
    float lh = line_height();
    if (autowrap || ellipsis) return {0.0f, lh};
    auto font = theme_font();
    float size = theme_font_size(), w = 0.0f;
    const auto& ls = _lines_at(-1.0f);
    for (const auto& l : ls) w = std::max(w, font->measure(l, size));
    // Rounded up so the widest line still fits, and empty text keeps one line's height. Two lines
    // of height 30, the wider 80.2, give 81 by 60.
    return {std::ceil(w), lh * float(std::max<size_t>(1, ls.size()))};
}

float Label::content_height_for_width(float width) {
    // Without wrapping the number of lines does not depend on the width.
    if (!autowrap) return content_min_size().y;
    size_t n = _lines_at(width).size();
    return line_height() * float(std::max<size_t>(1, n));
}

void Label::draw(Canvas& canvas) {
    if (_text.empty()) return;
    auto font = theme_font();
    float size = theme_font_size();
    Rect2 r = rect();
    const auto lines = _lines_at(r.w);
    float lh = line_height();
    float block = lh * float(lines.size());
    float y = r.y;
    // A block taller than the rectangle gets a negative offset and sticks out equally at top and
    // bottom.
    if (v_align == VAlign::CENTER) y += (r.h - block) * 0.5f;
    if (v_align == VAlign::BOTTOM) y += r.h - block;
    // The line box holds ascent + descent; any line gap sits evenly above and below.
    float gap = (lh - font->ascent(size) - font->descent(size)) * 0.5f;
    Color color = theme_color("font_color");
    TextShadow shadow;
    shadow.color = theme_color("font_shadow_color");
    shadow.offset = {theme_constant("shadow_offset_x"), theme_constant("shadow_offset_y")};
    shadow.spread = theme_constant("shadow_outline_size");
    for (const auto& line : lines) {
        float w = font->measure(line, size);
        float x = r.x;
        if (h_align == HAlign::CENTER) x += (r.w - w) * 0.5f;
        if (h_align == HAlign::RIGHT) x += r.w - w;
        // The y passed is the baseline. With a line height of 30, ascent 18 and descent 6, gap is
        // 3 and the baseline lies 21 below the line's top.
        canvas.draw_text(*font, size, {x, y + gap + font->ascent(size)}, line, color,
                         shadow.color.a > 0.0f ? &shadow : nullptr);
        y += lh;
    }
}

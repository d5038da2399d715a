/*
 * Stores looks by type and name in one two-level table per kind of entry, and finds them again
 * through the chain of variations. Setters overwrite the entry in their table, while
 * set_type_variation() links a variation to its base. The lookup methods share _lookup(), which
 * walks those links from the variation towards the control's own type and hands back a pointer
 * that each wrapper turns into a value. The style boxes only translate their fields into a canvas
 * call.
 */
#include "platform/ui/theme.h"

#include <algorithm>

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& rect) const {
    BoxPaint p;
    // A transparent fill leaves the border and shadow settings in force when the centre is off.
    p.fill = draw_center ? bg_color : Color{0, 0, 0, 0};
    p.border = border_color;
    p.border_width = border_width;
    p.radius = corner_radius;
    p.shadow = shadow_color;
    p.shadow_size = shadow_size;
    p.shadow_offset = shadow_offset;
    canvas.draw_box(rect, p);
}

void StyleBoxTexture::draw(Canvas& canvas, const Rect2& rect) const {
    canvas.draw_nine_slice(texture.get(), rect, texture_margin, draw_center, modulate);
}

void Theme::set_stylebox(const std::string& type, const std::string& name, std::shared_ptr<StyleBox> box) {
    _styleboxes[type][name] = std::move(box);
}
void Theme::set_font(const std::string& type, const std::string& name, std::shared_ptr<Font> font) {
    _fonts[type][name] = std::move(font);
}
void Theme::set_font_size(const std::string& type, const std::string& name, float size) {
    _font_sizes[type][name] = size;
}
void Theme::set_color(const std::string& type, const std::string& name, Color color) {
    _colors[type][name] = color;
}
void Theme::set_constant(const std::string& type, const std::string& name, float value) {
    _constants[type][name] = value;
}
void Theme::set_icon(const std::string& type, const std::string& name, std::shared_ptr<Texture> icon) {
    _icons[type][name] = std::move(icon);
}

void Theme::set_type_variation(const std::string& variation, const std::string& base_type) {
    // One base per variation: a second call replaces the link.
    _bases[variation] = base_type;
}

std::string Theme::variation_base(const std::string& variation) const {
    auto it = _bases.find(variation);
    return it == _bases.end() ? std::string() : it->second;
}

std::vector<std::string> Theme::type_chain(const std::string& type) const {
    std::vector<std::string> chain;
    std::string t = type;
    // Stops at a type without a base or one already listed: with A based on B and B on A, the
    // chain of A is A, B.
    while (!t.empty() && std::find(chain.begin(), chain.end(), t) == chain.end()) {
        chain.push_back(t);
        t = variation_base(t);
    }
    return chain;
}

template <class V>
const V* Theme::_entry(const Table<V>& table, std::string_view type, std::string_view name) {
    // The maps compare with std::less<>, so a string_view is searched directly, without building a
    // std::string.
    auto t = table.find(type);
    if (t == table.end()) return nullptr;
    auto e = t->second.find(name);
    return e == t->second.end() ? nullptr : &e->second;
}

// Variation chains are short; the step limit also ends a cycle.
template <class V>
const V* Theme::_lookup(const Table<V>& table, std::string_view variation, std::string_view type,
                        std::string_view name) const {
    // With variation "Flat" based on "Button" and type "Button", this tries Flat, then Button,
    // then gives up. An empty variation skips the loop and goes straight to the type.
    std::string_view t = variation;
    for (int steps = 0; !t.empty() && steps < 16; ++steps) {
        // An entry holding a null pointer counts as found, so it hides the base's entry.
        if (const V* v = _entry(table, t, name)) return v;
        if (t == type) return nullptr;  // the variation chain reached the control's own type
        auto b = _bases.find(t);
        // The view points into _bases, which this const method leaves unchanged.
        t = b == _bases.end() ? std::string_view() : std::string_view(b->second);
    }
    return _entry(table, type, name);
}

std::shared_ptr<StyleBox> Theme::lookup_stylebox(std::string_view variation, std::string_view type,
                                                 std::string_view name) const {
    auto* v = _lookup(_styleboxes, variation, type, name);
    return v ? *v : nullptr;
}
std::shared_ptr<Font> Theme::lookup_font(std::string_view variation, std::string_view type,
                                         std::string_view name) const {
    auto* v = _lookup(_fonts, variation, type, name);
    return v ? *v : nullptr;
}
std::optional<float> Theme::lookup_font_size(std::string_view variation, std::string_view type,
                                             std::string_view name) const {
    auto* v = _lookup(_font_sizes, variation, type, name);
    // An empty optional keeps "not set" apart from a stored 0.
    return v ? std::optional<float>(*v) : std::nullopt;
}
std::optional<Color> Theme::lookup_color(std::string_view variation, std::string_view type,
                                         std::string_view name) const {
    auto* v = _lookup(_colors, variation, type, name);
    return v ? std::optional<Color>(*v) : std::nullopt;
}
std::optional<float> Theme::lookup_constant(std::string_view variation, std::string_view type,
                                            std::string_view name) const {
    auto* v = _lookup(_constants, variation, type, name);
    return v ? std::optional<float>(*v) : std::nullopt;
}
std::shared_ptr<Texture> Theme::lookup_icon(std::string_view variation, std::string_view type,
                                            std::string_view name) const {
    auto* v = _lookup(_icons, variation, type, name);
    return v ? *v : nullptr;
}

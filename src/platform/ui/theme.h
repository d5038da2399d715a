// Looks of the UI toolkit: style boxes (flat boxes with borders, corners and
// shadows; nine-slice images; empty), fonts, font sizes, colours, constants and
// icons stored per control type and name. A named variation inherits from a base
// type whatever it doesn't set itself. Controls look entries up (ui_control.h).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"

class Font;
class Texture;

// ---- Style boxes ----
enum Side { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
enum Corner { CORNER_TOP_LEFT = 0, CORNER_TOP_RIGHT = 1, CORNER_BOTTOM_RIGHT = 2, CORNER_BOTTOM_LEFT = 3 };

class StyleBox {
public:
    virtual ~StyleBox() = default;
    virtual void draw(Canvas& canvas, const Rect2& rect) const = 0;
    virtual std::shared_ptr<StyleBox> clone() const = 0;

    // Room kept free inside the box for its content, per side (left, top, right, bottom).
    std::array<float, 4> content_margin{0, 0, 0, 0};
    void set_content_margin_all(float m) { content_margin = {m, m, m, m}; }
    Vec2 minimum_size() const {
        return {content_margin[0] + content_margin[2], content_margin[1] + content_margin[3]};
    }
    Rect2 content_rect(const Rect2& r) const {
        return r.inset(content_margin[0], content_margin[1], content_margin[2], content_margin[3]);
    }
};

class StyleBoxEmpty : public StyleBox {
public:
    void draw(Canvas&, const Rect2&) const override {}
    std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

// A box drawn by the canvas: background, per-side border, per-corner radius, soft shadow.
class StyleBoxFlat : public StyleBox {
public:
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;  // false: outline only
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> border_width{0, 0, 0, 0};
    std::array<float, 4> corner_radius{0, 0, 0, 0};
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0.0f;
    Vec2 shadow_offset{};

    void set_border_width_all(float w) { border_width = {w, w, w, w}; }
    void set_corner_radius_all(float r) { corner_radius = {r, r, r, r}; }
    void draw(Canvas& canvas, const Rect2& rect) const override;
    std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxFlat>(*this); }
    std::shared_ptr<StyleBoxFlat> copy() const { return std::make_shared<StyleBoxFlat>(*this); }
};

// An image cut into nine parts by margins in image pixels; corners keep their size.
class StyleBoxTexture : public StyleBox {
public:
    std::shared_ptr<Texture> texture;
    std::array<float, 4> texture_margin{0, 0, 0, 0};
    bool draw_center = true;
    Color modulate{};

    void set_texture_margin_all(float m) { texture_margin = {m, m, m, m}; }
    void draw(Canvas& canvas, const Rect2& rect) const override;
    std::shared_ptr<StyleBox> clone() const override { return std::make_shared<StyleBoxTexture>(*this); }
};

// ---- Theme ----
class Theme {
public:
    // ---- Entries per type (a control type such as "Button", or a variation name) ----
    void set_stylebox(const std::string& type, const std::string& name, std::shared_ptr<StyleBox> box);
    void set_font(const std::string& type, const std::string& name, std::shared_ptr<Font> font);
    void set_font_size(const std::string& type, const std::string& name, float size);
    void set_color(const std::string& type, const std::string& name, Color color);
    void set_constant(const std::string& type, const std::string& name, float value);
    void set_icon(const std::string& type, const std::string& name, std::shared_ptr<Texture> icon);

    // ---- Variations ----
    // `variation` inherits every entry it doesn't set from `base_type` (itself maybe a variation).
    void set_type_variation(const std::string& variation, const std::string& base_type);
    // The base of a variation; "" for a type that isn't one.
    std::string variation_base(const std::string& variation) const;
    // `type` followed by its bases, nearest first (cycles are cut).
    std::vector<std::string> type_chain(const std::string& type) const;

    // ---- Fall-backs for what no type sets ----
    std::shared_ptr<Font> default_font;  // null: the built-in font
    float default_font_size = 16.0f;

    // ---- Lookup for a control: its variation and the variation's bases, then its
    // own type (no allocation; what controls use every frame) ----
    std::shared_ptr<StyleBox> lookup_stylebox(std::string_view variation, std::string_view type,
                                              std::string_view name) const;
    std::shared_ptr<Font> lookup_font(std::string_view variation, std::string_view type,
                                      std::string_view name) const;
    std::optional<float> lookup_font_size(std::string_view variation, std::string_view type,
                                          std::string_view name) const;
    std::optional<Color> lookup_color(std::string_view variation, std::string_view type,
                                      std::string_view name) const;
    std::optional<float> lookup_constant(std::string_view variation, std::string_view type,
                                         std::string_view name) const;
    std::shared_ptr<Texture> lookup_icon(std::string_view variation, std::string_view type,
                                         std::string_view name) const;

    // Reads for one type and its bases.
    std::shared_ptr<StyleBox> get_stylebox(const std::string& type, const std::string& name) const {
        return lookup_stylebox(type, type, name);
    }
    std::optional<Color> get_color(const std::string& type, const std::string& name) const {
        return lookup_color(type, type, name);
    }

private:
    template <class V>
    using Table = std::map<std::string, std::map<std::string, V, std::less<>>, std::less<>>;

    template <class V>
    static const V* _entry(const Table<V>& table, std::string_view type, std::string_view name);
    template <class V>
    const V* _lookup(const Table<V>& table, std::string_view variation, std::string_view type,
                     std::string_view name) const;

    Table<std::shared_ptr<StyleBox>> _styleboxes;
    Table<std::shared_ptr<Font>> _fonts;
    Table<float> _font_sizes;
    Table<Color> _colors;
    Table<float> _constants;
    Table<std::shared_ptr<Texture>> _icons;
    std::map<std::string, std::string, std::less<>> _bases;
};

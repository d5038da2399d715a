/*
 * Builds the app's shared Theme on first request and hands the same object to later callers.
 * get_theme runs build_theme, which loads the two fonts first and then fills the theme from button
 * boxes, the parchment box and a drawn slider knob. Fonts and the parchment image are found
 * through asset_path, so asset_root has to be set before the first call to count. The theme, the
 * parchment box and the fonts stay cached until reset_for_test drops them.
 */
#include "ui/ui_theme.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/canvas/font.h"
#include "platform/scene/texture.h"
#include "platform/ui/theme.h"

namespace {

std::shared_ptr<Theme> g_theme;
// Kept apart from the theme because _parchment_box is public and can be called before any theme
// exists.
std::shared_ptr<StyleBox> g_parchment;

// A plain box without a shadow; callers that want one set shadow_size and shadow_color on the
// result.
std::shared_ptr<StyleBoxFlat> flat(Color bg, Color border, float border_w, float radius) {
    auto b = std::make_shared<StyleBoxFlat>();
    b->bg_color = bg;
    b->border_color = border;
    b->set_border_width_all(border_w);
    b->set_corner_radius_all(radius);
    b->shadow_size = 0.0f;
    return b;
}

// The alphas replace the box's own instead of scaling them: the normal button's background goes
// from 0.94 to 0.55, not to 0.52. Colours, margins and shadow stay as they were.
std::shared_ptr<StyleBoxFlat> with_alphas(std::shared_ptr<StyleBoxFlat> box, float bg_alpha,
                                          float border_alpha) {
    auto b = box->copy();
    b->bg_color.a = bg_alpha;
    b->border_color.a = border_alpha;
    return b;
}

std::shared_ptr<Theme> build_theme() {
    using T = UiTheme;
    // This has to come first: heading_font and body_font are null until loaded, and the lines
    // below copy the pointers as they are at that moment.
    UiTheme::fonts();
    auto t = std::make_shared<Theme>();
    t->default_font = T::body_font;
    t->default_font_size = T::FONT_SIZE;

    // Ordinary text.
    t->set_font("Label", "font", T::body_font);
    t->set_font_size("Label", "font_size", T::FONT_SIZE);
    t->set_color("Label", "font_color", T::TEXT_ON_DARK);

    // Ordinary button.
    using S = UiTheme::ButtonState;
    t->set_font("Button", "font", T::heading_font);
    t->set_font_size("Button", "font_size", 32);
    t->set_stylebox("Button", "normal", T::_button_box(S::NORMAL));
    t->set_stylebox("Button", "hover", T::_button_box(S::HOVER));
    t->set_stylebox("Button", "pressed", T::_button_box(S::PRESSED));
    t->set_stylebox("Button", "hover_pressed", T::_button_box(S::PRESSED));
    t->set_stylebox("Button", "disabled", T::_button_box(S::DISABLED));
    t->set_stylebox("Button", "focus", T::_button_box(S::FOCUS));
    const Color bright = Color::hex(0xfff2cc);
    t->set_color("Button", "font_color", T::GOLD_LIGHT);
    t->set_color("Button", "font_hover_color", bright);
    t->set_color("Button", "font_pressed_color", bright);
    t->set_color("Button", "font_hover_pressed_color", bright);
    t->set_color("Button", "font_focus_color", T::GOLD_LIGHT);
    t->set_color("Button", "font_disabled_color", Color::hex(0x7d6c4f));
    t->set_constant("Button", "h_separation", 12);

    // Quiet button: the button's boxes, lighter.
    t->set_type_variation("QuietButton", "Button");
    // No font, text colour or focus box is set under this name; those are left to the Button type
    // it varies.
    t->set_stylebox("QuietButton", "normal", with_alphas(T::_button_box(S::NORMAL), 0.55f, 0.6f));
    t->set_stylebox("QuietButton", "hover", with_alphas(T::_button_box(S::HOVER), 0.55f, 0.6f));
    t->set_stylebox("QuietButton", "pressed", with_alphas(T::_button_box(S::PRESSED), 0.55f, 0.6f));
    t->set_stylebox("QuietButton", "hover_pressed", with_alphas(T::_button_box(S::PRESSED), 0.55f, 0.6f));
    t->set_stylebox("QuietButton", "disabled", with_alphas(T::_button_box(S::DISABLED), 0.55f, 0.6f));

    // Chip: a darker box; the chosen chip brighter with a wider border.
    t->set_type_variation("ChipButton", "Button");
    t->set_font("ChipButton", "font", T::heading_font);
    t->set_font_size("ChipButton", "font_size", 28);
    // Starting from the normal button box keeps its margins, rounded corners and shadow, so a chip
    // differs in colours alone.
    auto chip = T::_button_box(S::NORMAL)->copy();
    chip->bg_color = T::with_alpha(Color::hex(0x1e130b), 0.85f);
    chip->border_color = T::with_alpha(T::GOLD_DARK, 0.8f);
    t->set_stylebox("ChipButton", "normal", chip);
    t->set_stylebox("ChipButton", "hover", T::_button_box(S::HOVER));
    auto chosen = T::_button_box(S::PRESSED)->copy();
    chosen->bg_color = Color::hex(0x5a3a1c);
    chosen->border_color = T::GOLD_LIGHT;
    // Wider than the button's 3. The content margins are set explicitly in _button_box, so this
    // line leaves them at 26 and 14.
    chosen->set_border_width_all(4);
    t->set_stylebox("ChipButton", "pressed", chosen);
    t->set_stylebox("ChipButton", "hover_pressed", chosen);

    // Labels.
    t->set_type_variation("InkLabel", "Label");
    t->set_font("InkLabel", "font", T::body_font);
    t->set_font_size("InkLabel", "font_size", 30);
    t->set_color("InkLabel", "font_color", T::INK);
    t->set_type_variation("HeadingLabel", "Label");
    t->set_font("HeadingLabel", "font", T::heading_font);
    t->set_font_size("HeadingLabel", "font_size", 40);
    t->set_color("HeadingLabel", "font_color", T::GOLD_LIGHT);
    t->set_type_variation("InkHeading", "Label");
    t->set_font("InkHeading", "font", T::heading_font);
    t->set_font_size("InkHeading", "font_size", 38);
    t->set_color("InkHeading", "font_color", T::INK);
    t->set_type_variation("TitleLabel", "Label");
    t->set_font("TitleLabel", "font", T::heading_font);
    t->set_font_size("TitleLabel", "font_size", 78);
    t->set_color("TitleLabel", "font_color", T::GOLD_LIGHT);
    t->set_color("TitleLabel", "font_shadow_color", {0.0f, 0.0f, 0.0f, 0.75f});
    t->set_constant("TitleLabel", "shadow_offset_x", 0);
    t->set_constant("TitleLabel", "shadow_offset_y", 4);
    t->set_constant("TitleLabel", "shadow_outline_size", 10);

    // Panels.
    t->set_stylebox("PanelContainer", "panel", T::_parchment_box());
    t->set_type_variation("Parchment", "PanelContainer");
    t->set_stylebox("Parchment", "panel", T::_parchment_box());
    t->set_type_variation("DarkPanel", "PanelContainer");
    auto dark = flat(T::with_alpha(Color::hex(0x1a100a), 0.86f), T::with_alpha(T::GOLD_DARK, 0.9f), 2, 14);
    dark->set_content_margin_all(14);
    dark->shadow_color = {0.0f, 0.0f, 0.0f, 0.45f};
    dark->shadow_size = 8;
    t->set_stylebox("DarkPanel", "panel", dark);

    // Slider.
    auto track = flat(Color::hex(0x3a2a1a), {0, 0, 0, 0}, 0, 6);
    track->content_margin = {0, 8, 0, 8};
    t->set_stylebox("HSlider", "slider", track);
    auto fill = flat(T::GOLD, {0, 0, 0, 0}, 0, 6);
    fill->content_margin = {0, 8, 0, 8};
    t->set_stylebox("HSlider", "grabber_area", fill);
    t->set_stylebox("HSlider", "grabber_area_highlight", fill);
    // One texture serves the knob at rest and highlighted, so the knob does not change under the
    // pointer.
    auto knob = T::_circle_texture(44, T::GOLD_LIGHT, T::GOLD_DARK);
    t->set_icon("HSlider", "grabber", knob);
    t->set_icon("HSlider", "grabber_highlight", knob);

    // Vertical scroll bar.
    auto bar = flat({0.0f, 0.0f, 0.0f, 0.12f}, {0, 0, 0, 0}, 0, 6);
    bar->content_margin = {6, 0, 6, 0};
    t->set_stylebox("VScrollBar", "scroll", bar);
    auto grab = flat(T::with_alpha(T::GOLD_DARK, 0.8f), {0, 0, 0, 0}, 0, 6);
    t->set_stylebox("VScrollBar", "grabber", grab);
    t->set_stylebox("VScrollBar", "grabber_highlight", grab);
    t->set_stylebox("VScrollBar", "grabber_pressed", grab);
    return t;
}

}  // namespace

std::shared_ptr<Theme> UiTheme::get_theme() {
    // Files are looked for during this first build. An image or font that appears later is not
    // picked up until reset_for_test clears the cache.
    if (!g_theme) g_theme = build_theme();
    return g_theme;
}

void UiTheme::fonts() {
    // The packaged files are the faces at the weights used (Cinzel 600, EB Garamond
    // 500), so no variable axis needs setting here.
    // A missing file warns under the path it was expected at.
    auto load = [](const std::string& rel) {
        // An empty path means the file was not found. The expected path is then rebuilt for the
        // warning: with no asset_root set, "fonts/Cinzel.ttf" is reported as
        // "assets/fonts/Cinzel.ttf".
        const std::string path = asset_path(rel);
        return Font::load_or_default(path.empty() ? (asset_root.empty() ? "assets" : asset_root) + "/" + rel
                                                  : path);
    };
    // Each font is guarded separately, so repeated calls are cheap and a font already set is kept.
    if (!heading_font) heading_font = load("fonts/Cinzel.ttf");
    if (!body_font) body_font = load("fonts/EBGaramond.ttf");
}

std::string UiTheme::asset_path(const std::string& relative) {
    std::vector<std::string> roots;
    if (!asset_root.empty())
        roots = {asset_root};
    else
        roots = {"assets", "/assets", std::string(TORVANE_SOURCE_DIR) + "/assets"};
    // With an error code the check reports failure instead of throwing, so a root that does not
    // exist simply counts as a miss.
    std::error_code ec;
    // The first root holding the file wins, so a copy under the working directory hides the one in
    // the source tree.
    for (const auto& r : roots) {
        std::string p = r + "/" + relative;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return "";
}

std::shared_ptr<StyleBoxFlat> UiTheme::_button_box(ButtonState state) {
    // Every state starts from this normal look and changes just what differs. A new box is made on
    // each call, so a caller may alter its own without touching another button's.
    auto b = flat(with_alpha(WOOD, 0.94f), GOLD_DARK.lerp(GOLD, 0.6f), 3, 12);
    b->content_margin = {26, 14, 26, 14};
    b->shadow_color = {0.0f, 0.0f, 0.0f, 0.5f};
    b->shadow_size = 6;
    b->shadow_offset = {0, 3};
    switch (state) {
        case ButtonState::NORMAL:
            break;
        case ButtonState::HOVER:
            b->bg_color = WOOD_LIGHT;
            b->border_color = GOLD_LIGHT;
            break;
        case ButtonState::PRESSED:
            b->bg_color = Color::hex(0x180d06);
            b->border_color = GOLD_LIGHT;
            // The shadow shrinks from 6 to 2, which makes the button look pushed down towards the
            // surface.
            b->shadow_size = 2;
            break;
        case ButtonState::DISABLED:
            b->bg_color = with_alpha(WOOD, 0.5f);
            b->border_color = with_alpha(GOLD_DARK, 0.4f);
            break;
        case ButtonState::FOCUS:
            // Without a centre the box is a thin outline, so it does not cover the button's face.
            b->draw_center = false;
            b->border_color = with_alpha(GOLD_LIGHT, 0.5f);
            b->set_border_width_all(2);
            b->shadow_size = 0;
            b->shadow_color = {0, 0, 0, 0};
            break;
    }
    return b;
}

std::shared_ptr<StyleBox> UiTheme::_parchment_box() {
    if (g_parchment) return g_parchment;
    const std::string path = asset_path("textures/parchment.png");
    // A file that exists but cannot be loaded gives a null image and takes the same drawn
    // fall-back as a missing one.
    std::shared_ptr<Texture> image = path.empty() ? nullptr : Texture::load(path);
    if (image) {
        auto box = std::make_shared<StyleBoxTexture>();
        box->texture = image;
        box->set_texture_margin_all(48);
        // The same 30 as in the fall-back below, so dialogs keep their layout whichever box is
        // used.
        box->set_content_margin_all(30);
        g_parchment = box;
    } else {
        auto box = flat(PARCHMENT, GOLD_DARK, 4, 14);
        box->set_content_margin_all(30);
        box->shadow_color = {0.0f, 0.0f, 0.0f, 0.55f};
        box->shadow_size = 14;
        g_parchment = box;
    }
    return g_parchment;
}

// Each pixel is judged by its distance d from the centre. With size 44 the centre is 21.5: d below
// 18 gets the fill, anything further the border colour, and alpha falls from 1 at d = 21 through
// 0.5 at 21.5 to 0 at 22.
std::shared_ptr<Texture> UiTheme::_circle_texture(int size, Color fill, Color border) {
    if (size < 1) return nullptr;
    // Casting first makes the whole product size_t, so a large size does not overflow int.
    std::vector<uint8_t> px(size_t(size) * size * 4);
    const float c = float(size - 1) * 0.5f;
    // Clamping comes before rounding because a value outside 0 to 1 would wrap in a byte; 0.5
    // becomes 128.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) - c, float(y) - c);
            // Pixels outside the disc also take the border colour, though their alpha is 0, so
            // smoothing the texture does not bleed another colour into the rim.
            const Color col = d < c - 3.5f ? fill : border;
            const float a = std::clamp(c - d + 0.5f, 0.0f, 1.0f);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            p[0] = byte(col.r);
            p[1] = byte(col.g);
            p[2] = byte(col.b);
            p[3] = byte(a);
        }
    return Texture::from_pixels(size, size, std::move(px));
}

void UiTheme::reset_for_test() {
    // This drops the cached references alone: objects still held elsewhere live on unchanged, and
    // asset_root keeps its value.
    g_theme.reset();
    g_parchment.reset();
    heading_font.reset();
    body_font.reset();
}

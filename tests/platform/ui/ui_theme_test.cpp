// Themes: variation lookup and inheritance, per-control overrides, themes set on
// ancestors, fall-backs, and controls picking their state's look.
#include <gtest/gtest.h>

#include "platform/canvas/font.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"

namespace {

// Builds themes by hand, hangs them on buttons, labels or containers, and checks what the
// controls' getters then resolve. A lookup goes from a control's own overrides to the nearest
// theme above it, then along the type's variation chain, and ends in built-in defaults. Style
// boxes are compared by pointer, so each call of the helper makes a separate box that a test can
// tell from another. The last test follows the same values on into a button's minimum size.
std::shared_ptr<StyleBoxFlat> flat(Color bg) {
    auto b = std::make_shared<StyleBoxFlat>();
    b->bg_color = bg;
    return b;
}

TEST(UiTheme, VariationsInheritFromTheirBaseAndOverrideWhatTheySet) {
    Theme t;
    t.set_font_size("Button", "font_size", 32);
    t.set_color("Button", "font_color", Color::hex(0xecd49a));
    t.set_color("Button", "font_disabled_color", Color::hex(0x7d6c4f));
    auto normal = flat(Color::hex(0x2a1a10));
    t.set_stylebox("Button", "normal", normal);
    t.set_type_variation("ChipButton", "Button");
    t.set_font_size("ChipButton", "font_size", 28);
    auto chip_normal = flat(Color::hex(0x1e130b));
    t.set_stylebox("ChipButton", "normal", chip_normal);
    t.set_type_variation("BigChip", "ChipButton");
    // BigChip sets only its size, so its "normal" box has to come from ChipButton, one step up,
    // and its colour from Button, two steps up.
    t.set_font_size("BigChip", "font_size", 40);
    // A cycle must not hang the lookup.
    t.set_type_variation("LoopA", "LoopB");
    t.set_type_variation("LoopB", "LoopA");

    EXPECT_EQ(t.type_chain("BigChip"), (std::vector<std::string>{"BigChip", "ChipButton", "Button"}));
    // LoopA leads to LoopB and back; the chain ends before naming LoopA again, which leaves two
    // entries.
    EXPECT_EQ(t.type_chain("LoopA").size(), 2u);
    EXPECT_EQ(t.variation_base("ChipButton"), "Button");
    EXPECT_EQ(t.variation_base("Button"), "");

    // The raw pointers stay valid because normal and chip_normal outlive the loop. An empty
    // variation and a name the theme doesn't know both resolve as plain Button.
    struct Case {
        std::string variation;
        float size;
        const StyleBox* normal;
    } cases[] = {{"", 32, normal.get()},
                 {"ChipButton", 28, chip_normal.get()},
                 {"BigChip", 40, chip_normal.get()},
                 {"Unknown", 32, normal.get()}};
    // Copying the theme shares its style boxes instead of cloning them, so the pointers in the
    // table still match.
    auto theme = std::make_shared<Theme>(t);
    for (auto& c : cases) {
        Button b("x");
        b.theme = theme;
        b.theme_type_variation = c.variation;
        EXPECT_FLOAT_EQ(b.theme_font_size(), c.size) << c.variation;
        EXPECT_EQ(b.theme_stylebox("normal").get(), c.normal) << c.variation;
        EXPECT_EQ(b.theme_color("font_color"), Color::hex(0xecd49a)) << c.variation;
    }
}

TEST(UiTheme, LookupsWalkUpTheTreeOverridesComeFirstAndFallBacksExist) {
    auto theme = std::make_shared<Theme>();
    theme->set_color("Label", "font_color", Color::hex(0xefe2c4));
    theme->set_type_variation("InkLabel", "Label");
    theme->set_color("InkLabel", "font_color", Color::hex(0x2b1d12));
    // No font size is set for Label or InkLabel, so this default is what a size lookup ends on.
    theme->default_font_size = 30;
    VBoxContainer screen;
    screen.theme = theme;
    auto* panel = screen.add<PanelContainer>();
    auto* plain = panel->add<Label>("a");
    auto* ink = panel->add<Label>("b");
    ink->theme_type_variation = "InkLabel";
    EXPECT_EQ(plain->theme_color("font_color"), Color::hex(0xefe2c4));
    EXPECT_EQ(ink->theme_color("font_color"), Color::hex(0x2b1d12));
    EXPECT_FLOAT_EQ(plain->theme_font_size(), 30);  // the theme's default size
    ink->add_color_override("font_color", Color::hex(0xc9a14a));
    ink->add_font_size_override("font_size", 22);
    EXPECT_EQ(ink->theme_color("font_color"), Color::hex(0xc9a14a));
    EXPECT_FLOAT_EQ(ink->theme_font_size(), 22);

    // A nearer theme wins over the root's.
    auto local = std::make_shared<Theme>();
    local->set_color("Label", "font_color", Color::hex(0x112233));
    // The panel stands between the labels and the screen. The labels were already looked up once,
    // so the new theme has to show without a stale result; the override on ink still wins.
    panel->theme = local;
    EXPECT_EQ(plain->theme_color("font_color"), Color::hex(0x112233));
    EXPECT_EQ(ink->theme_color("font_color"), Color::hex(0xc9a14a));

    // Nothing set anywhere.
    Label alone("x");
    EXPECT_EQ(alone.theme_font(), Font::default_font());
    EXPECT_EQ(alone.theme_color("font_color"), Color(1, 1, 1, 1));
    // Unlike the text colour, which falls back to opaque white, an unset shadow colour is fully
    // transparent.
    EXPECT_EQ(alone.theme_color("font_shadow_color").a, 0.0f);
    EXPECT_EQ(alone.theme_stylebox("normal"), nullptr);
    EXPECT_FLOAT_EQ(alone.theme_constant("line_spacing"), 0);
}

TEST(UiTheme, MissingFontFilesFallBackToTheDefaultFontAtTheSameSize) {
    auto theme = std::make_shared<Theme>();
    theme->set_font("Button", "font", Font::load_or_default("/nonexistent/Cinzel.ttf"));
    theme->set_font_size("Button", "font_size", 32);
    Button b("Begin");
    b.theme = theme;
    EXPECT_EQ(b.theme_font(), Font::default_font());
    EXPECT_FLOAT_EQ(b.theme_font_size(), 32);
}

TEST(UiTheme, ButtonMinimumSizeComesFromItsStyleAndText) {
    auto theme = std::make_shared<Theme>();
    auto box = flat(Color::hex(0x2a1a10));
    // The side margins add up to 26 + 26 = 52 and the upper and lower ones to 14 + 14 = 28, the
    // constants used below.
    box->content_margin = {26, 14, 26, 14};
    theme->set_stylebox("Button", "normal", box);
    theme->set_font_size("Button", "font_size", 32);
    Button b("Begin");
    b.theme = theme;
    auto font = b.theme_font();
    Vec2 m = b.combined_min_size();
    // The text width is rounded up to a whole unit; the line height is added as it is.
    EXPECT_FLOAT_EQ(m.x, 52 + std::ceil(font->measure("Begin", 32)));
    EXPECT_FLOAT_EQ(m.y, 28 + font->line_height(32));
    b.text_overrun = true;  // a text that may be cut asks for no width
    EXPECT_FLOAT_EQ(b.combined_min_size().x, 52);
    // An icon adds its width and the theme's separation, and may set the height.
    b.text_overrun = false;
    theme->set_constant("Button", "h_separation", 12);
    // Four bytes per pixel. The icon is taller than the text line, so it alone sets the height:
    // the larger of the two counts, not their sum.
    b.icon = Texture::from_pixels(40, 120, std::vector<uint8_t>(40 * 120 * 4, 255));
    EXPECT_FLOAT_EQ(b.combined_min_size().x, 52 + std::ceil(font->measure("Begin", 32)) + 40 + 12);
    EXPECT_FLOAT_EQ(b.combined_min_size().y, 28 + 120);
    b.icon_size = {20, 20};
    b.set_text("");
    // icon_size replaces the texture's 40 by 120. With no text, the separation of 12 and the line
    // height drop out, leaving 72 by 48.
    EXPECT_EQ(b.combined_min_size(), Vec2(52 + 20, 28 + 20));
}

}  // namespace

// The canvas through the GLES3 backend in a real window (under Xvfb): styled boxes
// with borders, corners and shadows, text, clipping, layer opacity and polygons,
// checked by pixels; and a themed UI tree drawn through the root, saved as a PNG.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <array>
#include <string>

#include "platform/canvas/font.h"
#include "platform/gl/gl_canvas.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "platform/window/window.h"
#include "support/pixels.h"

namespace {

// Checks what the drawing backend leaves in the framebuffer, pixel by pixel. The fixture opens a W
// x H window without multisampling, starts the GL canvas in it and clears to BACKGROUND, so a
// sample that still shows that colour was left unpainted. Each test records shapes into a Canvas,
// or lets a UiRoot do so, hands it to gl.draw, stops on a GL error and then compares pixels read
// back from the window. Sample positions have y running down, like the canvas coordinates.
constexpr int W = 360, H = 640;
// The bytes are 32, 48 and 64: three different values, so swapped channels would fail a
// comparison.
const Color BACKGROUND = Color::hex(0x203040);

std::array<int, 3> pixel(int x, int y) {
    return read_pixel(x, y, H);
}

// Rounds the wanted colour to bytes: 0.5 becomes int(127.5 + 0.5) = 128, and a tolerance of 2 then
// accepts 126 to 130. Alpha is not compared.
void expect_near(std::array<int, 3> got, Color want, int tol, const char* what) {
    int w[3] = {int(want.r * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.b * 255 + 0.5f)};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], w[i], tol)
            << what << " channel " << i << " (" << got[0] << "," << got[1] << "," << got[2] << ")";
}

struct GlFixture : ::testing::Test {
    // Declared before gl, so it is destroyed after it: whatever gl releases in its destructor
    // still has the window. The fixture also constructs gl before any window exists, which is why
    // its GL setup waits for init() in SetUp.
    std::unique_ptr<Window> window;
    GlCanvas gl;
    void SetUp() override {
        WindowConfig cfg;
        cfg.width = W;
        cfg.height = H;
        cfg.vsync = false;
        cfg.samples = 0;  // exact pixels
        window = open_glfw_window(cfg);
        // A fatal failure in SetUp keeps the test body from running, so the tests never draw
        // without a window. The width is checked too because the samples sit at fixed pixel
        // positions.
        ASSERT_NE(window, nullptr) << "no GL window: run under xvfb-run";
        ASSERT_EQ(window->width(), W);
        ASSERT_TRUE(gl.init());
        glClearColor(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(GlFixture, BoxesTextClipsLayersAndPolygonsHaveTheirPixels) {
    Canvas c;
    c.begin(W, H, 1.0f);
    BoxPaint p;
    p.fill = Color::hex(0xc03020);
    p.border = Color::hex(0x30c040);
    p.border_width = {4, 4, 4, 12};  // a thick bottom border
    p.radius = {16, 16, 16, 16};
    p.shadow = {0, 0, 0, 0.8f};
    p.shadow_size = 8;
    p.shadow_offset = {0, 6};
    c.draw_box({20, 20, 200, 100}, p);
    // Text on a black band.
    c.draw_rect({0, 200, W, 60}, {0, 0, 0, 1});
    auto font = Font::default_font();
    c.draw_text(*font, 40, {10, 245}, "Hamburgefonts", {1, 1, 1, 1});
    // Clipping: a big white rect cut to a small window.
    c.push_clip({250, 20, 40, 40});
    c.draw_rect({200, 0, 200, 200}, {1, 1, 1, 1});
    c.pop_clip();
    // Half opacity over black, with scale about a pivot.
    c.draw_rect({20, 300, 100, 100}, {0, 0, 0, 1});
    // The white square is centred on the pivot, so at half scale its span of 20 to 120 by 300 to
    // 400 shrinks to 45 to 95 by 325 to 375. That leaves a black rim of the square beneath, which
    // the sample at (30, 310) relies on.
    c.push_layer(0.5f, 0.5f, {70, 350});
    c.draw_rect({20, 300, 100, 100}, {1, 1, 1, 1});
    c.pop_layer();
    // A triangle, and a polygon that crosses itself (skipped).
    c.draw_polygon({{200, 300}, {340, 300}, {270, 400}}, Color::hex(0xe0c040));
    c.draw_polygon({{200, 450}, {340, 550}, {340, 450}, {200, 550}}, {1, 0, 1, 1});
    c.draw_polyline({{20, 500}, {160, 500}}, 6, {1, 1, 1, 1});
    gl.draw(c);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    expect_near(pixel(120, 60), Color::hex(0xc03020), 2, "box fill");
    expect_near(pixel(21, 70), Color::hex(0x30c040), 2, "left border");
    // The box ends at y = 120 and its bottom border is 12 thick, so the border starts at 108: row
    // 114 is border and row 106 is still fill.
    expect_near(pixel(120, 114), Color::hex(0x30c040), 2, "thick bottom border");
    expect_near(pixel(120, 106), Color::hex(0xc03020), 2, "fill above the bottom border");
    // The corner's arc is centred on (36, 36) with radius 16, and this pixel is about 20 away, so
    // it is outside the box. The wide tolerance leaves room for the shadow, which may darken it.
    expect_near(pixel(21, 21), BACKGROUND, 40, "rounded corner shows what is behind");
    // Six pixels below the box's edge, within the reach of the shadow's offset of 6 plus its size
    // of 8. Blue is the background's brightest channel at 64, so the darkening shows best there;
    // it must fall below about 49.
    auto under = pixel(120, 126);  // the shadow below the box
    EXPECT_LT(under[2], int(BACKGROUND.b * 255) - 15) << "shadow darkens the background";
    expect_near(pixel(120, 190), BACKGROUND, 2, "far below: untouched");

    // Text: lit pixels exist and reach full white (glyphs on whole pixels are sharp).
    int lit = 0, full = 0;
    for (int y = 200; y < 260; ++y)
        for (int x = 0; x < W; ++x) {
            // The band was painted black and the text is white, so one channel is enough to
            // measure how much a glyph covers the pixel.
            int v = pixel(x, y)[0];
            lit += v > 40;
            full += v > 245;
        }
    EXPECT_GT(lit, 1500);
    EXPECT_GT(full, lit / 3) << "text looks blurred";

    // The clip leaves x 250 to 290 and y 20 to 60 of the white rect. The next two samples lie
    // inside that rect but outside the clip, so they turn white if clipping fails.
    expect_near(pixel(270, 40), {1, 1, 1, 1}, 1, "inside the clip");
    expect_near(pixel(230, 40), BACKGROUND, 2, "left of the clip");
    expect_near(pixel(270, 100), BACKGROUND, 2, "below the clip");

    expect_near(pixel(70, 350), {0.5f, 0.5f, 0.5f, 1}, 2, "half opacity");
    expect_near(pixel(30, 310), {0, 0, 0, 1}, 2, "scaled to half about the pivot");

    expect_near(pixel(270, 330), Color::hex(0xe0c040), 2, "triangle");
    expect_near(pixel(270, 500), BACKGROUND, 2, "self-crossing polygon is skipped");
    expect_near(pixel(90, 500), {1, 1, 1, 1}, 2, "polyline core");
    expect_near(pixel(90, 510), BACKGROUND, 2, "beside the polyline");
}

TEST_F(GlFixture, NineSlicesKeepTheirCornersAndStretchTheRest) {
    // A 30 x 30 image: 10-pixel red corners, green edges, a blue middle.
    std::vector<uint8_t> px(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool ex = x < 10 || x >= 20, ey = y < 10 || y >= 20;
            uint8_t* p = &px[size_t(y * 30 + x) * 4];
            // The two flags say whether the pixel is in an outer column or an outer row: both give
            // red, exactly one gives green, neither gives blue. Pixel (15, 5) is in an outer row
            // only, so it is green.
            p[0] = ex && ey ? 255 : 0;
            p[1] = ex != ey ? 255 : 0;
            p[2] = !ex && !ey ? 255 : 0;
            p[3] = 255;
        }
    auto tex = Texture::from_pixels(30, 30, std::move(px));
    ASSERT_TRUE(tex);
    Canvas c;
    c.begin(W, H, 1.0f);
    c.draw_nine_slice(tex.get(), {20, 20, 200, 100}, {10, 10, 10, 10});
    c.draw_nine_slice(tex.get(), {20, 200, 200, 100}, {10, 10, 10, 10}, false);  // no middle
    // The source part is given in fractions of the image: 0.34 x 30 = 10.2 up to 0.66 x 30 = 19.8,
    // just inside the blue pixels 10 to 19.
    c.draw_image(tex.get(), {250, 20, 60, 60}, {1, 1, 1, 1},
                 {0.34f, 0.34f, 0.32f, 0.32f});  // the middle only
    gl.draw(c);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    expect_near(pixel(24, 24), {1, 0, 0, 1}, 2, "corner");
    expect_near(pixel(215, 115), {1, 0, 0, 1}, 2, "far corner");
    expect_near(pixel(120, 24), {0, 1, 0, 1}, 2, "top edge, stretched");
    expect_near(pixel(24, 70), {0, 1, 0, 1}, 2, "left edge, stretched");
    expect_near(pixel(120, 70), {0, 0, 1, 1}, 2, "middle");
    // Tells a nine-slice from a plain stretch: scaling the whole image to 200 wide would make the
    // left edge about 67 pixels wide, and x = 40 would be green.
    expect_near(pixel(40, 70), {0, 0, 1, 1}, 2, "middle starts 10 in");
    expect_near(pixel(120, 250), BACKGROUND, 2, "middle left out");
    expect_near(pixel(280, 50), {0, 0, 1, 1}, 2, "image part");
}

TEST_F(GlFixture, ThemedTreeDrawsThroughTheRoot) {
    UiRoot ui;
    ui.set_window_size(W, H);  // scale 0.525 (the least unit): text is rasterised at about half the UI size
    auto theme = std::make_shared<Theme>();
    auto panel = std::make_shared<StyleBoxFlat>();
    panel->bg_color = Color::hex(0xe9dcc0);
    panel->border_color = Color::hex(0x8a6a2a);
    panel->set_border_width_all(4);
    panel->set_corner_radius_all(14);
    panel->set_content_margin_all(30);
    panel->shadow_color = {0, 0, 0, 0.55f};
    panel->shadow_size = 14;
    theme->set_stylebox("PanelContainer", "panel", panel);
    auto button = std::make_shared<StyleBoxFlat>();
    button->bg_color = Color::hex(0x2a1a10);
    button->border_color = Color::hex(0xb08b3d);
    button->set_border_width_all(3);
    button->set_corner_radius_all(12);
    button->content_margin = {26, 14, 26, 14};
    theme->set_stylebox("Button", "normal", button);
    theme->set_color("Button", "font_color", Color::hex(0xecd49a));
    theme->set_font_size("Button", "font_size", 32);
    theme->set_color("Label", "font_color", Color::hex(0x2b1d12));
    theme->default_font_size = 30;
    ui.set_theme(theme);
    auto* center = ui.top().add<CenterContainer>();
    center->set_full_rect();
    auto* p = center->add<PanelContainer>("Panel");
    // 600 units come to 315 pixels at scale 0.525, which fits the 360-pixel window. The zero asks
    // for no least height.
    p->set_min_size({600, 0});
    auto* col = p->add<VBoxContainer>("col", 18);
    auto* text = col->add<Label>("A parchment panel with a wrapped paragraph of text in ink.");
    text->autowrap = true;
    col->add<Button>("Begin", "Begin");

    Canvas canvas;
    ui.draw(canvas);
    gl.draw(canvas);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Rect2 pr = p->rect();
    Rect2 br = ui.top().find("Begin")->rect();
    const float s = ui.scale();
    // Rects are in UI units, so points are multiplied by the scale to reach window pixels.
    auto px = [&](Vec2 ui_point) { return pixel(int(ui_point.x * s), int(ui_point.y * s)); };
    // Ten units in is past the 4-unit border and short of the 30-unit content margin, so neither
    // border nor text is hit. The button sample works the same way: 8 lies between its border of 3
    // and its margin of 26.
    expect_near(px({pr.x + 10, pr.center().y}), Color::hex(0xe9dcc0), 3, "parchment");
    expect_near(px({br.x + 8, br.center().y}), Color::hex(0x2a1a10), 3, "button");
    EXPECT_EQ(gl.draw_calls() <= 4, true) << gl.draw_calls();
    // The counter runs on across frames, so it is the difference that counts: the second draw must
    // reuse what the first one uploaded.
    uint64_t uploads = gl.uploads();
    ui.draw(canvas);
    gl.draw(canvas);
    EXPECT_EQ(gl.uploads(), uploads) << "a second identical frame uploads nothing";
    const std::string shot = TORVANE_TEST_OUTPUT "/ui_render_test.png";
    EXPECT_TRUE(window->screenshot(shot)) << shot;
}

}  // namespace

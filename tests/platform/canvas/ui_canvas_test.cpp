// The draw list without GL: pixel placement under the UI scale and layers, text
// rasterised once at the window's pixel size, batching by texture and clip, and
// the primitives that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/font.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"

namespace {

TEST(UiCanvas, UiUnitsBecomePixelsAndLayersScaleAboutTheirPivot) {
    Canvas c;
    c.begin(360, 640, 0.5f);
    c.draw_rect({100, 100, 200, 50}, {1, 0, 0, 1});
    ASSERT_EQ(c.vertices().size(), 4u);
    // The quad grows one pixel each way for antialiasing; u, v hold the box-relative position.
    EXPECT_FLOAT_EQ(c.vertices()[0].x, 50 - 1);
    EXPECT_FLOAT_EQ(c.vertices()[0].y, 50 - 1);
    EXPECT_FLOAT_EQ(c.vertices()[0].half[0], 50);
    EXPECT_FLOAT_EQ(c.vertices()[0].half[1], 12.5f);
    c.push_layer(0.5f, 0.5f, {200, 200});
    c.draw_rect({100, 100, 200, 200}, {1, 1, 1, 1});
    c.pop_layer();
    const CanvasVertex& v = c.vertices()[4];
    // (100, 100) scaled by 0.5 about (200, 200) is (150, 150) in UI units: 75 px.
    EXPECT_FLOAT_EQ(v.x, 75 - 1);
    EXPECT_FLOAT_EQ(v.half[0], 25);
    EXPECT_EQ(v.color[3], 128);  // opacity multiplies alpha
}

TEST(UiCanvas, TextIsRasterisedOnceAtTheWindowPixelSize) {
    auto font = Font::default_font();
    Canvas c;
    c.begin(1280, 720, 0.5625f);
    EXPECT_EQ(c.text_pixel_size(32), 18);
    c.draw_text(*font, 32, {10, 40}, "Begin", {1, 1, 1, 1});
    ASSERT_EQ(c.batches().size(), 1u);
    FontAtlas* atlas = c.batches()[0].atlas;
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pixel_size(), 18);
    uint64_t count = atlas->rasterised();
    // Later frames, and the same text under a growing layer, use the same glyphs.
    for (float s : {0.96f, 0.98f, 1.0f}) {
        c.begin(1280, 720, 0.5625f);
        c.push_layer(1, s, {100, 100});
        c.draw_text(*font, 32, {10, 40}, "Begin", {1, 1, 1, 1});
        c.pop_layer();
        EXPECT_EQ(c.batches()[0].atlas, atlas);
    }
    EXPECT_EQ(atlas->rasterised(), count);
    // Without a scaled layer the glyph quads sit on whole pixels, also at odd scales.
    c.begin(1280, 720, 0.5625f);
    c.draw_text(*font, 30, {10.3f, 40.6f}, "Hi", {1, 1, 1, 1});
    for (auto& v : c.vertices()) {
        EXPECT_FLOAT_EQ(v.x, std::round(v.x));
        EXPECT_FLOAT_EQ(v.y, std::round(v.y));
    }
    // A shadow with spread uses a distance-field atlas drawn first.
    TextShadow sh{{0, 0, 0, 0.75f}, {0, 4}, 10};
    c.begin(720, 1280, 1.0f);
    c.draw_text(*font, 78, {0, 100}, "Torvane", {1, 1, 1, 1}, &sh);
    ASSERT_EQ(c.batches().size(), 2u);
    EXPECT_EQ(c.batches()[0].atlas->sdf_spread(), 10);
    EXPECT_EQ(c.batches()[1].atlas->sdf_spread(), 0);
}

TEST(UiCanvas, BatchesBreakOnlyForTexturesAndClips) {
    auto tex = Texture::from_pixels(2, 2, std::vector<uint8_t>(16, 255));
    ASSERT_TRUE(tex);
    auto font = Font::default_font();
    Canvas c;
    c.begin(720, 1280, 1.0f);
    c.draw_rect({0, 0, 10, 10}, {1, 0, 0, 1});
    c.draw_text(*font, 20, {0, 30}, "a", {1, 1, 1, 1});  // the plain batch adopts the atlas
    c.draw_rect({0, 0, 10, 10}, {1, 0, 0, 1});           // boxes join any batch
    EXPECT_EQ(c.batches().size(), 1u);
    c.draw_image(tex.get(), {0, 0, 10, 10});
    EXPECT_EQ(c.batches().size(), 2u);
    c.push_clip({10.5f, 20, 100, 50});
    c.draw_rect({0, 0, 500, 500}, {1, 1, 1, 1});
    c.push_clip({0, 0, 50, 50});  // nested clips intersect
    c.draw_rect({0, 0, 500, 500}, {1, 1, 1, 1});
    c.pop_clip();
    c.pop_clip();
    c.draw_rect({0, 0, 10, 10}, {1, 0, 0, 1});
    ASSERT_EQ(c.batches().size(), 5u);
    const CanvasBatch& clip = c.batches()[2];
    EXPECT_TRUE(clip.clipped);
    EXPECT_EQ(clip.clip_x, 10);
    EXPECT_EQ(clip.clip_w, 101);  // pixels covering the clip: rounded outward
    EXPECT_EQ(c.batches()[3].clip_h, 30);
    EXPECT_FALSE(c.batches()[4].clipped);
    uint32_t total = 0;
    for (auto& b : c.batches()) total += b.index_count;
    EXPECT_EQ(total, c.indices().size());
}

TEST(UiCanvas, DegenerateAndInvalidShapesDrawNothing) {
    Canvas c;
    c.begin(720, 1280, 1.0f);
    c.draw_rect({0, 0, 0, 10}, {1, 1, 1, 1});
    c.draw_box({0, 0, 10, 10}, BoxPaint{});  // clear fill, no border, no shadow
    c.draw_image(nullptr, {0, 0, 10, 10});
    c.draw_polygon({{0, 0}, {10, 0}}, {1, 1, 1, 1});
    c.draw_polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {1, 1, 1, 1});  // a bow tie crosses itself
    c.draw_polyline({{5, 5}}, 3, {1, 1, 1, 1});
    c.draw_polyline({{5, 5}, {5, 5}}, 3, {1, 1, 1, 1});
    c.draw_text(*Font::default_font(), 20, {0, 0}, "", {1, 1, 1, 1});
    c.pop_clip();  // unbalanced pops are harmless
    EXPECT_EQ(c.text_pixel_size(1e30f), 512);
    EXPECT_EQ(c.text_pixel_size(-5), 1);
    EXPECT_EQ(c.text_pixel_size(std::nanf("")), 1);
    c.pop_layer();
    EXPECT_TRUE(c.vertices().empty());
    EXPECT_TRUE(c.indices().empty());
    c.draw_polygon({{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}}, {1, 1, 1, 1});  // concave is fine
    EXPECT_EQ(c.indices().size() % 3, 0u);
    EXPECT_GE(c.indices().size(), 9u);
}

TEST(UiCanvas, ScrolledListsDrawOnlyTheRowsInView) {
    UiRoot ui;
    auto* scroll = ui.top().add<ScrollContainer>("list");
    scroll->set_position({0, 0});
    scroll->set_size({400, 300});
    auto* rows = scroll->add<VBoxContainer>("rows", 0);
    for (int i = 0; i < 200; ++i) rows->add<Label>("row " + std::to_string(i))->set_min_size({0, 50});
    Canvas c;
    ui.draw(c);
    size_t glyph_quads = c.indices().size() / 6;
    EXPECT_LT(glyph_quads, 8u * 8u) << "about 7 rows of text, not 200";
    EXPECT_GT(glyph_quads, 6u * 4u);
}

}  // namespace

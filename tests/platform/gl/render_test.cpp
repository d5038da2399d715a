// Draws a small lit, shadowed scene through the real window, GL context and
// renderer (run under Xvfb) and checks pixels: the background where nothing is
// drawn, a shadow where the box hides the light, lit faces brighter than faces
// turned away, unlit, text and custom-shader colours written as they are. The frame is
// also saved as platform_render_test.png beside the test for a look. A scene drawn at
// a lower scale shows its objects where the full-size projection puts them, and a new
// life of the context draws the same picture again.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/gl/gl_program.h"
#include "platform/scene/mesh.h"
#include "platform/scene/renderer.h"
#include "platform/scene/scene.h"
#include "platform/window/window.h"
#include "support/pixels.h"

namespace {

constexpr int W = 320, H = 240;
const Color BACKGROUND = Color::hex(0x204060);

struct Rgb {
    int r, g, b;
    int sum() const { return r + g + b; }
};

Rgb pixel_at(Vec2 screen) {
    auto p = read_pixel(int(screen.x), int(screen.y), H);
    return {p[0], p[1], p[2]};
}

std::shared_ptr<Mesh> box_mesh(Vec3 c, Vec3 size) {
    MeshBuilder b;
    b.add_box(c, size);
    return b.build();
}

std::shared_ptr<Mesh> flat_quad(float half) {
    MeshBuilder b;
    b.add_quad({-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, {0, 1, 0});
    return b.build();
}

// A W x H window with its GL renderer.
struct Fixture {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

Fixture open_fixture() {
    WindowConfig cfg;
    cfg.width = W;
    cfg.height = H;
    cfg.vsync = false;
    Fixture f;
    f.window = open_glfw_window(cfg);
    if (f.window) f.renderer = make_renderer(*f.window);
    return f;
}

TEST(RenderTest, LitShadowedSceneHasTheExpectedPixels) {
    auto [window, renderer] = open_fixture();
    ASSERT_NE(window, nullptr) << "no GL window: run under xvfb-run";
    ASSERT_EQ(window->width(), W);
    ASSERT_NE(renderer, nullptr) << "the renderer's shaders don't compile";

    Scene scene;
    scene.environment.background = BACKGROUND;
    scene.environment.ambient = Color::hex(0xffffff);
    scene.environment.ambient_energy = 0.1f;
    Camera cam;
    cam.fov_y_deg = 50;
    cam.near_z = 0.5f;
    cam.far_z = 50;
    cam.look_at({0, 7, 7}, {0, 0, 0});
    scene.set_camera(&cam);

    // Light from -x travelling toward +x and down at 45°: the box's shadow falls
    // on the ground at x from 0.5 to about 2.5 (box 2 high).
    auto* sun = scene.root().add<DirectionalLight>();
    sun->direction = {1, -1, 0};
    sun->energy = 1.0f;
    sun->shadows = true;
    sun->shadow_bias = 0.03f;
    sun->shadow_blur = 1.5f;

    auto ground_mat = Material::pbr(Color::hex(0xb0b0b0));
    ground_mat->roughness = 0.9f;
    auto* ground = scene.root().add<MeshInstance>(flat_quad(3.0f));
    ground->set_surface_material(0, ground_mat);
    ground->cast_shadows = false;

    auto* box = scene.root().add<MeshInstance>(box_mesh({0, 1, 0}, {1, 2, 1}));
    box->set_surface_material(0, Material::pbr(Color::hex(0xc08040)));

    // An unlit patch and a half-transparent custom-shader patch on the ground.
    auto* blue = scene.root().add<MeshInstance>(flat_quad(0.4f));
    blue->position = {-2, 0.01f, 2};
    blue->set_surface_material(0, Material::unlit(Color(0, 0, 1)));
    auto shader =
        CustomShader::from_source("uniform vec4 color;\nvec4 shade() { return color; }\n", "test tint");
    auto tint = Material::custom(shader);
    tint->transparent = true;
    tint->set_param("color", Color(1, 0, 0, 0.5f));
    auto* red = scene.root().add<MeshInstance>(flat_quad(0.4f));
    red->position = {-2, 0.01f, -1.5f};
    red->set_surface_material(0, tint);

    // A flat unlit label on the ground, and one facing away from the camera
    // (single-sided: not drawn).
    auto* label = scene.root().add<Label3D>();
    label->text = "HH";
    label->font_size = 48;
    label->pixel_size = 0.012f;
    label->color = Color(0, 1, 0);
    label->position = {1.5f, 0.01f, 2.0f};
    auto* hidden = scene.root().add<Label3D>();
    hidden->text = "HH";
    hidden->font_size = 48;
    hidden->pixel_size = 0.012f;
    hidden->color = Color(1, 0, 1);
    hidden->flat = false;
    hidden->rotation_y = 3.14159265f;  // faces -z, away from the camera
    hidden->position = {-1.0f, 0.5f, 2.2f};

    for (int frame = 0; frame < 2; ++frame) {
        renderer->draw(scene, W, H);
        if (frame == 0) window->swap_buffers();
    }
    RenderStats stats = renderer->stats();
    EXPECT_GE(stats.shadow_casters, 1);
    EXPECT_LT(stats.triangles, 100);

    Vec2 view{float(W), float(H)};
    auto at = [&](Vec3 p) { return pixel_at(cam.project(p, view)); };
    Rgb bg = pixel_at({3, 3});
    EXPECT_NEAR(bg.r, 0x20, 1);
    EXPECT_NEAR(bg.g, 0x40, 1);
    EXPECT_NEAR(bg.b, 0x60, 1);

    Rgb lit_ground = at({-1.5f, 0, 0.5f});
    Rgb shadowed_ground = at({1.3f, 0, 0.0f});
    EXPECT_GT(lit_ground.sum(), shadowed_ground.sum() + 150)
        << "lit " << lit_ground.sum() << " shadowed " << shadowed_ground.sum();
    // Outside the shadow on the far side, the ground is lit again.
    Rgb beyond = at({2.8f, 0, -2.5f});
    EXPECT_GT(beyond.sum(), shadowed_ground.sum() + 150);

    Rgb top = at({0, 2, 0.2f});          // faces up: lit at 45°
    Rgb front = at({0.3f, 1.0f, 0.5f});  // faces +z: the light grazes past it
    EXPECT_GT(top.sum(), front.sum() + 40) << "top " << top.sum() << " front " << front.sum();

    Rgb b = at({-2, 0.01f, 2});
    EXPECT_LE(b.r, 2);
    EXPECT_LE(b.g, 2);
    EXPECT_GE(b.b, 253);
    Rgb r = at({-2, 0.01f, -1.5f});
    Rgb r_next = at({-2.8f, 0, -1.5f});  // the ground beside it
    // Half red over the ground: red stays up, green and blue drop to about half.
    EXPECT_GE(r.r, r_next.r);
    EXPECT_NEAR(r.g, r_next.g / 2, 12);
    EXPECT_NEAR(r.b, r_next.b / 2, 12);

    // Some of the label's pixels are its own pure green; none of the hidden one's show.
    auto count_near = [&](Vec3 p, auto pred) {
        Vec2 c = cam.project(p, view);
        int n = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -20; dx <= 20; ++dx)
                if (pred(pixel_at({c.x + float(dx), c.y + float(dy)}))) ++n;
        return n;
    };
    EXPECT_GT(count_near(label->position, [](Rgb p) { return p.g > 230 && p.r < 40 && p.b < 40; }), 10);
    EXPECT_EQ(count_near(hidden->position, [](Rgb p) { return p.r > 200 && p.b > 200 && p.g < 60; }), 0);

    EXPECT_TRUE(window->screenshot("platform_render_test.png"));
}

// Where the pixels of one colour lie: their count and mean position.
struct Spot {
    int count = 0;
    float x = 0, y = 0;
};

Spot find_spot(bool (*pred)(Rgb)) {
    std::vector<uint8_t> px(size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Spot s;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &px[(size_t(y) * W + x) * 4];
            if (!pred(Rgb{p[0], p[1], p[2]})) continue;
            ++s.count;
            s.x += float(x);
            s.y += float(H - 1 - y);
        }
    if (s.count) s.x /= float(s.count), s.y /= float(s.count);
    return s;
}

TEST(RenderTest, AScaledSceneShowsItsObjectsWhereTheFullSizeProjectionPutsThem) {
    auto [window, renderer] = open_fixture();
    ASSERT_NE(window, nullptr) << "no GL window: run under xvfb-run";
    ASSERT_NE(renderer, nullptr);

    Scene scene;
    scene.environment.background = BACKGROUND;
    Camera cam;
    cam.look_at({0, 7, 7}, {0, 0, 0});
    scene.set_camera(&cam);
    // Two unlit patches away from the middle (a scale that shrank the projection
    // toward a corner or the centre would move them).
    const Vec3 blue_at{-2.0f, 0.0f, 1.5f}, green_at{2.2f, 0.0f, -1.0f};
    auto* blue = scene.root().add<MeshInstance>(flat_quad(0.5f));
    blue->position = blue_at;
    blue->set_surface_material(0, Material::unlit(Color(0, 0, 1)));
    auto* green = scene.root().add<MeshInstance>(box_mesh({0, 0.3f, 0}, {0.6f, 0.6f, 0.6f}));
    green->position = green_at;
    green->set_surface_material(0, Material::unlit(Color(0, 1, 0)));
    using Pred = bool (*)(Rgb);
    const Pred is_blue = [](Rgb p) { return p.b > 200 && p.r < 60 && p.g < 60; };
    const Pred is_green = [](Rgb p) { return p.g > 200 && p.r < 60 && p.b < 60; };

    const Vec2 view{float(W), float(H)};
    renderer->draw(scene, W, H);
    const Spot blue_full = find_spot(is_blue), green_full = find_spot(is_green);
    ASSERT_GT(blue_full.count, 100);
    ASSERT_GT(green_full.count, 100);
    const Vec2 blue_seen = cam.project(blue_at, view);
    EXPECT_NEAR(blue_full.x, blue_seen.x, 2.0f);

    struct Case {
        const char* what;
        float scale;
        bool new_life;
    };
    for (const Case c : {Case{"three quarters", 0.75f, false}, Case{"half", 0.5f, false},
                         Case{"half, in a new life of the context", 0.5f, true}, Case{"full", 1.0f, false}}) {
        if (c.new_life) {
            gl_context_restored();
            ASSERT_TRUE(renderer->restore()) << c.what;
        }
        renderer->set_scene_scale(c.scale);
        renderer->draw(scene, W, H);
        const RenderStats stats = renderer->stats();
        EXPECT_EQ(stats.scene_width, int(std::lround(W * c.scale))) << c.what;
        EXPECT_EQ(stats.scene_height, int(std::lround(H * c.scale))) << c.what;
        // What draws next (the interface) draws into the whole window.
        GLint fbo = -1, vp[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(fbo, 0) << c.what;
        EXPECT_EQ(vp[2], W) << c.what;
        EXPECT_EQ(vp[3], H) << c.what;
        for (const auto& [name, pred, full] :
             {std::tuple{"blue", is_blue, blue_full}, std::tuple{"green", is_green, green_full}}) {
            const Spot s = find_spot(pred);
            EXPECT_NEAR(s.count, full.count, full.count * 0.2f) << c.what << ": " << name;
            EXPECT_NEAR(s.x, full.x, 1.0f) << c.what << ": " << name;
            EXPECT_NEAR(s.y, full.y, 1.0f) << c.what << ": " << name;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
        if (c.scale == 0.5f && !c.new_life) {
            EXPECT_TRUE(window->screenshot("platform_render_scaled.png"));
        }
    }
}

}  // namespace

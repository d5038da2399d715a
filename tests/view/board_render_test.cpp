// The board drawn for real (GL under Xvfb): a few small frames, then a few pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/chess.h"
#include "core/position.h"
#include "platform/scene/renderer.h"
#include "platform/window/window.h"
#include "scene_resources.h"
#include "view/board_view.h"

namespace {

struct Pixel {
    int r, g, b;
};

}  // namespace

TEST(BoardRender, DrawsTheBoardInsideItsRectangle) {
    WindowConfig wc;
    wc.width = 320;
    wc.height = 240;
    wc.vsync = false;
    wc.samples = 0;
    auto window = open_glfw_window(wc);
    if (!window) GTEST_SKIP() << "no display";
    auto renderer = make_renderer(*window);
    ASSERT_NE(renderer, nullptr);

    Scene scene;
    auto* view = scene.root().add<BoardView>();
    view->set_camera_mode("top");
    // Board in the right half of the window only.
    view->fit_to_rect({160.0f, 0.0f, 160.0f, 240.0f});
    view->attach(scene, {float(window->width()), float(window->height())});
    view->sync(ChessPosition::start());
    view->set_check(Chess::parse_square("e1"));
    view->set_selection(Chess::parse_square("b1"), {});

    const std::string path = ::testing::TempDir() + "view_render_test.png";
    for (int f = 0; f < 3; ++f) {
        scene.process(1.0 / 60.0);
        renderer->draw(scene, window->width(), window->height());
        if (f == 2) {
            ASSERT_TRUE(window->screenshot(path));
        }
        window->swap_buffers();
    }
    EXPECT_GT(renderer->stats().triangles, 20000);
    EXPECT_GT(renderer->stats().shadow_casters, 0);

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    auto at = [&](int x, int y) {
        const unsigned char* p = px + 3 * (y * w + x);
        return Pixel{p[0], p[1], p[2]};
    };
    // Left half, up to the rectangle's edge: the table, dark wood only.
    for (int x : {20, 150}) {
        Pixel left = at(x, 120);
        EXPECT_LT(left.r + left.g + left.b, 200) << "x " << x;
    }
    EXPECT_NEAR(view->square_to_screen(Chess::parse_square("e5")).x, 240.0f + 10.0f, 12.0f);
    // The empty light square e4 in the middle of the right half is bright wood.
    Vec2 e4 = view->square_to_screen(Chess::parse_square("e4"));
    Pixel sq = at(int(e4.x), int(e4.y));
    EXPECT_GT(sq.r, sq.b) << "warm wood";
    EXPECT_GT(sq.r + sq.g + sq.b, 200);
    // The king in check glows red.
    Vec2 e1 = view->square_to_screen(Chess::parse_square("e1"));
    Pixel e1_edge = at(int(e1.x) + 4, int(e1.y) + 6);
    EXPECT_GT(e1_edge.r, e1_edge.g + 30);
    stbi_image_free(px);
    std::remove(path.c_str());

    // A new position, a move and new marks after the first frames: drawn with the
    // meshes, GPU buffers and materials made for the first position.
    SceneResources first;
    collect_scene_resources(scene.root(), first);
    for (const auto& [mesh, gpu] : first.meshes) EXPECT_NE(gpu, nullptr) << "uploaded by the first frame";
    auto mid =
        ChessPosition::from_fen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    ASSERT_TRUE(mid);
    view->sync(*mid);
    view->set_check(-1);
    view->set_selection(Chess::parse_square("e1"), {});
    view->animate_move(mid->move_from_uci("e1g1"), 0, Chess::W_KING);
    for (int f = 0; f < 3; ++f) {
        scene.process(0.05);
        renderer->draw(scene, window->width(), window->height());
        window->swap_buffers();
    }
    SceneResources later;
    collect_scene_resources(scene.root(), later);
    for (const auto& [mesh, gpu] : later.meshes) {
        ASSERT_TRUE(first.meshes.count(mesh)) << "a new mesh appeared";
        EXPECT_EQ(first.meshes.at(mesh), gpu) << "a mesh was uploaded again";
    }
    for (const Material* m : later.materials)
        EXPECT_TRUE(first.materials.count(m)) << "a new material appeared";
}

// The piece icons and a player strip drawn through the GL canvas in a real window
// (under Xvfb): every piece of both colours filled in its own colour inside its
// outline, the strip's captured pieces and lead, checked by pixels and saved as a PNG.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <array>
#include <string>

#include "core/chess.h"
#include "platform/gl/gl_canvas.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "platform/window/window.h"
#include "ui/piece_icon.h"
#include "ui/player_strip.h"
#include "ui/ui_theme.h"

namespace {

constexpr int W = 720, H = 1280;  // one UI unit per pixel
const Color BACKGROUND = Color::hex(0x3a5a40);

std::array<int, 3> pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

void expect_near(std::array<int, 3> got, Color want, int tol, const std::string& what) {
    int w[3] = {int(want.r * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.b * 255 + 0.5f)};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], w[i], tol)
            << what << " channel " << i << " (" << got[0] << "," << got[1] << "," << got[2] << ")";
}

TEST(WidgetsRender, IconsAndStripHaveTheirPixels) {
    WindowConfig cfg;
    cfg.width = W;
    cfg.height = H;
    cfg.vsync = false;
    cfg.samples = 0;  // exact pixels
    auto window = open_glfw_window(cfg);
    ASSERT_NE(window, nullptr) << "no GL window: run under xvfb-run";
    ASSERT_EQ(window->width(), W);
    GlCanvas gl;
    ASSERT_TRUE(gl.init());

    UiRoot ui;
    ui.set_window_size(W, H);
    const float s = ui.scale();  // pixels per UI unit
    ui.set_theme(UiTheme::get_theme());
    auto* bg = ui.top().add<ColorRect>(BACKGROUND, "Background");
    bg->set_full_rect();
    // Two rows of icons, 96 units each: White above, Black below.
    std::vector<PieceIcon*> icons;
    for (int c = 0; c < 2; ++c)
        for (int t = Chess::PAWN; t <= Chess::KING; ++t) {
            auto* icon = ui.top().add<PieceIcon>(Chess::make_piece(c, t), 96.0f);
            icon->set_position({20.0f + float(t - 1) * 110.0f, 20.0f + float(c) * 110.0f});
            icon->set_size({96, 96});
            icons.push_back(icon);
        }
    auto* strip = ui.top().add<PlayerStrip>("Strip");
    strip->set_position({20, 250});
    strip->set_size({680, 96});
    strip->setup(Chess::BLACK, "Computer \u00b7 Hard");
    strip->set_active(true, "Thinking\u2026");
    strip->set_captured({Chess::W_QUEEN, Chess::W_PAWN, Chess::W_KNIGHT}, 7);

    Canvas canvas;
    ui.draw(canvas);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.draw(canvas);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    auto at = [&](const PieceIcon* icon, float x, float y) {
        Rect2 r = icon->rect();
        return pixel(int((r.x + x * r.w) * s), int((r.y + y * r.h) * s));
    };
    for (const PieceIcon* icon : icons) {
        const bool white = Chess::piece_color(icon->piece()) == Chess::WHITE;
        const std::string what = std::string(white ? "white" : "black") + " type " +
                                 std::to_string(Chess::piece_type(icon->piece()));
        // Inside the foot, above the base line: the fill. Beside the piece: the ground.
        expect_near(at(icon, 0.5f, 0.93f), white ? PieceIcon::IVORY_FILL : PieceIcon::EBONY_FILL, 6,
                    what + " fill");
        expect_near(at(icon, 0.04f, 0.1f), BACKGROUND, 3, what + " ground");
    }
    // The knight's head reaches left of its foot (its muzzle faces left), not right.
    const PieceIcon* knight = icons[1];
    Vec2 muzzle = PieceIcon::_map({-1.15f * 0.3f, 0.58f});
    Vec2 mirror = PieceIcon::_map({1.15f * 0.3f, 0.58f});
    expect_near(at(knight, muzzle.x, muzzle.y), PieceIcon::IVORY_FILL, 6, "knight muzzle");
    expect_near(at(knight, mirror.x, mirror.y), BACKGROUND, 3, "behind the knight's head");

    // The strip: its captured white queen, first in the row, shows ivory.
    auto captured = strip->captured_icons();
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[0]->piece(), Chess::W_QUEEN);
    // Grown onto its plate: the foot where the piece's own square puts it, the
    // dark plate beside the queen's waist.
    const Rect2 tile = captured[0]->rect(), piece = captured[0]->piece_rect(tile);
    const float fx = (piece.x + 0.5f * piece.w - tile.x) / tile.w;
    const float fy = (piece.y + 0.93f * piece.h - tile.y) / tile.h;
    expect_near(at(captured[0], fx, fy), PieceIcon::IVORY_FILL, 8, "captured queen");
    expect_near(at(captured[0], 0.2f, 0.5f), PieceIcon::PLATE_DARK, 8, "its plate");
    EXPECT_EQ(strip->advantage_label()->text(), "+7");

    std::string shot = std::string(TORVANE_TEST_OUTPUT) + "/widgets_render_test.png";
    EXPECT_TRUE(window->screenshot(shot)) << shot;
}

}  // namespace

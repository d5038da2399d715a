// The board's camera without a window: fitting into rectangles, the swing between
// sides, picking pieces and squares, presses, drags and drops.
#include <gtest/gtest.h>

#include <cmath>

#include "core/chess.h"
#include "support/chess.h"
#include "view/board_view.h"

namespace {

using C = Chess;
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
    Vec2 c() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// Screen box of the eight points the fitting keeps in view, for half-size e.
Box fit_box(const BoardView& v, float e) {
    const Vec3 pts[8] = {
        {-e, 0, -e},           {e, 0, -e},           {e, 0, e},           {-e, 0, e},
        {-3.6f, 1.25f, -3.5f}, {3.6f, 1.25f, -3.5f}, {3.6f, 1.25f, 3.5f}, {-3.6f, 1.25f, 3.5f}};
    Box b;
    for (auto p : pts) {
        Vec2 s = v.camera.project(p, v.viewport_size());
        b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
        b.y0 = std::min(b.y0, s.y), b.y1 = std::max(b.y1, s.y);
    }
    return b;
}

struct CameraFixture : ::testing::Test {
    Scene scene;
    BoardView view;
    void attach(Vec2 viewport) { view.attach(scene, viewport); }
};

}  // namespace

TEST_F(CameraFixture, FitsAndCentresTheBoardInRectangles) {
    struct Case {
        const char* what;
        Vec2 viewport;
        Rect2 rect;  // w <= 10: the whole viewport
        std::string mode;
        bool white;
        float e;
    } cases[] = {
        {"landscape window", {1280, 720}, {}, "angled", true, 4.62f},
        {"portrait window", {720, 1280}, {}, "angled", true, 4.3844f},
        {"portrait, black below, top view", {720, 1280}, {}, "top", false, 4.3844f},
        {"off-centre landscape rectangle", {720, 1280}, {40, 700, 660, 420}, "angled", true, 4.62f},
        {"off-centre square-ish rectangle", {1280, 720}, {500, 40, 700, 640}, "top", true, 4.62f},
        {"narrow rectangle stands for the viewport", {1280, 720}, {300, 300, 10, 10}, "angled", true, 4.62f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoardView v;
        Scene s;
        v.set_camera_mode(c.mode);
        v.set_orientation(c.white);
        v.fit_to_rect(c.rect);
        v.attach(s, c.viewport);
        Rect2 r = c.rect.w > 10 ? c.rect : Rect2{0, 0, c.viewport.x, c.viewport.y};
        Box b = fit_box(v, c.e);
        EXPECT_LE(b.w(), r.w + 0.5f);
        EXPECT_LE(b.h(), r.h + 0.5f);
        // The search stops at the nearest fitting distance: one side is tight.
        EXPECT_TRUE(std::fabs(b.w() - r.w) < 2.0f || std::fabs(b.h() - r.h) < 2.0f)
            << b.w() << " x " << b.h();
        EXPECT_NEAR(b.c().x, r.center().x, 1.0f);
        EXPECT_NEAR(b.c().y, r.center().y, 1.0f);
        // White's side is nearer the bottom of the screen when White is below.
        Vec2 a1 = v.square_to_screen(0), a8 = v.square_to_screen(56);
        EXPECT_EQ(a1.y > a8.y, c.white);
    }
    // In a portrait window the frame's corners may fall outside; in landscape they don't.
    BoardView v;
    Scene s;
    v.attach(s, {720, 1280});
    EXPECT_GT(fit_box(v, 4.62f).w(), 720.0f);
}

TEST_F(CameraFixture, ModesAndTooSmallViewports) {
    attach({1280, 720});
    view.set_camera_mode("sideways");
    EXPECT_EQ(view.camera_mode, "angled");
    const Vec3 angled = view.camera.eye();
    view.set_camera_mode("top");
    EXPECT_EQ(view.camera_mode, "top");
    EXPECT_GT(view.camera.forward().y, -1.0f);
    EXPECT_LT(view.camera.forward().y, std::sin(-70.0f * 3.14159265f / 180.0f));
    EXPECT_NE(view.camera.eye(), angled);
    // A viewport under 2 units leaves the camera as it was.
    const Vec3 before = view.camera.eye();
    view.set_viewport_size({1.0f, 500.0f});
    EXPECT_EQ(view.camera.eye(), before);
    EXPECT_EQ(view.square_at({0.5f, 250.0f}), -1);
    view.set_viewport_size({NAN, 500.0f});
    EXPECT_EQ(view.camera.eye(), before);
    // A rectangle that is no rectangle stands for the whole viewport.
    view.set_viewport_size({1280, 720});
    view.fit_to_rect({});
    const Vec3 whole = view.camera.eye();
    for (Rect2 bad : {Rect2{NAN, 0, 500, 500}, Rect2{0, 0, INFINITY, 500}, Rect2{0, 0, 500, -3}}) {
        view.fit_to_rect(bad);
        EXPECT_EQ(view.camera.eye(), whole);
    }
}

TEST_F(CameraFixture, OrientationSwingsByTheHFileSide) {
    attach({1280, 720});
    view.set_orientation(false, true);
    EXPECT_FALSE(view.white_bottom);
    view.process(0.35);
    EXPECT_NEAR(view.yaw(), 90.0f, 0.01f) << "sine ease: half way at half time";
    EXPECT_GT(view.camera.eye().x, 1.0f) << "on the h-file side";
    view.process(0.4);
    EXPECT_NEAR(view.yaw(), 180.0f, 1e-4f);
    // Back again, also by +x; a new call stops the swing where it was.
    view.set_orientation(true, true);
    view.process(0.2);
    const float mid = view.yaw();
    EXPECT_GT(view.camera.eye().x, 1.0f);
    view.set_orientation(false, true);
    EXPECT_FLOAT_EQ(view.yaw(), mid);
    view.process(1.0);
    EXPECT_NEAR(view.yaw(), 180.0f, 1e-4f);
    // Without animations the swing happens at once.
    view.animations = false;
    view.set_orientation(true, true);
    EXPECT_FLOAT_EQ(view.yaw(), 0.0f);
}

TEST(BoardPicking, PlaneSquare) {
    EXPECT_EQ(BoardView::plane_square({0.5f, 5, -0.5f}, {0, -1, 0}), 36);  // e5
    // Parallel to the board or pointing away from it: no square.
    EXPECT_EQ(BoardView::plane_square({0, 1, 0}, {1, 0, 0}), -1);
    EXPECT_EQ(BoardView::plane_square({0, 1, 0}, {0, 1, 0}), -1);
    EXPECT_EQ(BoardView::plane_square({5, 1, 0}, {0, -1, 0}), -1);
    EXPECT_EQ(BoardView::plane_square({-3.9f, 1, 3.9f}, {0, -1, 0}), 0);
    EXPECT_EQ(BoardView::plane_square({3.9f, 1, -3.9f}, {0, -1, 0}), 63);
}

namespace {

// Whether the ray through `screen` meets a drawn piece before the board: the
// piece meshes as placed, tested triangle by triangle.
bool drawn_over(const BoardView& v, Vec2 screen) {
    const Ray ray = v.camera.pick_ray(screen, v.viewport_size());
    const float board_t = -ray.origin.y / ray.direction.y;
    for (int s = 0; s < 64; ++s) {
        const Node* holder = v.piece_node(s);
        if (!holder) continue;
        const auto* mi = static_cast<const MeshInstance*>(holder->children().front().get());
        const Mat4 inv = mi->global_transform().inverse();
        const Vec3 o = inv.transform_point(ray.origin);
        if (mi->mesh->ray_hit(o, inv.transform_point(ray.origin + ray.direction) - o) < board_t) return true;
    }
    return false;
}

}  // namespace

// Presses at points given on the board (a square and a shift from its centre, in
// board units, toward White's side for +z) or on a piece (a height above a square).
TEST(BoardPicking, PressesFollowWhatIsDrawn) {
    const char* after_e4_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
    const char* black_to_move = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
    const char* king_f1 = "4k3/8/8/8/8/8/8/5K2 w - - 0 1";
    struct Case {
        const char* what;
        Vec2 viewport;
        const char* mode;
        bool white;
        const char* fen;
        const char* selected;  // "" for none
        std::vector<const char*> targets;
        const char* square;
        Vec3 shift;
        int covered;  // 1: a piece is drawn over the point, 0: none is, -1: either
        const char* expect;
    } cases[] = {
        // The knight's target behind the king, at its centre and toward its near edge.
        {"e2 centre, knight selected",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "g1",
         {"e2", "f3", "h3"},
         "e2",
         {0, 0, 0},
         -1,
         "e2"},
        {"e2 at 10% of its depth",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "g1",
         {"e2", "f3", "h3"},
         "e2",
         {0, 0, 0.4f},
         1,
         "e2"},
        {"e2 at 20% of its depth",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "g1",
         {"e2", "f3", "h3"},
         "e2",
         {0, 0, 0.3f},
         1,
         "e2"},
        {"e2 at 30%, portrait",
         {720, 1280},
         "angled",
         true,
         after_e4_e5,
         "g1",
         {"e2", "f3", "h3"},
         "e2",
         {0, 0, 0.2f},
         1,
         "e2"},
        {"the same point with nothing selected picks the king",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "",
         {},
         "e2",
         {0, 0, 0.4f},
         1,
         "e1"},
        // Seen from Black's side: the knight's e7 behind the black king.
        {"e7 centre from Black's side",
         {1280, 720},
         "angled",
         false,
         black_to_move,
         "g8",
         {"e7", "f6", "h6"},
         "e7",
         {0, 0, 0},
         -1,
         "e7"},
        {"e7 near edge from Black's side",
         {1280, 720},
         "angled",
         false,
         black_to_move,
         "g8",
         {"e7", "f6", "h6"},
         "e7",
         {0, 0, -0.4f},
         1,
         "e7"},
        {"same, nothing selected: the black king",
         {1280, 720},
         "angled",
         false,
         black_to_move,
         "",
         {},
         "e7",
         {0, 0, -0.4f},
         1,
         "e8"},
        // A king stepping straight forward: its own raised picture covers the square.
        {"Kf1-f2 at f2's centre",
         {1280, 720},
         "angled",
         true,
         king_f1,
         "f1",
         {"e1", "e2", "f2", "g2", "g1"},
         "f2",
         {0, 0, 0},
         -1,
         "f2"},
        {"Kf1-f2 near edge",
         {1280, 720},
         "angled",
         true,
         king_f1,
         "f1",
         {"e1", "e2", "f2", "g2", "g1"},
         "f2",
         {0, 0, 0.35f},
         1,
         "f2"},
        {"a square that is no target behind the king",
         {1280, 720},
         "angled",
         true,
         king_f1,
         "f1",
         {"e1", "g1"},
         "f2",
         {0, 0, 0.35f},
         1,
         "f1"},
        // Just past the picture: the square behind, not the piece in front.
        {"beside a pawn's head",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "",
         {},
         "d3",
         {0.33f, 0, -0.3f},
         0,
         "d3"},
        {"above a pawn's head",
         {1280, 720},
         "angled",
         true,
         after_e4_e5,
         "",
         {},
         "d3",
         {0, 0, 0.3f},
         0,
         "d3"},
        {"top view, square centres", {1280, 720}, "top", true, after_e4_e5, "", {}, "e3", {0, 0, 0}, 0, "e3"},
        {"top view, an occupied square",
         {720, 1280},
         "top",
         false,
         after_e4_e5,
         "",
         {},
         "e4",
         {0.2f, 0, 0},
         -1,
         "e4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        BoardView v;
        v.set_camera_mode(c.mode);
        v.set_orientation(c.white);
        v.animations = false;
        v.attach(scene, c.viewport);
        v.sync(at(c.fen));
        std::vector<std::pair<int, bool>> targets;
        for (const char* t : c.targets) targets.push_back({sq(t), false});
        v.set_selection(*c.selected ? sq(c.selected) : -1, targets);
        const Vec2 p = v.camera.project(BoardView::square_center(sq(c.square)) + c.shift, v.viewport_size());
        if (c.covered >= 0) {
            ASSERT_EQ(drawn_over(v, p), c.covered == 1) << "the fixture's point";
        }
        EXPECT_EQ(Chess::square_name(v.square_at(p)), c.expect);
    }
}

TEST_F(CameraFixture, PiecesArePickedWhereTheirPictureIs) {
    attach({720, 1280});
    std::array<int32_t, 64> b{};
    b[sq("e4")] = C::W_KING;
    view.sync(b);
    // Every square's screen point picks that square back on an empty board region.
    for (int s : {0, 7, 56, 63, sq("c6"), sq("f2")}) EXPECT_EQ(view.square_at(view.square_to_screen(s)), s);
    // The king's cross covers the empty region behind it: the king is picked.
    Vec2 cross =
        view.camera.project(BoardView::square_center(sq("e4")) + Vec3{0, 1.33f, 0}, view.viewport_size());
    Ray r2 = view.camera.pick_ray(cross, view.viewport_size());
    ASSERT_NE(BoardView::plane_square(r2.origin, r2.direction), sq("e4"));
    EXPECT_EQ(view.square_at(cross), sq("e4"));
    // Beside the thin cross at that height: the square behind.
    Vec2 beside =
        view.camera.project(BoardView::square_center(sq("e4")) + Vec3{0.2f, 1.2f, 0}, view.viewport_size());
    EXPECT_NE(view.square_at(beside), sq("e4"));
    // Beyond the board and off every piece: -1.
    EXPECT_EQ(view.square_at({2.0f, 2.0f}), -1);
}

TEST_F(CameraFixture, MovingPiecesAnswerForTheirNewSquare) {
    attach({1280, 720});
    std::array<int32_t, 64> b{};
    b[sq("a1")] = C::W_ROOK;
    view.sync(b);
    view.animate_move(C::encode_move(sq("a1"), sq("a8")), 0, C::W_ROOK);
    view.process(0.1);
    EXPECT_EQ(view.square_at(view.square_to_screen(sq("a8"))), sq("a8"));
}

TEST_F(CameraFixture, PressDragAndDrop) {
    attach({720, 1280});
    std::array<int32_t, 64> b{};
    b[sq("e2")] = C::W_PAWN;
    b[sq("g1")] = C::W_KNIGHT;
    view.sync(b);
    std::vector<int> pressed;
    std::vector<std::pair<int, int>> dropped;
    Connection c1 = view.square_pressed.connect([&](int s) {
        pressed.push_back(s);
        view.set_selection(s, {});  // like the game screen: select on press
    });
    Connection c2 = view.drag_released.connect([&](int f, int t) { dropped.push_back({f, t}); });

    const Vec2 e2 = view.square_to_screen(sq("e2"));
    EXPECT_TRUE(view.pointer_pressed(e2));
    EXPECT_EQ(pressed, std::vector<int>{sq("e2")});
    view.pointer_moved(e2 + Vec2{14.0f, 0.0f});
    EXPECT_FALSE(view.is_dragging()) << "exactly 14 units starts no drag";
    view.pointer_moved(e2 + Vec2{14.5f, 0.0f});
    EXPECT_TRUE(view.is_dragging());
    Node* node = view.piece_node(sq("e2"));
    EXPECT_NEAR(node->position.y, 0.3f, 1e-5f);
    // Far off the board the piece stays within the box round the board.
    view.pointer_moved({-5000.0f, 99999.0f});
    EXPECT_GE(node->position.x, -4.2f);
    EXPECT_LE(node->position.z, 4.2f);
    EXPECT_NEAR(node->position.y, 0.3f, 1e-5f);
    // Drop on e4: the piece is back on e2 (raised, it is selected) before the event.
    Vec3 at_event;
    Connection c3 = view.drag_released.connect([&](int, int) { at_event = node->position; });
    EXPECT_TRUE(view.pointer_released(view.square_to_screen(sq("e4"))));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], std::make_pair(sq("e2"), sq("e4")));
    EXPECT_NEAR(at_event.x, BoardView::square_center(sq("e2")).x, 1e-5f);
    EXPECT_NEAR(at_event.y, 0.12f, 1e-5f);
    c3.disconnect();

    // A drop beyond the board.
    view.pointer_pressed(e2);
    view.pointer_moved(e2 + Vec2{40.0f, 40.0f});
    view.pointer_released({1.0f, 1.0f});
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1], std::make_pair(sq("e2"), -1));

    // A press on a square other than the selected one drags nothing: the listener
    // selects g1 here, so clear the selection first by pressing an empty square.
    c1.disconnect();
    view.set_selection(-1, {});
    const Vec2 g1 = view.square_to_screen(sq("g1"));
    view.pointer_pressed(g1);
    view.pointer_moved(g1 + Vec2{50.0f, 0.0f});
    EXPECT_FALSE(view.is_dragging());
    EXPECT_FALSE(view.pointer_released(g1)) << "a release without a drag emits nothing";
    EXPECT_EQ(dropped.size(), 2u);

    // A press off the board: no event, no drag.
    c1 = view.square_pressed.connect([&](int s) { pressed.push_back(s); });
    const size_t n = pressed.size();
    EXPECT_FALSE(view.pointer_pressed({1.0f, 1.0f}));
    EXPECT_EQ(pressed.size(), n);

    // Input off: nothing at all; drags off: presses only.
    view.input_enabled = false;
    EXPECT_FALSE(view.pointer_pressed(e2));
    EXPECT_EQ(pressed.size(), n);
    view.input_enabled = true;
    view.drag_enabled = false;
    view.set_selection(sq("e2"), {});
    EXPECT_TRUE(view.pointer_pressed(e2));
    view.pointer_moved(e2 + Vec2{50.0f, 0.0f});
    EXPECT_FALSE(view.is_dragging());
}

TEST_F(CameraFixture, SyncDuringADragDropsTheDraggedPieceSafely) {
    attach({720, 1280});
    std::array<int32_t, 64> b{};
    b[sq("e2")] = C::W_PAWN;
    view.sync(b);
    view.set_selection(sq("e2"), {});
    const Vec2 e2 = view.square_to_screen(sq("e2"));
    view.pointer_pressed(e2);
    view.pointer_moved(e2 + Vec2{40.0f, 0.0f});
    ASSERT_TRUE(view.is_dragging());
    view.sync(b);  // the holder being dragged is replaced
    view.pointer_moved(e2 + Vec2{80.0f, 0.0f});
    view.pointer_released(e2);
    EXPECT_EQ(view.piece_node(sq("e2"))->position.x, BoardView::square_center(sq("e2")).x);
}

TEST_F(CameraFixture, TheSelectedPieceDragsOrDeselectsAtTheRelease) {
    attach({1280, 720});
    std::array<int32_t, 64> b{};
    b[sq("g1")] = C::W_KNIGHT;
    view.sync(b);
    std::vector<int> pressed;
    std::vector<std::pair<int, int>> dropped;
    // Like the game screen: a press on the selected piece deselects it.
    Connection c1 = view.square_pressed.connect([&](int s) {
        pressed.push_back(s);
        view.set_selection(s == view.selected() ? -1 : s,
                           s == view.selected() ? std::vector<std::pair<int, bool>>{}
                                                : std::vector<std::pair<int, bool>>{{sq("f3"), false}});
    });
    Connection c2 = view.drag_released.connect([&](int f, int t) { dropped.push_back({f, t}); });
    view.set_selection(sq("g1"), {{sq("f3"), false}});
    const Vec2 g1 = view.square_to_screen(sq("g1"));

    // Press, move past the threshold, drop on f3: a drag, no press announced.
    EXPECT_TRUE(view.pointer_pressed(g1));
    EXPECT_TRUE(pressed.empty()) << "held until it is known whether it drags";
    view.pointer_moved(g1 + Vec2{20.0f, -20.0f});
    EXPECT_TRUE(view.is_dragging());
    EXPECT_TRUE(view.pointer_released(view.square_to_screen(sq("f3"))));
    EXPECT_TRUE(pressed.empty());
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], std::make_pair(sq("g1"), sq("f3")));
    EXPECT_EQ(view.selected(), sq("g1"));

    // Press and release without moving (a small tremble included): it deselects.
    view.pointer_pressed(g1);
    view.pointer_moved(g1 + Vec2{5.0f, 3.0f});
    EXPECT_TRUE(view.pointer_released(g1 + Vec2{5.0f, 3.0f}));
    EXPECT_EQ(pressed, std::vector<int>{sq("g1")});
    EXPECT_EQ(view.selected(), -1);
    EXPECT_EQ(dropped.size(), 1u);

    // A held press whose input goes off before the release announces nothing.
    view.set_selection(sq("g1"), {});
    view.pointer_pressed(g1);
    view.input_enabled = false;
    EXPECT_FALSE(view.pointer_released(g1));
    view.input_enabled = true;
    EXPECT_EQ(pressed.size(), 1u);
    // With drags off, a press on the selected piece is announced at once.
    view.drag_enabled = false;
    view.pointer_pressed(g1);
    EXPECT_EQ(pressed.size(), 2u);
}

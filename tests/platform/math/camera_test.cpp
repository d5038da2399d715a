// Projection and pick rays against hand-computed values, lens shifts included,
// for cameras looking along -z, along -x and along +z.
#include "platform/math/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 90° camera 10 units from the origin on a 200 x 100 viewport: half the height
// (50 units) spans tan(45°) = 1 at unit depth, so a point at depth 10 moves 5
// screen units per world unit.
Camera camera_at(Vec3 eye, float h_offset = 0, float v_offset = 0) {
    Camera c;
    c.fov_y_deg = 90.0f;
    c.look_at(eye, {0, 0, 0});
    c.h_offset = h_offset;
    c.v_offset = v_offset;
    return c;
}

const Vec2 VIEW{200, 100};

struct ProjectCase {
    const char* what;
    Vec3 eye;
    float h, v;
    Vec3 point;
    Vec2 screen;
};

TEST(CameraTest, ProjectsPointsWhereWorkedOutByHand) {
    const ProjectCase cases[] = {
        {"centre", {0, 0, 10}, 0, 0, {0, 0, 0}, {100, 50}},
        {"right of centre", {0, 0, 10}, 0, 0, {5, 0, 0}, {125, 50}},
        {"above centre (y down on screen)", {0, 0, 10}, 0, 0, {0, 5, 0}, {100, 25}},
        {"sideways shift moves the picture left", {0, 0, 10}, 1, 0, {0, 0, 0}, {95, 50}},
        {"upward shift moves the picture down", {0, 0, 10}, 0, 2, {0, 0, 0}, {100, 60}},
        {"both shifts", {0, 0, 10}, 1, 2, {5, 5, 0}, {120, 35}},
        {"from +x: right is -z", {10, 0, 0}, 0, 0, {0, 0, -5}, {125, 50}},
        {"from +x with sideways shift", {10, 0, 0}, 1, 0, {0, 0, -5}, {120, 50}},
        {"from -z (turned 180°): right is -x", {0, 0, -10}, 0, 0, {5, 0, 0}, {75, 50}},
        {"from -z with sideways shift", {0, 0, -10}, 1, 0, {5, 0, 0}, {70, 50}},
        {"from -z with upward shift", {0, 0, -10}, 0, 1, {0, 0, 0}, {100, 55}},
    };
    for (const ProjectCase& c : cases) {
        Camera cam = camera_at(c.eye, c.h, c.v);
        Vec2 s = cam.project(c.point, VIEW);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.what;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.what;
    }
}

TEST(CameraTest, DepthIsMeasuredFromTheShiftedEyeAlongTheViewDirection) {
    Camera cam = camera_at({0, 0, 10}, 3, 4);
    EXPECT_NEAR(cam.depth({0, 0, 0}), 10.0f, 1e-5);
    EXPECT_NEAR(cam.depth({7, -2, 0}), 10.0f, 1e-5);  // shifts don't change depth
    EXPECT_NEAR(cam.depth({0, 0, 12}), -2.0f, 1e-5);  // behind the eye
    EXPECT_EQ(cam.eye(), (Vec3{3, 4, 10}));
    EXPECT_EQ(cam.position(), (Vec3{0, 0, 10}));
}

TEST(CameraTest, PickRayStartsAtTheShiftedEyeAndPointsThroughTheScreenPoint) {
    Camera cam = camera_at({0, 0, 10}, 1, 0);
    Ray centre = cam.pick_ray({100, 50}, VIEW);
    EXPECT_NEAR((centre.origin - Vec3{1, 0, 10}).length(), 0.0f, 1e-5);
    EXPECT_NEAR((centre.direction - Vec3{0, 0, -1}).length(), 0.0f, 1e-5);
    // 25 units right of centre = half of tan(45°): direction (0.5, 0, -1) normalised.
    Ray r = cam.pick_ray({125, 50}, VIEW);
    Vec3 want = normalized(Vec3{0.5f, 0, -1});
    EXPECT_NEAR((r.direction - want).length(), 0.0f, 1e-5);
    EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5);
}

TEST(CameraTest, PickRayAndProjectionAgreeForAnAngledShiftedCamera) {
    // Like a board camera: 54° above the horizontal, turned, both shifts set.
    for (float yaw : {0.0f, 180.0f, 37.0f}) {
        float p = 54.0f * 3.14159265f / 180.0f, y = yaw * 3.14159265f / 180.0f;
        Vec3 target{0, 0.25f, 0};
        Camera cam;
        cam.fov_y_deg = 32.0f;
        cam.look_at(target + Vec3{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)} * 18.0f,
                    target);
        cam.h_offset = -0.7f;
        cam.v_offset = 0.4f;
        Vec2 view{720, 1280};
        for (Vec2 s : {Vec2{360, 640}, Vec2{10, 20}, Vec2{700, 1200}, Vec2{123, 987}}) {
            Ray ray = cam.pick_ray(s, view);
            // Where the ray meets the board plane y = 0 projects back onto s.
            float t = -ray.origin.y / ray.direction.y;
            ASSERT_GT(t, 0.0f);
            Vec2 back = cam.project(ray.at(t), view);
            EXPECT_NEAR(back.x, s.x, 0.02f) << "yaw " << yaw;
            EXPECT_NEAR(back.y, s.y, 0.02f) << "yaw " << yaw;
        }
    }
}

TEST(CameraTest, YawZeroAndYawHalfTurnSeeTheBoardMirrored) {
    // a1 (-3.5, 0, 3.5) is bottom-left from +z and top-right from -z.
    Camera white = camera_at({0, 10, 10});
    Camera black = camera_at({0, 10, -10});
    Vec2 a = white.project({-3.5f, 0, 3.5f}, VIEW), b = black.project({-3.5f, 0, 3.5f}, VIEW);
    EXPECT_LT(a.x, 100);
    EXPECT_GT(a.y, 50);
    EXPECT_GT(b.x, 100);
    EXPECT_LT(b.y, 50);
    // Turning camera and board together by 180° changes nothing: seen from -z, a1
    // is where h8 (3.5, 0, -3.5) is seen from +z.
    Vec2 h8 = white.project({3.5f, 0, -3.5f}, VIEW);
    EXPECT_NEAR(b.x, h8.x, 1e-3);
    EXPECT_NEAR(b.y, h8.y, 1e-3);
}

TEST(CameraTest, DegenerateLookAtKeepsThePlacement) {
    Camera cam = camera_at({0, 0, 10});
    cam.look_at({1, 1, 1}, {1, 1, 1});  // target on the eye
    EXPECT_EQ(cam.position(), (Vec3{0, 0, 10}));
    cam.look_at({0, 5, 0}, {0, 0, 0});  // looking along the up direction
    EXPECT_EQ(cam.position(), (Vec3{0, 0, 10}));
}

TEST(CameraTest, ViewProjectionMatrixMatchesProject) {
    Camera cam = camera_at({3, 4, 9}, 0.5f, -0.25f);
    cam.near_z = 0.5f;
    cam.far_z = 100.0f;
    Mat4 vp = cam.projection_matrix(VIEW.x / VIEW.y) * cam.view_matrix();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, -2, 3}, Vec3{-4, 1, -2}}) {
        Vec3 c = vp.transform_point(p);
        float w = vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15];
        Vec2 ndc{c.x / w, c.y / w};
        Vec2 want = cam.project(p, VIEW);
        EXPECT_NEAR((ndc.x + 1) * 0.5f * VIEW.x, want.x, 1e-3);
        EXPECT_NEAR((1 - ndc.y) * 0.5f * VIEW.y, want.y, 1e-3);
    }
}

}  // namespace

// A perspective camera: placement (eye, looking direction, up), vertical field of
// view, clipping distances and a lens shift, with the projection of world points to
// the screen and the pick ray through a screen point. Plain math: works headless.
#pragma once

#include "platform/math/math3d.h"

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 at(float t) const { return origin + direction * t; }
};

// Screen coordinates: x to the right, y downward, (0, 0) at the top-left of the
// viewport, in whatever units the caller measures the viewport size in.
class Camera {
public:
    // ---- Lens ----
    float fov_y_deg = 60.0f;  // vertical field of view
    float near_z = 0.05f;
    float far_z = 100.0f;
    // Shifts of the whole camera, without turning, along its own right and up axes,
    // in world units. Projection and pick rays include them.
    float h_offset = 0.0f;
    float v_offset = 0.0f;

    // ---- Placement ----
    // Puts the eye at `eye` looking at `target`, `up` giving the roll. A target on
    // the eye or an up along the view line leaves the placement unchanged.
    void look_at(Vec3 eye, Vec3 target, Vec3 up = {0.0f, 1.0f, 0.0f});
    Vec3 position() const { return _eye; }                                  // before the shifts
    Vec3 eye() const { return _eye + _right * h_offset + _up * v_offset; }  // after them
    Vec3 right() const { return _right; }
    Vec3 up() const { return _up; }
    Vec3 forward() const { return _forward; }

    // ---- Projection ----
    // Distance of `world` in front of the (shifted) eye along the view direction;
    // negative behind it.
    float depth(Vec3 world) const;
    // Where `world` appears in a viewport of size `viewport`. Points behind the eye
    // give meaningless positions: check depth() first.
    Vec2 project(Vec3 world, Vec2 viewport) const;
    // The ray from the (shifted) eye through `screen`.
    Ray pick_ray(Vec2 screen, Vec2 viewport) const;

    // ---- Matrices for drawing ----
    Mat4 view_matrix() const;
    Mat4 projection_matrix(float aspect) const;

private:
    Vec3 _eye{0.0f, 0.0f, 5.0f};
    Vec3 _right{1.0f, 0.0f, 0.0f};
    Vec3 _up{0.0f, 1.0f, 0.0f};
    Vec3 _forward{0.0f, 0.0f, -1.0f};
};

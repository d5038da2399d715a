// Camera placement, projection and pick rays (plain math, see camera.h).
#include "platform/math/camera.h"

namespace {
// Builds a view basis in look_at, then measures points along it from the shifted eye to project
// them, or runs the same arithmetic backwards for pick rays.
constexpr float DEG = 3.14159265358979323846f / 180.0f;
}

void Camera::look_at(Vec3 eye, Vec3 target, Vec3 up) {
    Vec3 f = normalized(target - eye);
    Vec3 r = normalized(cross(f, up));
    // Tested before any member is written, so a rejected call keeps the old basis whole.
    if (f.length() == 0.0f || r.length() == 0.0f) return;
    _eye = eye;
    _forward = f;
    _right = r;
    _up = cross(r, f);
}

float Camera::depth(Vec3 world) const {
    return dot(world - eye(), _forward);
}

Vec2 Camera::project(Vec3 world, Vec2 viewport) const {
    Vec3 d = world - eye();
    float z = dot(d, _forward);
    float x = dot(d, _right);
    float y = dot(d, _up);
    // Half the viewport height is tan(fov/2) at unit depth.
    float k = 0.5f * viewport.y / std::tan(fov_y_deg * DEG * 0.5f);
    if (z == 0.0f) z = 1e-20f;
    return {viewport.x * 0.5f + x / z * k, viewport.y * 0.5f - y / z * k};
}

Ray Camera::pick_ray(Vec2 screen, Vec2 viewport) const {
    float k = 0.5f * viewport.y / std::tan(fov_y_deg * DEG * 0.5f);
    // Undoes project at depth 1: in an 800x600 viewport with a 90 degree view k is 300, so screen
    // x 700 gives 1.
    float x = (screen.x - viewport.x * 0.5f) / k;
    float y = (viewport.y * 0.5f - screen.y) / k;
    return {eye(), normalized(_forward + _right * x + _up * y)};
}

Mat4 Camera::view_matrix() const {
    Vec3 e = eye();
    return Mat4::look_at(e, e + _forward, _up);
}

Mat4 Camera::projection_matrix(float aspect) const {
    // The aspect is a divisor in perspective, hence the fallback to 1.
    return Mat4::perspective(fov_y_deg * DEG, aspect > 0.0f ? aspect : 1.0f, near_z, far_z);
}

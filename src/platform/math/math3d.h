// Small vector and matrix types for the scene, the camera and 2D drawing: points,
// directions, colours and 4x4 transforms. Plain values, no SIMD, no allocation.
// Matrices are column-major (m[col * 4 + row]) as GL expects them.
#pragma once

#include <cmath>
#include <cstdint>

// ---- Vectors ----
struct Vec2 {
    float x = 0.0f, y = 0.0f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline constexpr float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline constexpr float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The zero vector stays zero (no NaN).
inline Vec3 normalized(Vec3 v) {
    float l = v.length();
    return l > 0.0f ? v / l : Vec3{};
}
inline Vec2 normalized(Vec2 v) {
    float l = v.length();
    return l > 0.0f ? v / l : Vec2{};
}
inline constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// ---- Colours ----
// Components in 0..1, sRGB-encoded as written in hex colour codes; a is opacity.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // 0xRRGGBB, opaque.
    static constexpr Color hex(uint32_t rgb) {
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
                float(rgb & 0xff) / 255.0f, 1.0f};
    }
    constexpr Color lerp(Color o, float t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
    constexpr bool operator==(const Color&) const = default;
};

// ---- Transforms ----
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 scaling(Vec3 s);
    // Right-handed turn about +y by `radians`: +z goes toward +x, +x toward -z.
    static Mat4 rotation_y(float radians);
    static Mat4 rotation_x(float radians);
    // GL clip space (z in -1..1), right-handed view looking down -z.
    static Mat4 perspective(float fov_y_radians, float aspect, float near_z, float far_z);
    static Mat4 orthographic(float left, float right, float bottom, float top, float near_z, float far_z);
    // View matrix of an eye at `eye` looking at `target`.
    static Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);

    Mat4 operator*(const Mat4& o) const;
    Vec3 transform_point(Vec3 p) const;   // w = 1, no perspective divide
    Vec3 transform_vector(Vec3 v) const;  // w = 0
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 inverse() const;  // general inverse; identity when singular
};

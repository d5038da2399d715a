// Reading back what a GL test drew: one pixel of the current framebuffer.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>

// The red, green and blue (0..255) of pixel (x, y) counted from the top left of a
// framebuffer `height` pixels tall.
inline std::array<int, 3> read_pixel(int x, int y, int height) {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

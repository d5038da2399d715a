// Draws a Scene into the window's drawable. One implementation with GL (OpenGL ES
// 3.0 / WebGL 2, gles3_renderer.h) and one that draws nothing for headless runs,
// so the app calls the same draw() either way.
#pragma once

#include <memory>

#include "platform/scene/scene.h"
#include "platform/window/window.h"

struct RendererConfig {
    int shadow_map_size = 2048;  // texels along each side of the one shadow map
};

struct RenderStats {
    int draw_calls = 0;
    int triangles = 0;
    int shadow_casters = 0;  // surfaces drawn into the shadow map
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Clears to the environment's background and draws the scene through its camera
    // into the viewport (0, 0, width, height) of the default framebuffer. Leaves GL
    // in a plain state for 2D drawing after it (no depth test, blending on).
    virtual void draw(const Scene& scene, int width, int height) = 0;
    virtual RenderStats stats() const = 0;
};

// The GL renderer when the window has a context, else one that draws nothing.
// Null only when the GL renderer fails to start (shaders don't compile).
std::unique_ptr<Renderer> make_renderer(Window& window, const RendererConfig& config = {});

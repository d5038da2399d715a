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
    int scene_width = 0;     // the size the 3D passes drew at (the viewport's unless scaled)
    int scene_height = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Clears to the environment's background and draws the scene through its camera
    // into the viewport (0, 0, width, height) of the default framebuffer. Leaves GL
    // in a plain state for 2D drawing after it (no depth test, blending on).
    virtual void draw(const Scene& scene, int width, int height) = 0;
    virtual RenderStats stats() const = 0;

    // ---- The 3D pass's scale ----
    // At a scale under 1 the scene is drawn at that share of each side of the
    // viewport into a picture of its own, then stretched over the viewport; what is
    // drawn after it (the 2D interface) keeps every pixel. The projection is the
    // viewport's, so a point of the scene falls where it would at full size (picking
    // is unchanged). Taken within 0.25..1; 1 by default.
    virtual void set_scene_scale(float scale) { (void)scale; }
    virtual float scene_scale() const { return 1.0f; }

    // ---- A lost context ----
    // The GL context was lost and given back: makes every GPU object of its own
    // again (meshes, labels and textures upload again when next drawn). False when
    // the shaders don't build any more.
    virtual bool restore() { return true; }
};

// The GL renderer when the window has a context, else one that draws nothing.
// Null only when the GL renderer fails to start (shaders don't compile).
std::unique_ptr<Renderer> make_renderer(Window& window, const RendererConfig& config = {});

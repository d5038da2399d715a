// The OpenGL ES 3.0 / WebGL 2 renderer: one shadow map for the shadowed light,
// an opaque pass, a transparent pass sorted by order then distance, and filmic
// tone mapping in the lit shader. GPU buffers, textures and programs are made once
// and shared; nothing is rebuilt per frame.
#pragma once

#include <memory>

#include "platform/scene/renderer.h"

class Gles3Renderer : public Renderer {
public:
    explicit Gles3Renderer(const RendererConfig& config = {});
    ~Gles3Renderer() override;

    // Compiles the shaders and makes the shadow map. Needs a current context.
    bool init();

    void draw(const Scene& scene, int width, int height) override;
    RenderStats stats() const override;
    void set_scene_scale(float scale) override;
    float scene_scale() const override;
    bool restore() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

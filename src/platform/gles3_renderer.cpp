// Placeholder until the GL passes land: clears to the background.
#include "platform/gles3_renderer.h"

#include <GLES3/gl3.h>

// Keeps the configuration and statistics behind one owning pointer, while draw sets the viewport
// and clears colour and depth to the scene's background.
struct Gles3Renderer::Impl {
    RendererConfig config;
    RenderStats stats;
};

Gles3Renderer::Gles3Renderer(const RendererConfig& config) : _impl(std::make_unique<Impl>()) {
    _impl->config = config;
}
Gles3Renderer::~Gles3Renderer() = default;
bool Gles3Renderer::init() {
    return true;
}
void Gles3Renderer::draw(const Scene& scene, int width, int height) {
    const Color& c = scene.environment.background;
    glViewport(0, 0, width, height);
    glClearColor(c.r, c.g, c.b, 1.0f);
    // Depth writes must be enabled by now, since glClear obeys the depth mask.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
RenderStats Gles3Renderer::stats() const {
    return _impl->stats;
}

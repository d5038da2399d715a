// Picks the renderer for a window: GL when there is a context, else one that
// draws nothing (headless runs).
#include "platform/scene/renderer.h"

#include "platform/gl/gles3_renderer.h"

namespace {
class NullRenderer : public Renderer {
public:
    void draw(const Scene&, int, int) override {}
    RenderStats stats() const override { return {}; }
};
}  // namespace

std::unique_ptr<Renderer> make_renderer(Window& window, const RendererConfig& config) {
    if (!window.has_gl()) return std::make_unique<NullRenderer>();
    auto gl = std::make_unique<Gles3Renderer>(config);
    if (!gl->init()) return nullptr;
    return gl;
}

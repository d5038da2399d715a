// Draws a Canvas's list with OpenGL ES 3.0 / WebGL 2: one shader shades every
// primitive (images, text from glyph atlases, distance-field boxes and shadows,
// plain fills), batches by texture and clip rectangle. Textures and atlases are
// uploaded when first seen and again only when an atlas changes.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/canvas/canvas.h"

class GlCanvas {
public:
    GlCanvas() = default;
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    // Compiles the shader and makes the buffers. Needs a current context; false
    // (with the reason on stderr) when the shader doesn't build.
    bool init();
    // The GL context was lost and given back: makes the shader, the buffers and the
    // textures again (false as init()).
    bool restore();
    // Draws the list over whatever the framebuffer holds (the 3D view), into a
    // framebuffer of the canvas's size. Leaves blending on, depth test and scissor off.
    void draw(const Canvas& canvas);

    // ---- Counters (benchmarks, tests) ----
    int draw_calls() const { return _draw_calls; }
    uint64_t uploads() const { return _uploads; }

private:
    void _release();
    uint32_t _texture(const Texture* t);
    uint32_t _atlas(FontAtlas* a);

    unsigned int _life = 0;  // the GL context's life the objects below were made in
    uint32_t _program = 0, _vao = 0, _vbo = 0, _ibo = 0, _white = 0;
    uint32_t _sampler_image = 0, _sampler_atlas = 0;
    int _u_screen = -1, _u_tex = -1;
    struct AtlasEntry {
        uint32_t id = 0;
        uint64_t version = 0;
    };
    std::unordered_map<const FontAtlas*, AtlasEntry> _atlases;
    int _draw_calls = 0;
    uint64_t _uploads = 0;
};

/*
 * Turns a canvas's vertex and index lists into GL draw calls, with one vertex format and one
 * program whose per-vertex mode number picks the shading. draw() does nothing until init() has
 * succeeded; then it uploads missing textures, refills the two buffers and issues a draw call per
 * non-empty batch. Font atlases are cached here by address and version, while an image's GL name
 * is kept on the Texture itself. After a lost context, restore() drops the old names and runs
 * init() again.
 */
#include "platform/gl/gl_canvas.h"

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdio>

#include "platform/canvas/font.h"
#include "platform/gl/gl_program.h"
#include "platform/scene/texture.h"

namespace {

// Positions arrive in canvas pixels with y pointing down and are turned into clip space, whose y
// points up: on an 800 by 600 canvas, (200, 150) becomes (-0.5, 0.5).
const char* VERTEX = R"glsl(#version 300 es
precision highp float;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_color2;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec4 a_radius;
layout(location = 6) in vec4 a_border;
layout(location = 7) in vec2 a_mode_soft;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_color2;
flat out vec2 v_half;
flat out vec4 v_radius;
flat out vec4 v_border;
flat out vec2 v_mode_soft;
void main() {
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_color2 = a_color2;
    v_half = a_half;
    v_radius = a_radius;
    v_border = a_border;
    v_mode_soft = a_mode_soft;
}
)glsl";

// Boxes are shaded by the signed distance to a rounded rectangle (negative inside),
// with one pixel of antialiasing at each edge; borders are the band between the
// outer shape and the shape inset by the per-side widths.
const char* FRAGMENT = R"glsl(#version 300 es
precision highp float;
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
flat in vec2 v_half;
flat in vec4 v_radius;
flat in vec4 v_border;
flat in vec2 v_mode_soft;
out vec4 o_color;

float sd_round_box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float corner_radius(vec2 p) {
    return p.x < 0.0 ? (p.y < 0.0 ? v_radius.x : v_radius.w) : (p.y < 0.0 ? v_radius.y : v_radius.z);
}
void main() {
    int mode = int(v_mode_soft.x + 0.5);
    if (mode == 0) {
        o_color = v_color * texture(u_tex, v_uv);
    } else if (mode == 1) {
        float a = texture(u_tex, v_uv / vec2(textureSize(u_tex, 0))).r;
        o_color = vec4(v_color.rgb, v_color.a * a);
    } else if (mode == 2) {
        float d = texture(u_tex, v_uv / vec2(textureSize(u_tex, 0))).r;
        o_color = vec4(v_color.rgb, v_color.a * smoothstep(0.0, 0.5, d));
    } else if (mode == 3) {
        vec2 p = v_uv;
        float r = corner_radius(p);
        float outer = clamp(0.5 - sd_round_box(p, v_half, r), 0.0, 1.0);
        float inner = outer;
        vec4 b = v_border;
        if (b != vec4(0.0)) {
            vec2 ic = vec2(b.x - b.z, b.y - b.w) * 0.5;
            vec2 ih = v_half - vec2(b.x + b.z, b.y + b.w) * 0.5;
            float side = max(p.x < 0.0 ? b.x : b.z, p.y < 0.0 ? b.y : b.w);
            float ir = clamp(r - side, 0.0, max(0.0, min(ih.x, ih.y)));
            inner = (ih.x <= 0.0 || ih.y <= 0.0) ? 0.0 : clamp(0.5 - sd_round_box(p - ic, ih, ir), 0.0, 1.0);
        }
        vec3 rgb = mix(v_color2.rgb * v_color2.a, v_color.rgb * v_color.a, inner);
        float a = mix(v_color2.a, v_color.a, inner);
        o_color = a > 0.0 ? vec4(rgb / a, a * outer) : vec4(0.0);
    } else if (mode == 4) {
        float soft = max(v_mode_soft.y, 0.5);
        float d = sd_round_box(v_uv, v_half, corner_radius(v_uv));
        o_color = vec4(v_color.rgb, v_color.a * (1.0 - smoothstep(-soft, soft, d)));
    } else {
        o_color = v_color;
    }
}
)glsl";

// A bound sampler object overrides the filter and wrap settings stored in the texture, which is
// why the image and white textures here set none of their own.
GLuint make_sampler(GLint min_filter) {
    GLuint s = 0;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return s;
}

}  // namespace

GlCanvas::~GlCanvas() {
    _release();
}

// Needs the context current when there is something to delete. A _program of 0 means there is
// nothing to release, so a second call does nothing. Names from an earlier life aren't passed to
// GL, as the new context may have given the same numbers to other objects. Image textures stay,
// since their names are kept on the Texture objects.
void GlCanvas::_release() {
    if (!_program || _life != gl_context_life()) return;  // a lost context took them
    glDeleteProgram(_program);
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vbo);
    glDeleteBuffers(1, &_ibo);
    glDeleteTextures(1, &_white);
    glDeleteSamplers(1, &_sampler_image);
    glDeleteSamplers(1, &_sampler_atlas);
    for (auto& [_, e] : _atlases) glDeleteTextures(1, &e.id);
    _atlases.clear();
    _program = 0;
}

bool GlCanvas::restore() {
    _release();
    _atlases.clear();
    // Zeroed even when _release() returned early: init() takes a non-zero _program as already
    // built and would return true with names from the lost context.
    _program = _vao = _vbo = _ibo = _white = _sampler_image = _sampler_atlas = 0;
    return init();
}

bool GlCanvas::init() {
    if (_program) return true;
    _life = gl_context_life();
    _program = gl_link_program(VERTEX, FRAGMENT, "canvas");
    if (!_program) return false;
    _u_screen = glGetUniformLocation(_program, "u_screen");
    _u_tex = glGetUniformLocation(_program, "u_tex");

    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    // The vertex array must be bound first: it records the index buffer and the attribute pointers
    // set below, so draw() gets them all back by binding it.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    const GLsizei stride = sizeof(CanvasVertex);
    auto attr = [&](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<const void*>(offset));
    };
    attr(0, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, x));
    attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, u));
    attr(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, color));
    attr(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(CanvasVertex, color2));
    attr(4, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, half));
    attr(5, 4, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, radius));
    attr(6, 4, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, border));
    // Reads two floats starting at mode; the shader rounds the first to the mode number and uses
    // the second as the softness of mode 4.
    attr(7, 2, GL_FLOAT, GL_FALSE, offsetof(CanvasVertex, mode));
    glBindVertexArray(0);

    // One white texel stands in where a batch has no usable texture, so multiplying by the sample
    // leaves the vertex colour unchanged. At 1x1 a single level is already a complete mipmap
    // chain, as the trilinear image sampler requires.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    _sampler_image = make_sampler(GL_LINEAR_MIPMAP_LINEAR);
    _sampler_atlas = make_sampler(GL_LINEAR);
    return true;
}

// UI images keep their own GL object in Texture::gpu_id (straight RGBA, mipmapped;
// the sampler clamps at the edges, which nine-slices need), made again in a new life
// of the context.
uint32_t GlCanvas::_texture(const Texture* t) {
    if (!t) return _white;
    if (t->gpu_id && t->gpu_life == gl_context_life()) return t->gpu_id;
    // Nothing is recorded on the texture here, so it is looked at again at the next draw and
    // uploaded once it has pixels.
    if (t->pixels().empty() || t->width() <= 0 || t->height() <= 0) return _white;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    const_cast<Texture*>(t)->gpu_id = id;
    const_cast<Texture*>(t)->gpu_life = gl_context_life();
    ++_uploads;
    return id;
}

uint32_t GlCanvas::_atlas(FontAtlas* a) {
    AtlasEntry& e = _atlases[a];
    if (!e.id) glGenTextures(1, &e.id);
    if (e.version != a->version()) {
        glBindTexture(GL_TEXTURE_2D, e.id);
        // Rows of one byte per pixel are packed without padding; with GL's default alignment of 4,
        // a row 510 wide would be read as 512 bytes and the glyphs would come out sheared.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a->width(), a->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     a->pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        e.version = a->version();
        ++_uploads;
    }
    return e.id;
}

void GlCanvas::draw(const Canvas& canvas) {
    _draw_calls = 0;
    if (!_program || canvas.indices().empty()) return;
    // Upload what the batches need first: binding a texture to upload must not
    // disturb the draw state below.
    for (const CanvasBatch& b : canvas.batches()) {
        if (b.atlas)
            _atlas(b.atlas);
        else
            _texture(b.texture);
    }
    glViewport(0, 0, canvas.width(), canvas.height());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the framebuffer: 0.5 over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform2f(_u_screen, float(canvas.width()), float(canvas.height()));
    glUniform1i(_u_tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(canvas.vertices().size() * sizeof(CanvasVertex)),
                 canvas.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(canvas.indices().size() * sizeof(uint32_t)),
                 canvas.indices().data(), GL_STREAM_DRAW);
    bool scissor = false;
    for (const CanvasBatch& b : canvas.batches()) {
        if (b.index_count == 0) continue;
        if (b.clipped) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            // GL counts scissor rows from the bottom: on a canvas 600 high, a clip at y 100 with
            // height 50 starts at 600 - 150 = 450.
            glScissor(b.clip_x, canvas.height() - (b.clip_y + b.clip_h), b.clip_w, b.clip_h);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        if (b.atlas) {
            glBindTexture(GL_TEXTURE_2D, _atlases[b.atlas].id);
            glBindSampler(0, _sampler_atlas);
        } else {
            glBindTexture(GL_TEXTURE_2D, _texture(b.texture));
            glBindSampler(0, _sampler_image);
        }
        // The offset is in bytes: a batch that starts at index 6 starts 24 bytes in.
        glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(b.first_index) * sizeof(uint32_t)));
        ++_draw_calls;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // A sampler left on unit 0 would override the settings of textures bound there later, such as
    // the repeat wrap of the 3D renderer's.
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

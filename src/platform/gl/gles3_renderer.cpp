// The GL renderer (gles3_renderer.h). A frame is:
//   1. walk the scene: mesh surfaces, labels and lights into reused lists;
//   2. shadow pass: the casters' depth from the first shadowed light, into a map
//      fitted around the casters within the light's reach;
//   3. opaque pass, nearest first (cheap early depth rejection);
//   4. transparent pass (blended, no depth writes): lower sort_order first, then
//      farthest first; text labels are part of it.
// Lit materials apply exposure, tone mapping and sRGB encoding in their own
// fragment shader, so there is no extra full-screen pass and the window's 4x
// multisampled framebuffer is drawn into directly. At a scene scale under 1 the
// passes draw into a smaller multisampled picture of their own instead, which is
// resolved and stretched over the window with one full-screen triangle.
// Every GPU object notes the context's life it was made in (gl_program.h): after a
// lost context is given back, restore() makes the renderer's own again, and meshes
// and labels upload again when next drawn.
#include "platform/gl/gles3_renderer.h"

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "common/clock.h"
#include "common/log.h"
#include "platform/canvas/font.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/shader_sources.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

// ---- GPU copies of meshes and labels ----
struct Mesh::GpuData {
    GLuint vao = 0, vbo = 0;
    // Taken when the copy is made and compared with the current life before deleting: in a newer
    // context the same numbers may name other objects, and deleting them would take those away.
    unsigned int life = gl_context_life();
    std::vector<std::pair<GLint, GLsizei>> ranges;  // first vertex, count per surface
    ~GpuData() {
        if (life != gl_context_life()) return;  // gone with the lost context
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

// The quads of one label, built by prepare_label() and replaced whole. The font member keeps alive
// the Font that the atlas was obtained from, so the plain atlas pointer can be held between
// frames.
struct Label3D::GpuData {
    GLuint vao = 0, vbo = 0;
    unsigned int life = gl_context_life();
    GLsizei count = 0;
    // What the quads were laid out for; a change to any of it lays them out again.
    std::string text, font_path;
    int font_size = 0;
    float pixel_size = 0.0f;
    bool flat = true;
    // Colour and double_sided aren't compared: draw_item() reads them from the label at each draw,
    // so changing them needs no new quads.
    bool matches(const Label3D& l) const {
        return life == gl_context_life() && l.text == text && l.font_path == font_path &&
               l.font_size == font_size && l.pixel_size == pixel_size && l.flat == flat;
    }
    FontAtlas* atlas = nullptr;
    std::shared_ptr<Font> font;
    ~GpuData() {
        if (life != gl_context_life()) return;  // gone with the lost context
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

namespace {

constexpr int MAX_LIGHTS = 4;
// GLSL ES 3.00 wants the version directive on the very first line, so link_program() puts this in
// front and the sources passed to it carry none of their own. Fragment shaders have no default
// float precision, and sampler2DShadow has none in either stage, so both must be declared.
const char* const PREFIX =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";

// The sRGB decoding curve: straight near black, a power above. 0.5 comes out as about 0.214, while
// 0 and 1 stay where they are.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
Vec3 linear_rgb(const Color& c) {
    return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}

// Uniform locations every program may have (-1 where it hasn't).
struct Program {
    GLuint id = 0;
    // 0 can't match a drawn frame, as draw() raises the renderer's counter before anything is
    // drawn; a program that was just made or reset therefore gets its uniforms at its first use.
    uint64_t globals_frame = 0;  // frame whose per-frame uniforms are set
    GLint model, normal_matrix, view_proj, light_view_proj, to_light, shadow_bias, eye;
    GLint albedo, color, has_texture, texture, uv_scale, roughness, metallic, specular, rim, rim_tint;
    GLint receive_shadows, light_count, light_dir, light_color, shadow_light, shadow_map, shadow_texel;
    GLint ambient, sky_enabled, sky_top, sky_horizon, sky_ground_bottom, sky_ground_horizon;
    GLint exposure, tonemap, time, atlas_size;
    std::unordered_map<std::string, GLint> params;  // custom shaders' parameters

    // Must run after a successful link. Names the program doesn't use give -1, which the glUniform
    // calls silently ignore; that lets set_globals() set the same list on every program without
    // checks.
    void locate() {
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        model = u("u_model"), normal_matrix = u("u_normal_matrix"), view_proj = u("u_view_proj");
        light_view_proj = u("u_light_view_proj"), to_light = u("u_to_light"),
        shadow_bias = u("u_shadow_bias");
        eye = u("u_eye"), albedo = u("u_albedo"), color = u("u_color"), has_texture = u("u_has_texture");
        texture = u("u_texture"), uv_scale = u("u_uv_scale"), roughness = u("u_roughness");
        metallic = u("u_metallic"), specular = u("u_specular"), rim = u("u_rim"), rim_tint = u("u_rim_tint");
        receive_shadows = u("u_receive_shadows"), light_count = u("u_light_count");
        light_dir = u("u_light_dir"), light_color = u("u_light_color"), shadow_light = u("u_shadow_light");
        shadow_map = u("u_shadow_map"), shadow_texel = u("u_shadow_texel"), ambient = u("u_ambient");
        sky_enabled = u("u_sky_enabled"), sky_top = u("u_sky_top"), sky_horizon = u("u_sky_horizon");
        sky_ground_bottom = u("u_sky_ground_bottom"), sky_ground_horizon = u("u_sky_ground_horizon");
        exposure = u("u_exposure"), tonemap = u("u_tonemap"), time = u("u_time");
        atlas_size = u("u_atlas_size");
    }
    // A miss is stored as -1 too, so an unknown name asks the driver only once per program.
    GLint param(const std::string& name) {
        auto it = params.find(name);
        if (it != params.end()) return it->second;
        return params[name] = glGetUniformLocation(id, name.c_str());
    }
};

GLuint link_program(const std::string& vs, const std::string& fs, const std::string& what) {
    return gl_link_program(PREFIX + vs, PREFIX + fs, what);
}

// A texture of one level, filtered linearly and clamped at its edges; left bound.
GLuint linear_texture(GLenum format, int width, int height) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexStorage2D(GL_TEXTURE_2D, 1, format, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// The scaled scene's picture stretched over the viewport: one triangle past its
// corners, no vertex buffer.
const char* const PICTURE_VERT = R"glsl(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";
const char* const PICTURE_FRAG = R"glsl(
uniform sampler2D u_picture;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(u_picture, v_uv); }
)glsl";

// Upper 3x3 of the inverse transpose, column-major.
void normal_matrix(const Mat4& model, float out[9]) {
    // Normals need the inverse transpose to stay perpendicular under uneven scale: a model
    // stretched by (2, 1, 1) scales normals by (0.5, 1, 1). Reading the inverse at (c, r) for
    // output column c, row r does the transposing. The result isn't normalized.
    Mat4 inv = model.inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

// A vertex array of interleaved position, normal and uv (locations 0, 1, 2), left bound.
void upload_vertices(const std::vector<Vertex>& v, GLuint& vao, GLuint& vbo) {
    // The names go back through the references and belong to the caller's GpuData, which deletes
    // them. The buffer needn't be bound for drawing, because each attribute pointer records it in
    // the vertex array. bind_mesh() relies on the array still being bound on return.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
}

// One surface or one label to draw: either a mesh with its surface number and material, or a label
// alone with a null material. The pointers are borrowed from the scene, or from default_material,
// and serve only the frame in which collect() filled the lists.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Label3D* label = nullptr;
    int surface = 0;
    const Material* material = nullptr;
    Mat4 model;
    float distance = 0.0f;
    bool casts = false;
};

// to_light is a unit vector pointing towards the light, the reverse of the node's direction. The
// node is borrowed from the scene and read by shadow_pass() for its shadow settings.
struct LightItem {
    Vec3 to_light;
    Vec3 color;  // linear, times energy
    const DirectionalLight* node;
};

}  // namespace

// The renderer's whole state. collect() fills the lists, shadow_pass() derives the light's matrix
// from them, and set_globals() hands lights and matrices to the shaders. Textures, atlases and
// custom programs are caches filled at first use; meshes and labels hold their own GPU copies
// instead.
struct Gles3Renderer::Impl {
    RendererConfig config;
    RenderStats stats;
    bool ready = false;
    uint64_t frame = 0;
    int64_t start_usec = 0;

    Program lit, unlit, text, shadow;
    std::unordered_map<const CustomShader*, Program> custom;
    GLuint shadow_fbo = 0, shadow_tex = 0, white_tex = 0;
    float max_aniso = 0.0f;

    // The scaled scene: drawn into `target` (multisampled as the window is), resolved
    // into `picture`, stretched over the window by `picture_program`.
    float scene_scale = 1.0f;
    int samples = 0;
    GLuint target_fbo = 0, target_color = 0, target_depth = 0, picture_fbo = 0, picture_tex = 0;
    int target_width = 0, target_height = 0;
    GLuint picture_program = 0, picture_vao = 0;
    GLint picture_sampler = -1;
    GLuint scene_fbo = 0;  // where this frame's passes draw: 0 (the window) or target_fbo

    // The map is keyed by address without owning the texture. The weak pointer shows whether the
    // texture behind an entry is still the one that was uploaded, as a new one may land at the
    // same address.
    struct TexEntry {
        std::weak_ptr<Texture> owner;
        GLuint id = 0;
    };
    std::unordered_map<const Texture*, TexEntry> textures;
    struct AtlasEntry {
        GLuint id = 0;
        uint64_t version = 0;
    };
    std::unordered_map<const FontAtlas*, AtlasEntry> atlases;
    // Keyed by path, so labels with the same path share one Font and its atlases; an empty path
    // gets the default font. These aren't GL objects, so release() leaves them.
    std::unordered_map<std::string, std::shared_ptr<Font>> fonts;

    // Reused every frame.
    std::vector<DrawItem> opaque, transparent;
    std::vector<LightItem> lights;
    Material default_material;

    // This frame's view.
    Mat4 view_proj, light_view_proj;
    Vec3 eye, shadow_to_light{0, 1, 0};
    int shadow_light = -1;
    float shadow_bias = 0.0f, shadow_texel = 0.0f;

    ~Impl() { release(false); }
    bool init();
    // Deletes every GPU object of the renderer's own; with `gone` (a lost context)
    // only forgets them: they went with it.
    void release(bool gone);
    void release_target();
    // The scaled scene's target at this size; false when the driver can't make it.
    bool ensure_target(int width, int height);
    void present_target(int width, int height);
    void collect(const Node& node, const Mat4& parent, const Camera& cam);
    void shadow_pass();
    void draw_item(const DrawItem& item, const Scene& scene);
    void set_globals(Program& p, const Scene& scene);
    void bind_mesh(const Mesh& mesh);
    GLuint texture_of(const std::shared_ptr<Texture>& t);
    Program* custom_program(const CustomShader& s);
    bool prepare_label(const Label3D& label);
    GLuint atlas_texture(const FontAtlas& atlas);
};

// Both ways end with the GL names at 0 and the caches empty, so that init() can start over. After
// a lost context nothing is deleted, because the restored one may hand out the same numbers again.
void Gles3Renderer::Impl::release(bool gone) {
    ready = false;
    if (gone) {
        textures.clear();
        atlases.clear();
        custom.clear();
        for (Program* p : {&lit, &unlit, &text, &shadow}) *p = Program{};
        shadow_fbo = shadow_tex = white_tex = 0;
        target_fbo = picture_fbo = target_color = target_depth = picture_tex = 0;
        target_width = target_height = 0;
        picture_program = picture_vao = 0;
        return;
    }
    for (auto& [_, e] : textures) glDeleteTextures(1, &e.id);
    textures.clear();
    for (auto& [_, e] : atlases) glDeleteTextures(1, &e.id);
    atlases.clear();
    for (auto& [_, p] : custom)
        if (p.id) glDeleteProgram(p.id);
    custom.clear();
    for (Program* p : {&lit, &unlit, &text, &shadow}) {
        if (p->id) glDeleteProgram(p->id);
        *p = Program{};
    }
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    if (white_tex) glDeleteTextures(1, &white_tex);
    shadow_fbo = shadow_tex = white_tex = 0;
    release_target();
    if (picture_program) glDeleteProgram(picture_program);
    if (picture_vao) glDeleteVertexArrays(1, &picture_vao);
    picture_program = picture_vao = 0;
}

void Gles3Renderer::Impl::release_target() {
    if (target_fbo) glDeleteFramebuffers(1, &target_fbo);
    if (picture_fbo) glDeleteFramebuffers(1, &picture_fbo);
    if (target_color) glDeleteRenderbuffers(1, &target_color);
    if (target_depth) glDeleteRenderbuffers(1, &target_depth);
    if (picture_tex) glDeleteTextures(1, &picture_tex);
    target_fbo = picture_fbo = target_color = target_depth = picture_tex = 0;
    target_width = target_height = 0;
}

bool Gles3Renderer::Impl::ensure_target(int width, int height) {
    if (target_fbo && target_width == width && target_height == height) return true;
    release_target();
    if (!picture_program) return false;
    glGenRenderbuffers(1, &target_color);
    glBindRenderbuffer(GL_RENDERBUFFER, target_color);
    // Colour and depth must have the same number of samples or the framebuffer is incomplete. With
    // samples at 0 both are plain single-sampled buffers.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &target_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    picture_tex = linear_texture(GL_RGBA8, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A texture in ES 3.0 can't be multisampled, so the picture gets a framebuffer of its own for
    // present_target() to resolve into. The target is usable only if both framebuffers are
    // complete, hence the joined check.
    glGenFramebuffers(1, &picture_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, picture_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_tex, 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        warn("RENDERER", "the scaled scene's framebuffer is incomplete: the scene is drawn at full size");
        release_target();
        // With the program gone, each later call returns false near the top, so the warning isn't
        // repeated every frame and draw() goes on at the window's size.
        glDeleteProgram(picture_program);  // and no more tries
        picture_program = 0;
        return false;
    }
    target_width = width;
    target_height = height;
    return true;
}

void Gles3Renderer::Impl::present_target(int width, int height) {
    // Resolving a multisampled framebuffer requires equal source and destination rectangles, so
    // this blit can't do the stretch and leaves it to the triangle below.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, picture_fbo);
    glBlitFramebuffer(0, 0, target_width, target_height, 0, 0, target_width, target_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(picture_program);
    glUniform1i(picture_sampler, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture_tex);
    glBindVertexArray(picture_vao);
    // Vertices 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), which land at (-1, -1), (3, -1) and
    // (-1, 3) in clip space. The viewport cuts out the part where v_uv runs from 0 to 1, and the
    // linear filter of picture_tex does the scaling.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
}

// Returns false at the first piece the scene can't do without; whatever was made by then stays in
// the members for release(). The scaled picture comes last and may fail without failing init().
bool Gles3Renderer::Impl::init() {
    start_usec = Clock::monotonic_usec();
    const std::string inputs = SHADER_SCENE_INPUTS_FRAG;
    lit.id = link_program(SHADER_SCENE_VERT, inputs + SHADER_LIT_FRAG, "lit");
    unlit.id = link_program(SHADER_SCENE_VERT, inputs + SHADER_UNLIT_FRAG, "unlit");
    text.id = link_program(SHADER_SCENE_VERT, inputs + SHADER_TEXT_FRAG, "text");
    shadow.id = link_program(SHADER_SHADOW_VERT, SHADER_SHADOW_FRAG, "shadow");
    if (!lit.id || !unlit.id || !text.id || !shadow.id) return false;
    for (Program* p : {&lit, &unlit, &text, &shadow}) p->locate();

    // The clamped size is written back because shadow_pass() takes its viewport, its padding and
    // the texel size from config.
    int size = std::clamp(config.shadow_map_size, 64, 8192);
    config.shadow_map_size = size;
    shadow_tex = linear_texture(GL_DEPTH_COMPONENT24, size, size);
    // ES 3.0 allows linear filtering of a depth texture only in comparison mode. A lookup compares
    // the reference with the stored depths and gives 1 where it is less or equal; with the linear
    // filter the results of neighbouring texels can be blended, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        warn("RENDERER", "the shadow map's framebuffer is incomplete");
        return false;
    }

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_tex);
    glBindTexture(GL_TEXTURE_2D, white_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // A desktop core context has no extension string (GL_INVALID_ENUM, cleared below).
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (ext && std::strstr(ext, "texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
    gl_clear_errors();
    default_material.albedo = Color::hex(0x9a9a9a);

    // The scaled scene's picture, multisampled as the window is. Without it the scene
    // is drawn at full size.
    GLint window_samples = 0, max_samples = 0;
    glGetIntegerv(GL_SAMPLES, &window_samples);
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // GL_SAMPLES describes the bound framebuffer, which is the window again since the shadow map
    // was unbound above. A window with 4 samples gives 4, one without multisampling 0, and a count
    // over the driver's maximum is cut to it.
    samples = std::clamp(int(window_samples), 0, std::max(0, int(max_samples)));
    picture_program = link_program(PICTURE_VERT, PICTURE_FRAG, "scene picture");
    if (picture_program) {
        picture_sampler = glGetUniformLocation(picture_program, "u_picture");
        glGenVertexArrays(1, &picture_vao);
    }
    gl_clear_errors();
    return true;
}

// ---- 1. Walking the scene ----
void Gles3Renderer::Impl::collect(const Node& node, const Mat4& parent, const Camera& cam) {
    // Returns before the recursion, so a hidden node hides everything beneath it, lights included.
    if (!node.visible) return;
    Mat4 model = parent * node.local_transform();
    switch (node.kind()) {
        case NodeKind::MESH: {
            const auto& mi = static_cast<const MeshInstance&>(node);
            if (!mi.mesh) break;
            // The sort distance goes to the middle of the mesh's bounds, so all its surfaces share
            // one value. The eye must already be this frame's, which is why draw() sets it before
            // calling collect().
            Vec3 center = model.transform_point((mi.mesh->bounds_min() + mi.mesh->bounds_max()) * 0.5f);
            float dist = (center - eye).length();
            for (int s = 0; s < mi.mesh->surface_count(); ++s) {
                if (mi.mesh->surfaces[size_t(s)].vertices.empty()) continue;
                const Material* m = mi.material(s).get();
                if (!m) m = &default_material;
                // A transparent surface never casts, whatever cast_shadows says: it goes to the
                // transparent list, which shadow_pass() doesn't walk.
                DrawItem item{mi.mesh.get(), nullptr, s, m, model, dist, mi.cast_shadows && !m->transparent};
                (m->transparent ? transparent : opaque).push_back(item);
            }
            break;
        }
        case NodeKind::LABEL: {
            const auto& label = static_cast<const Label3D&>(node);
            if (label.text.empty()) break;
            DrawItem item;
            item.label = &label;
            item.model = model;
            item.distance = (model.transform_point({}) - eye).length();
            transparent.push_back(item);
            break;
        }
        case NodeKind::LIGHT: {
            const auto& l = static_cast<const DirectionalLight&>(node);
            // Only leaves the switch: a light over the limit is dropped, but its children are
            // still visited. Which lights count is settled by the order of the walk, parents
            // before children.
            if (int(lights.size()) >= MAX_LIGHTS) break;
            // The direction is used as it stands, without the node's transform. One of zero length
            // gives no light at all.
            Vec3 d = normalized(l.direction);
            if (d.length() == 0.0f) break;
            Vec3 c = linear_rgb(l.color) * l.energy;
            lights.push_back({-d, c, &l});
            break;
        }
        case NodeKind::GROUP:
            break;
    }
    (void)cam;
    for (const auto& child : node.children()) collect(*child, model, cam);
}

// ---- 2. Shadow map ----
void Gles3Renderer::Impl::shadow_pass() {
    // The shaders are told of a shadow only when a light asks for one and a caster is within its
    // reach; both early returns leave -1 here.
    shadow_light = -1;
    const DirectionalLight* sl = nullptr;
    for (size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].node->shadows) {
            shadow_light = int(i);
            sl = lights[i].node;
            break;
        }
    }
    if (!sl) return;
    Vec3 travel = -lights[size_t(shadow_light)].to_light;
    // look_at() needs an up vector that isn't parallel to the view, so a light shining almost
    // straight up or down takes z instead of y.
    Vec3 up = std::fabs(travel.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    // A directional light has no position, so its view sits at the origin; the orthographic box
    // below puts the map where the casters are.
    Mat4 light_view = Mat4::look_at({}, travel, up);

    // Fit the map around the casters' bounds in light space.
    float inf = std::numeric_limits<float>::infinity();
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    int casters = 0;
    for (const DrawItem& it : opaque) {
        if (!it.casts) continue;
        Vec3 bmin = it.mesh->bounds_min(), bmax = it.mesh->bounds_max();
        Vec3 center = it.model.transform_point((bmin + bmax) * 0.5f);
        // Half the bounds' diagonal serves as a radius, so a large caster counts as soon as its
        // sphere comes within reach. With a reach of 25, one 30 away with radius 4 is left out
        // (26), one with radius 6 is kept (24).
        float radius = (it.model.transform_point(bmax) - it.model.transform_point(bmin)).length() * 0.5f;
        if ((center - eye).length() - radius > sl->shadow_reach) continue;
        // The bits of c pick the corner: 5 is binary 101, so x and z come from the maximum and y
        // from the minimum. All eight are needed, since after a rotation any of them can be the
        // outermost.
        for (int c = 0; c < 8; ++c) {
            Vec3 corner{c & 1 ? bmax.x : bmin.x, c & 2 ? bmax.y : bmin.y, c & 4 ? bmax.z : bmin.z};
            Vec3 p = light_view.transform_point(it.model.transform_point(corner));
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        ++casters;
    }
    if (casters == 0) {
        shadow_light = -1;
        return;
    }
    int size = config.shadow_map_size;
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    // Leaves a rim of about four texels, more with a wider blur, so that lookups spread by the
    // blur have room at the edge. With an extent of 20, blur 1 and 2048 texels it is 20 * 4 / 2048
    // + 0.01, about 0.049.
    float pad = extent * 4.0f * std::max(1.0f, sl->shadow_blur) / float(size) + 0.01f;
    float depth_pad = std::max(0.05f, (hi.z - lo.z) * 0.01f);
    // The light looks down -z, so the nearest caster has the largest z, and near and far are the
    // negated ends. For z from -10 to -2 the padding is 0.08, giving near 1.92 and far 10.08. The
    // padding also keeps the depth range from being empty for a flat caster.
    Mat4 proj = Mat4::orthographic(lo.x - pad, hi.x + pad, lo.y - pad, hi.y + pad, -hi.z - depth_pad,
                                   -lo.z + depth_pad);
    light_view_proj = proj * light_view;
    shadow_to_light = lights[size_t(shadow_light)].to_light;
    shadow_bias = sl->shadow_bias;
    shadow_texel = std::max(0.0f, sl->shadow_blur) / float(size);

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Pushes the stored depths slightly away from the light, more on slopes, so that surfaces
    // don't shadow themselves through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.light_view_proj, 1, GL_FALSE, light_view_proj.m);
    for (const DrawItem& it : opaque) {
        if (!it.casts) continue;
        if (it.material->double_sided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        bind_mesh(*it.mesh);
        glUniformMatrix4fv(shadow.model, 1, GL_FALSE, it.model.m);
        // The ranges may be read only after bind_mesh(), which makes or replaces the GPU copy.
        auto [first, count] = it.mesh->gpu->ranges[size_t(it.surface)];
        glDrawArrays(GL_TRIANGLES, first, count);
        ++stats.shadow_casters;
        ++stats.draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
}

// ---- GPU resources, made on first use ----
void Gles3Renderer::Impl::bind_mesh(const Mesh& mesh) {
    // Surfaces added after the upload without mark_changed(): upload again rather
    // than draw ranges that don't exist.
    // A copy made in an earlier life of the context is gone.
    if (mesh.gpu && (mesh.gpu->ranges.size() != mesh.surfaces.size() || mesh.gpu->life != gl_context_life()))
        const_cast<Mesh&>(mesh).gpu.reset();
    // Only the number of surfaces and the life are compared above, so an edit that keeps the
    // number of surfaces doesn't cause a new upload from here.
    if (!mesh.gpu) {
        auto gpu = std::make_shared<Mesh::GpuData>();
        std::vector<Vertex> all;
        for (const Surface& s : mesh.surfaces) {
            // The surfaces lie one after another in a single buffer: with 36 and 6 vertices the
            // ranges are (0, 36) and (36, 6). Empty ones keep an entry too, so that ranges can be
            // indexed by surface number.
            gpu->ranges.emplace_back(GLint(all.size()), GLsizei(s.vertices.size()));
            all.insert(all.end(), s.vertices.begin(), s.vertices.end());
        }
        upload_vertices(all, gpu->vao, gpu->vbo);
        // The mesh is const to the renderer, but its GPU copy is a cache of it.
        const_cast<Mesh&>(mesh).gpu = gpu;
        return;
    }
    glBindVertexArray(mesh.gpu->vao);
}

GLuint Gles3Renderer::Impl::texture_of(const std::shared_ptr<Texture>& t) {
    if (!t || t->pixels().empty()) return 0;
    auto it = textures.find(t.get());
    if (it != textures.end()) {
        if (!it->second.owner.expired()) return it->second.id;
        glDeleteTextures(1, &it->second.id);  // an earlier texture at the same address
        textures.erase(it);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Stored as sRGB, so that sampling gives linear values, matching the linear albedo. The
    // canvas's copy of the same Texture is a separate plain RGBA8 one, so the two can't share a
    // name.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (max_aniso > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(8.0f, max_aniso));
    textures[t.get()] = {t, id};
    return id;
}

Program* Gles3Renderer::Impl::custom_program(const CustomShader& s) {
    auto it = custom.find(&s);
    if (it != custom.end()) return it->second.id ? &it->second : nullptr;
    // The entry is made before linking and stays if that fails, so a shader that doesn't build is
    // reported once and then skipped through its id of 0, not compiled again at each draw.
    Program& p = custom[&s];
    // The custom source has to define shade(), whose result main() writes out. The line break
    // before main() keeps a comment on the source's last line from swallowing it.
    std::string fs = std::string(SHADER_SCENE_INPUTS_FRAG) + SHADER_CUSTOM_FRAG + "\n" + s.source() +
                     "\nvoid main() { o_color = shade(); }\n";
    p.id = link_program(SHADER_SCENE_VERT, fs, s.name());
    if (!p.id) return nullptr;
    p.locate();
    return &p;
}

bool Gles3Renderer::Impl::prepare_label(const Label3D& label) {
    // False means there is nothing to draw, as for text whose glyphs have no pixels. That result
    // is kept as well, so such a label isn't laid out again each frame.
    if (label.gpu && label.gpu->matches(label)) return label.gpu->count > 0;
    auto& font = fonts[label.font_path];
    if (!font) font = label.font_path.empty() ? Font::default_font() : Font::load_or_default(label.font_path);
    auto gpu = std::make_shared<Label3D::GpuData>();
    gpu->text = label.text;
    gpu->font_path = label.font_path;
    gpu->font_size = label.font_size;
    gpu->pixel_size = label.pixel_size;
    gpu->flat = label.flat;
    gpu->font = font;
    FontAtlas& atlas = font->atlas(label.font_size);
    gpu->atlas = &atlas;
    float size = float(atlas.pixel_size());
    // Lay the line out in pixels (y down, baseline at 0), then centre it.
    std::vector<Vertex> v;
    float pen = 0.0f;
    uint32_t prev = 0;
    for (size_t i = 0; i < label.text.size();) {
        uint32_t cp = utf8_next(label.text, i);
        if (prev) pen += font->kerning(prev, cp, size);
        const AtlasGlyph& g = atlas.glyph(cp);
        // A glyph without pixels, such as a space, adds no quad but still moves the pen.
        if (g.w > 0 && g.h > 0) {
            float x0 = pen + float(g.x_off), y0 = float(g.y_off);
            float x1 = x0 + float(g.w), y1 = y0 + float(g.h);
            // Texture coordinates stay in atlas pixels; the shader gets the atlas's size at each
            // draw, so quads laid out earlier still fit after the atlas has grown, as long as
            // glyphs keep their place in it.
            float u0 = float(g.ax), v0 = float(g.ay), u1 = u0 + float(g.w), v1 = v0 + float(g.h);
            Vertex q[4] = {{{x0, y0, 0}, {}, {u0, v0}},
                           {{x1, y0, 0}, {}, {u1, v0}},
                           {{x1, y1, 0}, {}, {u1, v1}},
                           {{x0, y1, 0}, {}, {u0, v1}}};
            for (int k : {0, 3, 2, 0, 2, 1}) v.push_back(q[k]);
        }
        pen += g.advance;
        prev = cp;
    }
    float cx = pen * 0.5f;
    float cy = (font->descent(size) - font->ascent(size)) * 0.5f;
    float ps = label.pixel_size;
    for (Vertex& x : v) {
        float px = (x.position.x - cx) * ps, py = (x.position.y - cy) * ps;
        // Flat: text down is +z, facing +y. Upright: text down is -y, facing +z.
        x.position = label.flat ? Vec3{px, 0.0f, py} : Vec3{px, -py, 0.0f};
        x.normal = label.flat ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    }
    // The triangles (top-left, bottom-left, bottom-right) and (top-left,
    // bottom-right, top-right) run counter-clockwise seen from the label's front
    // in both placements.
    gpu->count = GLsizei(v.size());
    if (!v.empty()) {
        upload_vertices(v, gpu->vao, gpu->vbo);
    }
    const_cast<Label3D&>(label).gpu = gpu;
    return gpu->count > 0;
}

GLuint Gles3Renderer::Impl::atlas_texture(const FontAtlas& atlas) {
    // Checked at every draw: anyone using the same font and size (the 2D interface
    // too) may add glyphs or grow the atlas, and our copy must follow.
    AtlasEntry& e = atlases[&atlas];
    if (e.version != atlas.version()) {
        if (!e.id) glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.pixels().data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        e.version = atlas.version();
    }
    return e.id;
}

// ---- 3 and 4. Drawing ----
void Gles3Renderer::Impl::set_globals(Program& p, const Scene& scene) {
    // Uniform values stay in a program until set again, so once a frame is enough. The program
    // must already be in use, because glUniform writes to the current one.
    if (p.globals_frame == frame) return;
    p.globals_frame = frame;
    const Environment& env = scene.environment;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, view_proj.m);
    glUniformMatrix4fv(p.light_view_proj, 1, GL_FALSE, light_view_proj.m);
    glUniform3f(p.to_light, shadow_to_light.x, shadow_to_light.y, shadow_to_light.z);
    glUniform1f(p.shadow_bias, shadow_bias);
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    // The two samplers have different types, and GL refuses a draw in which such samplers point at
    // the same unit, as they would with both left at 0.
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadow_map, 1);
    float dirs[MAX_LIGHTS * 3] = {0}, colors[MAX_LIGHTS * 3] = {0};
    for (size_t i = 0; i < lights.size(); ++i) {
        std::memcpy(dirs + i * 3, &lights[i].to_light, sizeof(Vec3));
        std::memcpy(colors + i * 3, &lights[i].color, sizeof(Vec3));
    }
    glUniform1i(p.light_count, int(lights.size()));
    glUniform3fv(p.light_dir, MAX_LIGHTS, dirs);
    glUniform3fv(p.light_color, MAX_LIGHTS, colors);
    glUniform1i(p.shadow_light, shadow_light);
    glUniform2f(p.shadow_texel, shadow_texel, shadow_texel);
    Vec3 amb = linear_rgb(env.ambient) * env.ambient_energy;
    glUniform3f(p.ambient, amb.x, amb.y, amb.z);
    glUniform1i(p.sky_enabled, env.sky_reflections ? 1 : 0);
    auto set3 = [](GLint loc, const Color& c) {
        Vec3 l = linear_rgb(c);
        glUniform3f(loc, l.x, l.y, l.z);
    };
    set3(p.sky_top, env.sky.top);
    set3(p.sky_horizon, env.sky.horizon);
    set3(p.sky_ground_bottom, env.sky.ground_bottom);
    set3(p.sky_ground_horizon, env.sky.ground_horizon);
    glUniform1f(p.exposure, env.exposure);
    glUniform1i(p.tonemap, env.tone_mapping == ToneMapping::FILMIC ? 1 : 0);
    glUniform1f(p.time, float(double(Clock::monotonic_usec() - start_usec) * 1e-6));
}

void Gles3Renderer::Impl::draw_item(const DrawItem& it, const Scene& scene) {
    if (it.label) {
        const Label3D& label = *it.label;
        // Comes before the atlas is read: laying out may add glyphs, and atlas_texture() below
        // then sees the new version and uploads them.
        if (!prepare_label(label)) return;
        glUseProgram(text.id);
        set_globals(text, scene);
        if (label.double_sided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glUniformMatrix4fv(text.model, 1, GL_FALSE, it.model.m);
        float nm[9];
        normal_matrix(it.model, nm);
        glUniformMatrix3fv(text.normal_matrix, 1, GL_FALSE, nm);
        glUniform4f(text.color, label.color.r, label.color.g, label.color.b, label.color.a);
        FontAtlas* atlas = label.gpu->atlas;
        glUniform2f(text.atlas_size, float(atlas->width()), float(atlas->height()));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas_texture(*atlas));
        glBindVertexArray(label.gpu->vao);
        glDrawArrays(GL_TRIANGLES, 0, label.gpu->count);
        ++stats.draw_calls;
        stats.triangles += label.gpu->count / 3;
        return;
    }
    const Material& m = *it.material;
    Program* p = &lit;
    if (m.mode == ShadingMode::UNLIT) p = &unlit;
    if (m.mode == ShadingMode::CUSTOM) {
        // A custom material without a shader, or with one that doesn't build, isn't drawn.
        p = m.shader ? custom_program(*m.shader) : nullptr;
        if (!p) return;
    }
    glUseProgram(p->id);
    set_globals(*p, scene);
    if (m.double_sided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glUniformMatrix4fv(p->model, 1, GL_FALSE, it.model.m);
    float nm[9];
    normal_matrix(it.model, nm);
    glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, nm);
    GLuint tex = texture_of(m.albedo_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_tex);
    glUniform1i(p->has_texture, tex ? 1 : 0);
    glUniform2f(p->uv_scale, m.uv_scale.x, m.uv_scale.y);
    if (m.mode == ShadingMode::PBR) {
        // Lit shading works in linear light, so the albedo is decoded here, all but its alpha. The
        // unlit and label colours go in as stored.
        Vec3 a = linear_rgb(m.albedo);
        glUniform4f(p->albedo, a.x, a.y, a.z, m.albedo.a);
        glUniform1f(p->roughness, m.roughness);
        glUniform1f(p->metallic, m.metallic);
        glUniform1f(p->specular, m.specular);
        glUniform1f(p->rim, m.rim);
        glUniform1f(p->rim_tint, m.rim_tint);
        glUniform1i(p->receive_shadows, m.receive_shadows ? 1 : 0);
    } else if (m.mode == ShadingMode::UNLIT) {
        glUniform4f(p->color, m.albedo.r, m.albedo.g, m.albedo.b, m.albedo.a);
    } else {
        for (const auto& [name, value] : m.params()) {
            GLint loc = p->param(name);
            // A parameter the shader doesn't use is skipped. At most one of the tests below
            // matches, since a variant holds one value at a time.
            if (loc < 0) continue;
            if (auto* f = std::get_if<float>(&value)) glUniform1f(loc, *f);
            if (auto* i = std::get_if<int>(&value)) glUniform1i(loc, *i);
            if (auto* v2 = std::get_if<Vec2>(&value)) glUniform2f(loc, v2->x, v2->y);
            if (auto* v3 = std::get_if<Vec3>(&value)) glUniform3f(loc, v3->x, v3->y, v3->z);
            if (auto* c = std::get_if<Color>(&value)) glUniform4f(loc, c->r, c->g, c->b, c->a);
        }
    }
    // Makes or refreshes the GPU copy and leaves its vertex array bound, so it has to come before
    // the ranges are read.
    bind_mesh(*it.mesh);
    auto [first, count] = it.mesh->gpu->ranges[size_t(it.surface)];
    glDrawArrays(GL_TRIANGLES, first, count);
    ++stats.draw_calls;
    stats.triangles += count / 3;
}

Gles3Renderer::Gles3Renderer(const RendererConfig& config) : _impl(std::make_unique<Impl>()) {
    _impl->config = config;
}

Gles3Renderer::~Gles3Renderer() = default;

bool Gles3Renderer::init() {
    _impl->ready = _impl->init();
    return _impl->ready;
}

RenderStats Gles3Renderer::stats() const {
    return _impl->stats;
}

void Gles3Renderer::set_scene_scale(float scale) {
    // NaN and infinity fall back to 1, as clamping wouldn't catch NaN. 0.1 becomes 0.25 and 2
    // becomes 1.
    _impl->scene_scale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

float Gles3Renderer::scene_scale() const {
    return _impl->scene_scale;
}

// Forgets the renderer's own names and makes them anew. Meshes and labels find out by themselves
// through the life number, which must have been raised by then.
bool Gles3Renderer::restore() {
    _impl->release(true);
    _impl->ready = _impl->init();
    return _impl->ready;
}

void Gles3Renderer::draw(const Scene& scene, int width, int height) {
    Impl& r = *_impl;
    r.stats = {};
    ++r.frame;
    // The size the passes draw at: the window's, or the scaled scene's picture.
    int sw = width, sh = height;
    if (r.scene_scale < 1.0f && width > 0 && height > 0) {
        // 1280 by 720 at 0.75 becomes 960 by 540. At least one pixel is kept on each side, so a
        // tiny window never asks for a target of size 0.
        sw = std::max(1, int(std::lround(float(width) * r.scene_scale)));
        sh = std::max(1, int(std::lround(float(height) * r.scene_scale)));
    }
    // ensure_target() is called only when the rounded size differs from the window's. If it fails,
    // the scene is drawn straight into the window.
    const bool scaled = r.ready && (sw != width || sh != height) && r.ensure_target(sw, sh);
    if (!scaled) sw = width, sh = height;
    r.scene_fbo = scaled ? r.target_fbo : 0;
    r.stats.scene_width = sw;
    r.stats.scene_height = sh;
    const Color& bg = scene.environment.background;
    glBindFramebuffer(GL_FRAMEBUFFER, r.scene_fbo);
    glViewport(0, 0, sw, sh);
    // glClear obeys the depth mask, so depth writes must be on before it. The clear happens even
    // without a camera or a ready renderer, which leaves the plain background.
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Camera* cam = scene.camera();
    if (r.ready && cam && width > 0 && height > 0) {
        r.opaque.clear();
        r.transparent.clear();
        r.lights.clear();
        r.eye = cam->eye();
        // The window's own aspect at every scale: a point falls where it would at full size.
        r.view_proj = cam->projection_matrix(float(width) / float(height)) * cam->view_matrix();
        r.collect(scene.root(), Mat4::identity(), *cam);

        r.shadow_pass();

        glBindFramebuffer(GL_FRAMEBUFFER, r.scene_fbo);
        glViewport(0, 0, sw, sh);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, r.shadow_tex);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        std::sort(r.opaque.begin(), r.opaque.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
        for (const DrawItem& it : r.opaque) r.draw_item(it, scene);

        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The depth test stays on, so opaque surfaces still hide what lies behind them, but a
        // transparent one doesn't hide another drawn later.
        glDepthMask(GL_FALSE);
        // Stable, so items with equal order and distance, such as surfaces of one mesh, keep the
        // order of the walk and don't swap between frames.
        std::stable_sort(r.transparent.begin(), r.transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) {
                             int oa = a.material ? a.material->sort_order : 0,
                                 ob = b.material ? b.material->sort_order : 0;
                             // sort_order wins over distance: an item of order 1 at distance 50 is
                             // drawn after one of order 0 at distance 2. Within one order the
                             // farthest goes first, as blending needs what lies behind to be there
                             // already.
                             if (oa != ob) return oa < ob;
                             return a.distance > b.distance;
                         });
        for (const DrawItem& it : r.transparent) r.draw_item(it, scene);
    }
    // Comes before the 2D interface is drawn, so that only the scene is scaled and the interface
    // keeps the window's full size.
    if (scaled) r.present_target(width, height);
    // A plain state for whatever draws next (the 2D interface), on the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

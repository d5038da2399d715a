// How a surface looks: physically based (albedo, optional texture, roughness,
// metallic, specular, rim light), unlit (a flat colour), or a custom GLSL shader
// with named parameters. Materials are shared between surfaces and never copied
// per frame; the renderer compiles each custom shader once.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/math/math3d.h"
#include "platform/scene/texture.h"

// ---- Custom shaders ----
// A custom shader's source is GLSL ES 3.00 fragment code without "#version",
// precision lines or main(). It must define
//     vec4 shade();
// returning the fragment's colour (sRGB, straight alpha), which is written as it is:
// no lighting, no tone mapping. It may read these inputs:
//     in vec2 v_uv;          the mesh's texture coordinates
//     in vec3 v_local;       the position in the mesh's own space
//     in vec3 v_world;       the position in the world
//     in vec3 v_normal;      the world normal (not normalised)
//     uniform float u_time;  seconds since the renderer started
// and declares its parameters itself as uniforms of type float, int, vec2, vec3 or
// vec4, e.g. "uniform vec4 color; uniform int kind;"; a material sets them by name.
class CustomShader {
public:
    // Null when the file can't be read (warns "SHADER: [path] not found").
    static std::shared_ptr<CustomShader> load(const std::string& path);
    static std::shared_ptr<CustomShader> from_source(std::string source, std::string name = "inline");

    const std::string& source() const { return _source; }
    const std::string& name() const { return _name; }

    // Renderer-private: the compiled program (0 = not yet; UINT32_MAX = failed).
    uint32_t gpu_program = 0;

private:
    std::string _source, _name;
};

// A parameter value: float, int, vec2, vec3 or vec4 (Color).
using ShaderParam = std::variant<float, int, Vec2, Vec3, Color>;

// ---- Materials ----
enum class ShadingMode { PBR, UNLIT, CUSTOM };

class Material {
public:
    static std::shared_ptr<Material> pbr(Color albedo);
    static std::shared_ptr<Material> unlit(Color color);
    static std::shared_ptr<Material> custom(std::shared_ptr<CustomShader> shader);

    ShadingMode mode = ShadingMode::PBR;

    // Physically based (mode PBR); `albedo` is also the colour of UNLIT.
    Color albedo;
    std::shared_ptr<Texture> albedo_texture;  // null: the plain colour; else multiplied by it
    Vec2 uv_scale{1.0f, 1.0f};                // texture coordinates are multiplied by it
    float roughness = 0.5f;
    float metallic = 0.0f;
    float specular = 0.5f;  // strength of the non-metal reflection (0.5 = 4% at normal incidence)
    float rim = 0.0f;       // amount of rim light at grazing angles
    float rim_tint = 0.5f;  // 0: rim in the light's colour, 1: in the albedo's

    // Drawing order and faces. Transparent surfaces are blended after all opaque
    // ones, lower sort_order first, then farthest first.
    bool transparent = false;
    int sort_order = 0;
    bool double_sided = false;
    bool receive_shadows = true;

    // Custom (mode CUSTOM).
    std::shared_ptr<CustomShader> shader;
    void set_param(const std::string& name, ShaderParam value);
    const ShaderParam* param(const std::string& name) const;  // null when not set
    const std::vector<std::pair<std::string, ShaderParam>>& params() const { return _params; }

private:
    std::vector<std::pair<std::string, ShaderParam>> _params;
};

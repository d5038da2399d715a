// Material constructors, parameters and custom shader sources (material.h).
#include "platform/scene/material.h"

#include <fstream>
#include <sstream>

#include "common/log.h"

std::shared_ptr<CustomShader> CustomShader::load(const std::string& path) {
    // Binary mode passes the bytes on without line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        warn("SHADER", "[" + path + "] not found");
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The path becomes the shader's name. An empty file still gives a shader, with empty source,
    // not null.
    return from_source(text.str(), path);
}

std::shared_ptr<CustomShader> CustomShader::from_source(std::string source, std::string name) {
    auto s = std::make_shared<CustomShader>();
    s->_source = std::move(source);
    s->_name = std::move(name);
    return s;
}

std::shared_ptr<Material> Material::pbr(Color albedo) {
    auto m = std::make_shared<Material>();
    m->albedo = albedo;
    return m;
}

std::shared_ptr<Material> Material::unlit(Color color) {
    auto m = pbr(color);
    m->mode = ShadingMode::UNLIT;
    return m;
}

std::shared_ptr<Material> Material::custom(std::shared_ptr<CustomShader> shader) {
    auto m = std::make_shared<Material>();
    m->mode = ShadingMode::CUSTOM;
    m->shader = std::move(shader);
    return m;
}

// A linear search keeps one entry per name: setting a, b, then a again overwrites the first entry,
// even with a value of another type, and params() still lists a before b.
void Material::set_param(const std::string& name, ShaderParam value) {
    for (auto& p : _params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    _params.emplace_back(name, value);
}

const ShaderParam* Material::param(const std::string& name) const {
    for (auto& p : _params)
        if (p.first == name) return &p.second;
    // A pointer returned above addresses an element of _params, so a later set_param() with a new
    // name may reallocate the vector and invalidate it.
    return nullptr;
}

// Image decoding with a per-path cache and one warning per missing file (texture.h).
#include "platform/scene/texture.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <map>

#include "common/log.h"

namespace {
// Entries are weak, so the cache shares a texture only while someone else holds it. An expired
// entry stays in the map until that path is loaded again or the cache is cleared.
struct Cache {
    std::map<std::string, std::weak_ptr<Texture>> loaded;
    std::vector<std::string> warnings;
};
Cache& cache() {
    static Cache c;
    return c;
}
void warn_texture(const std::string& path, const char* what) {
    std::string text = "[" + path + "] " + what;
    // A text joins the list only when warn_once() answers true, so the list follows its filtering.
    if (warn_once("TEXTURE", path, text)) cache().warnings.push_back("TEXTURE: " + text);
}
}  // namespace

std::shared_ptr<Texture> Texture::load(const std::string& path) {
    Cache& c = cache();
    if (auto it = c.loaded.find(path); it != c.loaded.end())
        if (auto t = it->second.lock()) return t;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        warn_texture(path, "not found");
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // Refuse absurd sizes from the header alone, before decoding allocates for them.
    unsigned char* data = nullptr;
    // The info call puts the file position back, so decoding starts at the same byte. The final 4
    // forces four channels whatever n reports, which the size computed below relies on.
    if (stbi_info_from_file(f, &w, &h, &n) && w > 0 && h > 0 && w <= MAX_SIZE && h <= MAX_SIZE)
        data = stbi_load_from_file(f, &w, &h, &n, 4);
    std::fclose(f);
    if (!data) {
        warn_texture(path, "can't be decoded");
        return nullptr;
    }
    std::vector<uint8_t> px(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    auto t = from_pixels(w, h, std::move(px));
    if (!t) return nullptr;
    t->_path = path;
    c.loaded[path] = t;
    return t;
}

std::shared_ptr<Texture> Texture::from_pixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || width > MAX_SIZE || height > MAX_SIZE) return nullptr;
    // A 2 x 3 image must bring exactly 24 bytes.
    if (rgba.size() != size_t(width) * size_t(height) * 4) return nullptr;
    auto t = std::make_shared<Texture>();
    t->_width = width;
    t->_height = height;
    t->_pixels = std::move(rgba);
    return t;
}

const std::vector<std::string>& Texture::warnings() {
    return cache().warnings;
}

void Texture::clear_cache_for_test() {
    // Textures still held elsewhere survive this; a later load() of their path decodes a second,
    // separate texture.
    cache() = Cache{};
    forget_warnings("TEXTURE");
}

// Images for materials: decoded from PNG (or given as pixels), uploaded to the GPU
// once by the renderer, repeating, linear with mipmaps and anisotropy. A missing
// file is not an error: load() answers null and warns once "TEXTURE: [path] not found".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Texture {
public:
    static constexpr int MAX_SIZE = 16384;  // texels along either side

    // ---- Making one ----
    // Decodes an image file (PNG, JPEG...) into RGBA8. The same path answers the same
    // shared texture on every call. Null when the file is missing, unreadable or
    // larger than MAX_SIZE; the warning is written to stderr once per path and kept
    // in warnings().
    static std::shared_ptr<Texture> load(const std::string& path);
    // A texture from RGBA8 pixels, rows top to bottom. Null on a bad size (not
    // width x height x 4 bytes, or a side outside 1..MAX_SIZE).
    static std::shared_ptr<Texture> from_pixels(int width, int height, std::vector<uint8_t> rgba);

    // ---- Reading it ----
    int width() const { return _width; }
    int height() const { return _height; }
    const std::string& path() const { return _path; }
    // The decoded pixels (kept: a lost GL context or a second drawer may need them).
    const std::vector<uint8_t>& pixels() const { return _pixels; }

    // ---- Warnings (for tests) ----
    static const std::vector<std::string>& warnings();
    static void clear_cache_for_test();

    // For the 2D canvas's GL backend (0 = not uploaded). The 3D renderer keeps its
    // own sRGB, mipmapped, repeating copy and never touches this.
    uint32_t gpu_id = 0;
    unsigned int gpu_life = 0;  // the GL context's life gpu_id was made in
    void drop_pixels() { std::vector<uint8_t>().swap(_pixels); }

private:
    int _width = 0, _height = 0;
    std::string _path;
    std::vector<uint8_t> _pixels;
};

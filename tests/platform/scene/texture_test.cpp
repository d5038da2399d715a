// Textures: a missing file is a null texture and one tagged warning per path; a
// real PNG decodes to RGBA and is shared by path; bad pixel sizes are refused.
#include "platform/scene/texture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(TextureTest, MissingFileWarnsOnceWithItsTag) {
    // The cache and the warning list are shared by the whole process, so each test that loads
    // files empties them first; otherwise the counts below would depend on which tests ran before.
    Texture::clear_cache_for_test();
    EXPECT_EQ(Texture::load("/nonexistent/wood.png"), nullptr);
    EXPECT_EQ(Texture::load("/nonexistent/wood.png"), nullptr);
    // The failure is remembered by path: the second load returns null again but adds no message.
    ASSERT_EQ(Texture::warnings().size(), 1u);
    EXPECT_EQ(Texture::warnings()[0], "TEXTURE: [/nonexistent/wood.png] not found");
}

TEST(TextureTest, PngDecodesToRgbaAndIsSharedByPath) {
    Texture::clear_cache_for_test();
    auto path = (std::filesystem::temp_directory_path() / "torvane_texture_test.png").string();
    // Two rows of two RGB pixels: red and green, then blue and white. The stride passed to the
    // writer is 6, two pixels of three bytes.
    const unsigned char rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 3, rgb, 6));
    auto t = Texture::load(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 2);
    // 2 x 2 pixels of four bytes, although the file holds three per pixel.
    ASSERT_EQ(t->pixels().size(), 16u);
    EXPECT_EQ(t->pixels()[4 + 1], 255);  // second pixel green
    EXPECT_EQ(t->pixels()[3], 255);      // alpha added
    // Compares the pointers: the second load has to return the same object, not an equal copy.
    EXPECT_EQ(Texture::load(path), t);
    EXPECT_TRUE(Texture::warnings().empty());
    std::filesystem::remove(path);
}

TEST(TextureTest, UndecodableFileIsNullToo) {
    Texture::clear_cache_for_test();
    auto path = (std::filesystem::temp_directory_path() / "torvane_texture_junk.png").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not an image", f);
    std::fclose(f);
    // The file opens but its bytes are no image; the caller sees the same null and single warning
    // as for a missing file.
    EXPECT_EQ(Texture::load(path), nullptr);
    ASSERT_EQ(Texture::warnings().size(), 1u);
    std::filesystem::remove(path);
}

TEST(TextureTest, HugeImageIsRefusedFromItsHeader) {
    Texture::clear_cache_for_test();
    auto path = (std::filesystem::temp_directory_path() / "torvane_texture_huge.png").string();
    // A PNG signature and an IHDR claiming 20000 x 20000 RGB, nothing after it.
    const unsigned char png[] = {0x89, 'P',  'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0,
                                 13,   'I',  'H', 'D', 'R',  0,    0,    0x4e, 0x20, 0, 0,
                                 0x4e, 0x20, 8,   2,   0,    0,    0,    0,    0,    0, 0};
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png, 1, sizeof png, f);
    std::fclose(f);
    EXPECT_EQ(Texture::load(path), nullptr);
    EXPECT_EQ(Texture::warnings().size(), 1u);
    std::filesystem::remove(path);
}

TEST(TextureTest, FromPixelsChecksTheSize) {
    // The byte count must be width * height * 4: four bytes suit 1 x 1, but 2 x 1 needs eight. An
    // empty 0 x 0 image is refused although its count would match.
    EXPECT_NE(Texture::from_pixels(1, 1, {1, 2, 3, 4}), nullptr);
    EXPECT_EQ(Texture::from_pixels(2, 1, {1, 2, 3, 4}), nullptr);
    EXPECT_EQ(Texture::from_pixels(0, 0, {}), nullptr);
    EXPECT_EQ(Texture::from_pixels(-1, 4, {}), nullptr);
    // 100000 * 100000 does not fit in 32 bits, and the size still has to be refused.
    EXPECT_EQ(Texture::from_pixels(100000, 100000, {}), nullptr);
}

}  // namespace

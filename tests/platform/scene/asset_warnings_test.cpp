// The warning lines of missing assets, word for word: a texture and a font warn once
// per path, a custom shader every time it is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "platform/canvas/font.h"
#include "platform/scene/material.h"
#include "platform/scene/texture.h"

namespace {

TEST(AssetWarnings, MissingFilesSayWhatAndWhereInTheirOwnWords) {
    WarningSink sink;
    Texture::clear_cache_for_test();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Texture::load("/nonexistent/oak.png"), nullptr);
        EXPECT_EQ(Font::load_file("/nonexistent/serif.ttf"), nullptr);
        EXPECT_EQ(CustomShader::load("/nonexistent/glow.glsl"), nullptr);
    }
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{
                                "TEXTURE: [/nonexistent/oak.png] not found",
                                "FONT: [/nonexistent/serif.ttf] not found",
                                "SHADER: [/nonexistent/glow.glsl] not found",
                                "SHADER: [/nonexistent/glow.glsl] not found",
                            }));
    // A texture cache that starts over warns again.
    Texture::clear_cache_for_test();
    EXPECT_EQ(Texture::load("/nonexistent/oak.png"), nullptr);
    EXPECT_EQ(sink.lines().back(), "TEXTURE: [/nonexistent/oak.png] not found");
    EXPECT_EQ(sink.lines().size(), 5u);
}

}  // namespace

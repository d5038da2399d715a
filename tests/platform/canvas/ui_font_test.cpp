// Fonts: loading and fall-back, metrics and kerning, line breaking, cut-off with an
// ellipsis, UTF-8 decoding and the on-demand glyph atlas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/font.h"

namespace {

// Checks text layout and glyph storage, for the most part on one process-wide default font. The
// wrapping and cutting tests use measure both to choose widths and to judge the result, so they
// rely on the metric tests before them. Calls to default_font hand back the same object, and its
// atlases stay with it, so glyphs rasterised by one test are still there for the next.
std::shared_ptr<Font> font() {
    return Font::default_font();
}

TEST(UiFont, DefaultFontHasSaneMetricsThatScaleWithSize) {
    auto f = font();
    ASSERT_TRUE(f);
    EXPECT_GT(f->ascent(30), 0);
    EXPECT_GT(f->descent(30), 0);
    // The small tolerance absorbs float rounding when the font has no extra gap between lines and
    // both sides are equal.
    EXPECT_GE(f->line_height(30) + 1e-3f, f->ascent(30) + f->descent(30));
    EXPECT_NEAR(f->measure("Hello, world", 60), 2 * f->measure("Hello, world", 30), 1e-3);
    EXPECT_TRUE(f->has_glyph('A'));
    EXPECT_TRUE(f->has_glyph(0x2026));  // the ellipsis is in the built-in subset
    EXPECT_EQ(f->measure("", 30), 0.0f);
}

// Measures a two-letter string so that exactly one kerning pair applies; the negative kern makes
// it narrower than its two advances.
TEST(UiFont, MeasureAddsAdvancesAndKerning) {
    auto f = font();
    float kern = f->kerning('A', 'V', 100);
    EXPECT_LT(kern, 0) << "the built-in font must keep its kerning pairs";
    EXPECT_NEAR(f->measure("AV", 100), f->advance('A', 100) + f->advance('V', 100) + kern, 1e-3);
}

TEST(UiFont, MissingOrBrokenFontsFallBack) {
    EXPECT_FALSE(Font::load_file("/nonexistent/font.ttf"));
    EXPECT_FALSE(Font::load_memory({}));
    // Non-empty input that is not a font must be refused too, not just an empty buffer.
    EXPECT_FALSE(Font::load_memory(std::vector<uint8_t>(1000, 0x41)));
    // Compares pointers: the fall-back is the shared default font itself, not a second copy.
    EXPECT_EQ(Font::load_or_default("/nonexistent/font.ttf"), Font::default_font());
}

TEST(UiFont, GameFontsLoadWhenPresent) {
    for (const char* name : {"Cinzel.ttf", "EBGaramond.ttf"}) {
        std::string path = std::string(TORVANE_SOURCE_DIR) + "/assets/fonts/" + name;
        auto f = Font::load_file(path);
        if (!f) continue;  // the assets are optional
        EXPECT_GT(f->measure("Torvane", 30), 30) << name;
        EXPECT_GT(f->atlas(30).glyph('T').w, 0) << name;
    }
}

TEST(UiFont, Utf8DecodingNeverStallsOnBadBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> code_points;
    } cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xE2\x80\xA6", {0x2026}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},                          // truncated
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
        {"\x80x", {0xFFFD, 'x'}},
    };
    for (auto& c : cases) {
        std::vector<uint32_t> got;
        // utf8_next moves i forward itself, so the loop ends only if bad input also consumes at
        // least one byte. For ED A0 80, i goes 0, 1, 2, 3 and each byte gives its own U+FFFD.
        for (size_t i = 0; i < c.text.size();) got.push_back(utf8_next(c.text, i));
        EXPECT_EQ(got, c.code_points) << c.text;
    }
}

TEST(UiFont, WrapBreaksBetweenWordsWithinTheWidth) {
    auto f = font();
    const float size = 30;
    float word = f->measure("gamma", size);  // the widest of the three
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 100, {}},
        {"alpha", 0, {"alpha"}},
        {"alpha beta gamma", 1e6f, {"alpha beta gamma"}},
        {"alpha beta gamma", word + 1, {"alpha", "beta", "gamma"}},
        {"alpha  beta", f->measure("alpha  beta", size) + 1, {"alpha  beta"}},
        {"alpha\nbeta", 1e6f, {"alpha", "beta"}},
        {"alpha\n\nbeta", 1e6f, {"alpha", "", "beta"}},
        {"  alpha", 1e6f, {"alpha"}},
    };
    // Empty text gives no lines, yet an empty line between two newlines is kept. Width 0 leaves
    // the word whole, leading spaces go, and a double space inside a line that fits stays.
    for (auto& c : cases) EXPECT_EQ(f->wrap(c.text, size, c.width), c.lines) << c.text << " @" << c.width;

    // A long paragraph: every line fits, no word is lost or split.
    std::string para = "The quick brown fox jumps over the lazy dog while the old owl watches from the oak";
    auto lines = f->wrap(para, size, 260);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (auto& l : lines) {
        EXPECT_LE(f->measure(l, size), 260.0f) << l;
        joined += (joined.empty() ? "" : " ") + l;
    }
    // Joining with single spaces restores the text only because a break swallows exactly the one
    // space between two words.
    EXPECT_EQ(joined, para);
}

TEST(UiFont, WrapSplitsAWordTooLongForAnyLine) {
    auto f = font();
    auto lines = f->wrap("Supercalifragilistic", 30, 80);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (auto& l : lines) {
        // An empty piece would mean the splitter made no progress; the pieces are joined without a
        // separator, so an added hyphen would fail too.
        EXPECT_FALSE(l.empty());
        EXPECT_LE(f->measure(l, 30), 80.0f) << l;
        joined += l;
    }
    EXPECT_EQ(joined, "Supercalifragilistic");
}

TEST(UiFont, EllipsisCutsToTheWidth) {
    auto f = font();
    const float size = 28;
    std::string text = "Grandmaster Konstantin";
    float full = f->measure(text, size);
    // The half pixel of slack keeps rounding from cutting text that just fits.
    EXPECT_EQ(f->ellipsize(text, size, full + 0.5f), text);
    for (float width : {full * 0.8f, full * 0.5f, full * 0.2f}) {
        std::string cut = f->ellipsize(text, size, width);
        // Must stop the test here: with a shorter string, size() - 3 wraps around and substr
        // throws. The ellipsis takes three bytes in UTF-8.
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
        EXPECT_LE(f->measure(cut, size), width);
        EXPECT_EQ(text.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0) << cut;
    }
    // Not even the ellipsis fits: nothing is shown.
    EXPECT_EQ(f->ellipsize(text, size, 2), "");
    // A cut never ends in a space before the ellipsis.
    std::string spaced = f->ellipsize("ab cdefghijkl", size, f->measure("ab \xE2\x80\xA6", size) + 0.5f);
    // The width has room for the space as well, so its absence shows that it was trimmed, not that
    // it didn't fit.
    EXPECT_EQ(spaced, "ab\xE2\x80\xA6");
}

TEST(UiFont, AtlasRasterisesEachGlyphOnceAndGrowsWithoutMovingGlyphs) {
    auto f = Font::load_memory(std::vector<uint8_t>(Font::default_font()->atlas(1).pixels().size(), 0));
    EXPECT_FALSE(f);  // (zeros are no font)
    FontAtlas& atlas = Font::default_font()->atlas(64);
    EXPECT_EQ(&atlas, &Font::default_font()->atlas(64));
    // The second argument is part of the atlas key, so the same pixel size with a spread of 8 has
    // its own atlas.
    EXPECT_NE(&atlas, &Font::default_font()->atlas(64, 8));
    // A copy, so the old position survives the hundreds of glyphs added below for comparison.
    const AtlasGlyph g = atlas.glyph('W');
    ASSERT_GT(g.w, 0);
    std::vector<uint8_t> before;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            before.push_back(atlas.pixels()[size_t(g.ay + y) * atlas.width() + g.ax + x]);
    uint64_t version = atlas.version(), count = atlas.rasterised();
    atlas.glyph('W');
    EXPECT_EQ(atlas.version(), version);
    EXPECT_EQ(atlas.rasterised(), count);
    int height = atlas.height();
    // Asks for 560 code points, 0x20 to 0x24F. The growth check needs this atlas not to have been
    // filled earlier in the process.
    for (uint32_t c = 0x20; c < 0x250; ++c) atlas.glyph(c);  // fills beyond the first height
    EXPECT_GT(atlas.height(), height);
    EXPECT_GT(atlas.version(), version);
    const AtlasGlyph& again = atlas.glyph('W');
    EXPECT_EQ(again.ax, g.ax);
    EXPECT_EQ(again.ay, g.ay);
    // Reads pixels() and width() afresh, since growing may replace the buffer; the glyph's old
    // position must still find the same bytes.
    std::vector<uint8_t> after;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            after.push_back(atlas.pixels()[size_t(g.ay + y) * atlas.width() + g.ax + x]);
    EXPECT_EQ(after, before);
    EXPECT_EQ(atlas.glyph(' ').w, 0);
    EXPECT_GT(atlas.glyph(' ').advance, 0);
}

}  // namespace

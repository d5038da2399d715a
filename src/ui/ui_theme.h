// The look of every screen and dialog: the two fonts, the palette and the named
// styles that widgets pick by name ("QuietButton", "ChipButton", "InkLabel",
// "InkHeading", "HeadingLabel", "TitleLabel", "Parchment", "DarkPanel"). Built in
// code once per run from a few optional images, with drawn fall-backs, so the app
// looks complete without them. Main sets it on the UI root; everything inherits it.
#pragma once

#include <memory>
#include <string>

#include "platform/math/math3d.h"

class Font;
class Texture;
class Theme;
class StyleBox;
class StyleBoxFlat;

class UiTheme {
public:
    // ---- Palette ----
    static constexpr Color GOLD = Color::hex(0xc9a14a);
    static constexpr Color GOLD_LIGHT = Color::hex(0xecd49a);
    static constexpr Color GOLD_DARK = Color::hex(0x8a6a2a);
    static constexpr Color INK = Color::hex(0x2b1d12);
    static constexpr Color INK_SOFT = Color::hex(0x5a4530);
    static constexpr Color PARCHMENT = Color::hex(0xe9dcc0);
    static constexpr Color WOOD = Color::hex(0x2a1a10);
    static constexpr Color WOOD_LIGHT = Color::hex(0x3c2617);
    static constexpr Color TEXT_ON_DARK = Color::hex(0xefe2c4);

    // ---- Constants ----
    static constexpr float BUTTON_HEIGHT = 92.0f;  // the least height of a kit button
    static constexpr float FONT_SIZE = 30.0f;      // the default font size
    // The least text size and the least height of anything pressed: 12 and 44 CSS
    // pixels on a phone 390 CSS pixels across, where a unit is 390 / 720 of one.
    static constexpr float SMALL_FONT_SIZE = 23.0f;
    static constexpr float TOUCH_HEIGHT = 84.0f;

    // `c` with its alpha set to `a`.
    static constexpr Color with_alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

    // ---- The theme ----
    // Built on the first call; the same object on every later call.
    static std::shared_ptr<Theme> get_theme();

    // ---- Fonts ----
    // Loads the two fonts once; heading_font and body_font can be read afterwards.
    // A missing file is replaced by the platform's default font (never null).
    static void fonts();
    static inline std::shared_ptr<Font> heading_font;  // Cinzel at weight 600: buttons, headings
    static inline std::shared_ptr<Font> body_font;     // EB Garamond at weight 500: all other text

    // ---- Assets ----
    // The path of a packaged asset ("textures/parchment.png"), looked up in "assets"
    // under the working directory, at the file-system root (browser) and in the
    // source tree; "" when it exists nowhere.
    static std::string asset_path(const std::string& relative);
    // Non-empty: the only asset folder searched (tests point it at a folder
    // without some images to see the fall-backs).
    static inline std::string asset_root;

    // ---- Building blocks (shared, made once) ----
    enum class ButtonState { NORMAL, HOVER, PRESSED, DISABLED, FOCUS };
    static std::shared_ptr<StyleBoxFlat> _button_box(ButtonState state);
    // The nine-slice parchment image, or a flat parchment box without it.
    static std::shared_ptr<StyleBox> _parchment_box();
    // A disc of `fill` with a ring of `border` about 3.5 pixels wide and a soft edge.
    static std::shared_ptr<Texture> _circle_texture(int size, Color fill, Color border);

    // Tests: forget the built theme and fonts so the next call rebuilds (after
    // changing what assets exist).
    static void reset_for_test();
};

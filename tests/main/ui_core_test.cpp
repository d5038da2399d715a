// The building blocks every screen uses: the theme and its fall-backs, the kit's
// widgets and their feedback, the screen's safe margins, the duration text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/canvas/font.h"
#include "platform/os/os_services.h"
#include "platform/scene/texture.h"
#include "platform/ui/theme.h"
#include "support/main_harness.h"
#include "support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/ui_kit.h"
#include "ui/ui_theme.h"

namespace {

// Uses an asset folder that holds nothing, so every drawn fall-back shows.
struct NoAssets {
    std::string dir;
    NoAssets() {
        dir = temp_dir("torvane-noassets-");
        UiTheme::asset_root = dir;
        UiTheme::reset_for_test();
    }
    ~NoAssets() {
        UiTheme::asset_root.clear();
        UiTheme::reset_for_test();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void expect_color(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-3) << what;
    EXPECT_NEAR(got.g, want.g, 1e-3) << what;
    EXPECT_NEAR(got.b, want.b, 1e-3) << what;
    EXPECT_NEAR(got.a, want.a, 1e-3) << what;
}

}  // namespace

TEST(UiKitText, FormatDuration) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0s"},         {45, "45s"},      {59, "59s"},      {60, "1m 00s"},       {185, "3m 05s"},
        {3599, "59m 59s"}, {3600, "1h 00m"}, {3725, "1h 02m"}, {360000, "100h 00m"}, {-5, "0s"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(UiKit::format_duration(s), text) << s;
}

TEST(UiThemeLook, ButtonStatesOnRealControls) {
    auto theme = UiTheme::get_theme();
    EXPECT_EQ(theme, UiTheme::get_theme());  // built once
    Control holder;
    holder.theme = theme;
    auto* plain = holder.add<Button>("Begin");
    auto* quiet = holder.add<Button>("Back");
    quiet->theme_type_variation = "QuietButton";
    auto* chip = holder.add<Button>("Easy");
    chip->theme_type_variation = "ChipButton";

    auto flat = [](const std::shared_ptr<StyleBox>& b) { return std::dynamic_pointer_cast<StyleBoxFlat>(b); };
    // A disabled button: the disabled box and its text colour.
    plain->set_disabled(true);
    auto disabled = flat(plain->theme_stylebox("disabled"));
    ASSERT_TRUE(disabled);
    expect_color(disabled->bg_color, UiTheme::with_alpha(UiTheme::WOOD, 0.5f), "disabled background");
    expect_color(plain->theme_color("font_disabled_color"), Color::hex(0x7d6c4f), "disabled text");
    // A disabled quiet button: WOOD at 0.55, GOLD_DARK at 0.6.
    auto quiet_disabled = flat(quiet->theme_stylebox("disabled"));
    ASSERT_TRUE(quiet_disabled);
    expect_color(quiet_disabled->bg_color, UiTheme::with_alpha(UiTheme::WOOD, 0.55f), "quiet disabled bg");
    expect_color(quiet_disabled->border_color, UiTheme::with_alpha(UiTheme::GOLD_DARK, 0.6f),
                 "quiet disabled border");
    // The normal border is 60% of the way from GOLD_DARK to GOLD.
    expect_color(flat(plain->theme_stylebox("normal"))->border_color, Color::hex(0xb08b3d), "normal border");
    // The chosen chip: a wider bright border; its text keeps the button's colours.
    auto chosen = flat(chip->theme_stylebox("pressed"));
    ASSERT_TRUE(chosen);
    EXPECT_FLOAT_EQ(chosen->border_width[0], 4.0f);
    expect_color(chosen->bg_color, Color::hex(0x5a3a1c), "chosen chip");
    EXPECT_FLOAT_EQ(chip->theme_font_size(), 28.0f);
    EXPECT_FLOAT_EQ(quiet->theme_font_size(), 32.0f);
    expect_color(quiet->theme_color("font_hover_color"), Color::hex(0xfff2cc), "quiet hover text");
    EXPECT_EQ(chip->theme_font(), UiTheme::heading_font);
}

TEST(UiThemeLook, WithoutAssetsPanelsAreDrawnAndTextUsesTheDefaultFont) {
    NoAssets none;
    auto theme = UiTheme::get_theme();
    Control holder;
    holder.theme = theme;
    auto* panel = holder.add<PanelContainer>();
    panel->theme_type_variation = "Parchment";
    auto box = std::dynamic_pointer_cast<StyleBoxFlat>(panel->theme_stylebox("panel"));
    ASSERT_TRUE(box);
    expect_color(box->bg_color, UiTheme::PARCHMENT, "parchment");
    expect_color(box->border_color, UiTheme::GOLD_DARK, "parchment border");
    EXPECT_FLOAT_EQ(box->border_width[0], 4.0f);
    EXPECT_FLOAT_EQ(box->corner_radius[0], 14.0f);
    EXPECT_FLOAT_EQ(box->content_margin[0], 30.0f);
    // A plain panel is parchment too.
    auto* other = holder.add<PanelContainer>();
    EXPECT_EQ(other->theme_stylebox("panel"), panel->theme_stylebox("panel"));
    // Fonts: the default one, the sizes unchanged.
    auto* title = holder.add<Label>("Torvane");
    title->theme_type_variation = "TitleLabel";
    EXPECT_EQ(title->theme_font(), Font::default_font());
    EXPECT_FLOAT_EQ(title->theme_font_size(), 78.0f);
    // No gold frame: add_frame does nothing.
    EXPECT_FALSE(UiKit::add_frame(panel));
    EXPECT_FALSE(panel->custom_draw);
}

TEST(UiThemeLook, WithAssetsPanelsUseTheImagesAndTheFrame) {
    UiTheme::reset_for_test();
    Control holder;
    holder.theme = UiTheme::get_theme();
    auto* panel = holder.add<PanelContainer>();
    auto box = std::dynamic_pointer_cast<StyleBoxTexture>(panel->theme_stylebox("panel"));
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->texture_margin[0], 48.0f);
    EXPECT_FLOAT_EQ(box->content_margin[1], 30.0f);
    EXPECT_TRUE(UiKit::add_frame(panel));
    EXPECT_NE(UiTheme::heading_font, Font::default_font());
}

TEST(UiThemeLook, CircleImageIsADiscWithARingAndASoftEdge) {
    const Color fill = UiTheme::GOLD_LIGHT, ring = UiTheme::GOLD_DARK;
    auto t = UiTheme::_circle_texture(44, fill, ring);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->width(), 44);
    auto px = [&](int x, int y) { return &t->pixels()[(size_t(y) * 44 + x) * 4]; };
    auto is = [](const uint8_t* p, Color c) {
        return std::abs(p[0] - c.r * 255) < 1.5 && std::abs(p[1] - c.g * 255) < 1.5 &&
               std::abs(p[2] - c.b * 255) < 1.5;
    };
    EXPECT_TRUE(is(px(22, 22), fill));
    EXPECT_EQ(px(22, 22)[3], 255);
    EXPECT_TRUE(is(px(22, 1), ring));  // d = 20.5 of c = 21.5: the ring, opaque
    EXPECT_EQ(px(22, 1)[3], 255);
    EXPECT_EQ(px(0, 0)[3], 0);          // outside the disc
    EXPECT_NEAR(px(22, 0)[3], 126, 1);  // d = 21.506: the soft edge, about half
    EXPECT_FALSE(UiTheme::_circle_texture(0, fill, ring));
}

// ---- Kit widgets in the running app ----

TEST(UiKitWidgets, ButtonsVibrateChipsAndTogglesDoNot) {
    Os::override_device_for_test({.mobile = true});
    MainHarness h;
    const int before = Os::vibrations_requested();
    ASSERT_TRUE(h.tap("PlayComputer"));
    EXPECT_EQ(Os::vibrations_requested(), before + 1);
    ASSERT_TRUE(h.tap("Chip_easy"));
    EXPECT_EQ(Os::vibrations_requested(), before + 1);
    EXPECT_EQ(h.audio().count("menu"), 2);

    std::vector<bool> toggles;
    std::vector<double> values;
    auto extra = UiKit::vbox();
    extra->add_child(UiKit::toggle_row("Sound effects", true, [&](bool on) { toggles.push_back(on); }));
    extra->add_child(UiKit::slider_row("Music volume", 0.5, [&](double v) { values.push_back(v); }));
    Dialog::open(h.main().screen, "Options", "", {{"Done", nullptr, ""}}, std::move(extra));
    h.run_for(0.2);
    auto toggle = h.find("Toggle_Sound_effects");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->pressed);
    EXPECT_EQ(toggle->text, "On");
    EXPECT_GE(toggle->rect.w, 150.0f);
    EXPECT_GE(toggle->rect.h, 80.0f);
    ASSERT_TRUE(h.tap("Toggle_Sound_effects"));
    toggle = h.find("Toggle_Sound_effects");
    EXPECT_FALSE(toggle->pressed);
    EXPECT_EQ(toggle->text, "Off");
    EXPECT_EQ(toggles, (std::vector<bool>{false}));
    EXPECT_EQ(Os::vibrations_requested(), before + 1);
    EXPECT_EQ(h.audio().count("menu"), 3);

    // The slider: a press at three quarters sets 0.75 (steps of 0.05); the drag's end plays "select".
    auto slider = h.find("Slider_Music_volume");
    ASSERT_TRUE(slider);
    EXPECT_GE(slider->rect.h, 64.0f);
    h.tap_ui({slider->rect.x + slider->rect.w * 0.75f, slider->rect.center().y});
    ASSERT_FALSE(values.empty());
    const double v = values.back();
    EXPECT_NEAR(v * 20.0, std::round(v * 20.0), 1e-9);
    EXPECT_NEAR(v, 0.75, 0.1);
    Os::clear_device_override();
}

TEST(UiKitWidgets, ChipsKeepExactlyOneChosen) {
    MainHarness h;
    std::vector<std::string> chosen;
    auto extra = UiKit::chips({{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}}, "b",
                              [&](const std::string& k) { chosen.push_back(k); });
    Dialog::open(h.main().screen, "Pick", "", {}, std::move(extra));
    h.run_for(0.2);
    auto pressed = [&] {
        std::vector<std::string> out;
        for (auto& b : h.buttons())
            if (b.pressed) out.push_back(b.name);
        return out;
    };
    EXPECT_EQ(pressed(), (std::vector<std::string>{"Chip_b"}));
    const auto a = h.find("Chip_a"), c = h.find("Chip_c");
    ASSERT_TRUE(a && c);
    EXPECT_NEAR(a->rect.w, c->rect.w, 1.0f);  // equal shares of the row
    EXPECT_GE(a->rect.h, 88.0f);
    ASSERT_TRUE(h.tap("Chip_c"));
    ASSERT_TRUE(h.tap("Chip_c"));  // choosing the chosen one keeps it chosen
    EXPECT_EQ(pressed(), (std::vector<std::string>{"Chip_c"}));
    EXPECT_EQ(chosen, (std::vector<std::string>{"c", "c"}));
}

// ---- Screen ----

TEST(ScreenLayout, SafeMarginsFollowTheNotchButNotInABrowser) {
    Os::override_device_for_test({});  // a phone's app, also when the tests run in the browser build
    MainHarness h({.width = 720, .height = 1280});
    Os::set_screen_size(720, 1280);
    Os::set_safe_area({0, 90, 720, 1160});  // a notch 90 deep at the top, 30 at the bottom
    Screen* s = h.main().screen;
    auto m = s->safe_margins();
    EXPECT_FLOAT_EQ(m[0], 16.0f);
    EXPECT_FLOAT_EQ(m[1], 90.0f);
    EXPECT_FLOAT_EQ(m[2], 16.0f);
    EXPECT_FLOAT_EQ(m[3], 30.0f);
    // The menu's column keeps below the notch.
    h.main().show_screen(ScreenKey::MENU);
    h.step();
    for (auto& b : h.buttons()) EXPECT_GE(b.rect.y, 90.0f) << b.name;

    Os::override_device_for_test({.web = true});
    s = h.main().screen;  // show_screen made a new one
    m = s->safe_margins();
    EXPECT_EQ(m, (std::array<float, 4>{16, 16, 16, 16}));
    Os::clear_device_override();
    Os::set_safe_area({0, 0, 720, 1280});
}

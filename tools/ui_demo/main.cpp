// ui_demo: shows the UI toolkit with a theme close to the game's (parchment, wood
// and gold, the game's fonts when present, the built-in font otherwise), for
// looking at and for screenshots. Pointer input works: press, drag, scroll.
#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas/font.h"
#include "platform/gl/gl_canvas.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_slider.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"

namespace {

const Color GOLD = Color::hex(0xc9a14a), GOLD_LIGHT = Color::hex(0xecd49a), GOLD_DARK = Color::hex(0x8a6a2a);
const Color INK = Color::hex(0x2b1d12), PARCHMENT = Color::hex(0xe9dcc0), WOOD = Color::hex(0x2a1a10);
const Color WOOD_LIGHT = Color::hex(0x3c2617), TEXT_ON_DARK = Color::hex(0xefe2c4);

Color alpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, float border_w, float radius) {
    auto b = std::make_shared<StyleBoxFlat>();
    b->bg_color = bg;
    b->border_color = border;
    b->set_border_width_all(border_w);
    b->set_corner_radius_all(radius);
    return b;
}

std::shared_ptr<Texture> circle(int size, Color fill, Color ring) {
    std::vector<uint8_t> px(size_t(size) * size * 4);
    float c = float(size - 1) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(float(x) - c, float(y) - c);
            Color col = d < c - 3.5f ? fill : ring;
            float a = std::clamp(c - d + 0.5f, 0.0f, 1.0f);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(col.r * 255), p[1] = uint8_t(col.g * 255), p[2] = uint8_t(col.b * 255);
            p[3] = uint8_t(a * 255);
        }
    return Texture::from_pixels(size, size, std::move(px));
}

std::shared_ptr<Theme> make_theme() {
    auto t = std::make_shared<Theme>();
    std::string fonts = std::string(TORVANE_SOURCE_DIR) + "/assets/fonts/";
    auto heading = Font::load_or_default(fonts + "Cinzel.ttf");
    auto body = Font::load_or_default(fonts + "EBGaramond.ttf");
    t->default_font = body;
    t->default_font_size = 30;
    t->set_color("Label", "font_color", TEXT_ON_DARK);

    auto button = [&](Color bg, Color border, float shadow) {
        auto b = box(bg, border, 3, 12);
        b->content_margin = {26, 14, 26, 14};
        b->shadow_color = {0, 0, 0, 0.5f};
        b->shadow_size = shadow;
        b->shadow_offset = {0, 3};
        return b;
    };
    t->set_font("Button", "font", heading);
    t->set_font_size("Button", "font_size", 32);
    t->set_stylebox("Button", "normal", button(alpha(WOOD, 0.94f), Color::hex(0xb08b3d), 6));
    t->set_stylebox("Button", "hover", button(WOOD_LIGHT, GOLD_LIGHT, 6));
    t->set_stylebox("Button", "pressed", button(Color::hex(0x180d06), GOLD_LIGHT, 2));
    t->set_stylebox("Button", "disabled", button(alpha(WOOD, 0.5f), alpha(GOLD_DARK, 0.4f), 6));
    t->set_color("Button", "font_color", GOLD_LIGHT);
    t->set_color("Button", "font_hover_color", Color::hex(0xfff2cc));
    t->set_color("Button", "font_pressed_color", Color::hex(0xfff2cc));
    t->set_color("Button", "font_hover_pressed_color", Color::hex(0xfff2cc));
    t->set_color("Button", "font_disabled_color", Color::hex(0x7d6c4f));
    t->set_constant("Button", "h_separation", 12);

    t->set_type_variation("ChipButton", "Button");
    t->set_font_size("ChipButton", "font_size", 28);
    auto chip = button(alpha(Color::hex(0x1e130b), 0.85f), alpha(GOLD_DARK, 0.8f), 6);
    t->set_stylebox("ChipButton", "normal", chip);
    auto chosen = button(Color::hex(0x5a3a1c), GOLD_LIGHT, 2);
    chosen->set_border_width_all(4);
    t->set_stylebox("ChipButton", "pressed", chosen);
    t->set_stylebox("ChipButton", "hover_pressed", chosen);

    t->set_type_variation("InkLabel", "Label");
    t->set_color("InkLabel", "font_color", INK);
    t->set_type_variation("InkHeading", "Label");
    t->set_font("InkHeading", "font", heading);
    t->set_font_size("InkHeading", "font_size", 38);
    t->set_color("InkHeading", "font_color", INK);
    t->set_type_variation("TitleLabel", "Label");
    t->set_font("TitleLabel", "font", heading);
    t->set_font_size("TitleLabel", "font_size", 78);
    t->set_color("TitleLabel", "font_color", GOLD_LIGHT);
    t->set_color("TitleLabel", "font_shadow_color", {0, 0, 0, 0.75f});
    t->set_constant("TitleLabel", "shadow_offset_y", 4);
    t->set_constant("TitleLabel", "shadow_outline_size", 10);

    auto parchment = box(PARCHMENT, GOLD_DARK, 4, 14);
    parchment->set_content_margin_all(30);
    parchment->shadow_color = {0, 0, 0, 0.55f};
    parchment->shadow_size = 14;
    t->set_stylebox("PanelContainer", "panel", parchment);
    t->set_type_variation("DarkPanel", "PanelContainer");
    auto dark = box(alpha(Color::hex(0x1a100a), 0.86f), alpha(GOLD_DARK, 0.9f), 2, 14);
    dark->set_content_margin_all(14);
    dark->shadow_color = {0, 0, 0, 0.45f};
    dark->shadow_size = 8;
    t->set_stylebox("DarkPanel", "panel", dark);

    auto track = box(Color::hex(0x3a2a1a), {0, 0, 0, 0}, 0, 6);
    track->content_margin = {0, 8, 0, 8};
    t->set_stylebox("HSlider", "slider", track);
    auto fill = box(GOLD, {0, 0, 0, 0}, 0, 6);
    fill->content_margin = {0, 8, 0, 8};
    t->set_stylebox("HSlider", "grabber_area", fill);
    t->set_stylebox("HSlider", "grabber_area_highlight", fill);
    auto knob = circle(44, GOLD_LIGHT, GOLD_DARK);
    t->set_icon("HSlider", "grabber", knob);
    t->set_icon("HSlider", "grabber_highlight", knob);

    auto bar = box({0, 0, 0, 0.12f}, {0, 0, 0, 0}, 0, 6);
    bar->content_margin = {6, 0, 6, 0};
    t->set_stylebox("VScrollBar", "scroll", bar);
    auto grab = box(alpha(GOLD_DARK, 0.8f), {0, 0, 0, 0}, 0, 6);
    t->set_stylebox("VScrollBar", "grabber", grab);
    t->set_stylebox("VScrollBar", "grabber_highlight", grab);
    t->set_stylebox("VScrollBar", "grabber_pressed", grab);
    return t;
}

Label* label(Control* parent, const std::string& text, const std::string& variation, float size = 0) {
    auto* l = parent->add<Label>(text);
    l->theme_type_variation = variation;
    if (size > 0) l->add_font_size_override("font_size", size);
    return l;
}

void build(UiRoot& ui, std::vector<Connection>& conns) {
    auto* bg = ui.top().add<ColorRect>(Color::hex(0x140c07), "Background");
    bg->set_full_rect();
    bg->mouse_filter = MouseFilter::IGNORE;
    auto* center = ui.top().add<CenterContainer>("Center");
    center->set_full_rect();
    auto* column = center->add<VBoxContainer>("Column", 16);
    column->set_min_size({620, 0});
    auto* title = label(column, "Torvane", "TitleLabel");
    title->h_align = HAlign::CENTER;

    auto* panel = column->add<PanelContainer>("Parchment");
    auto* content = panel->add<VBoxContainer>("Content", 18);
    label(content, "Settings", "InkHeading")->h_align = HAlign::CENTER;
    auto* para = label(content,
                       "Every piece is turned from the same profiles as its icon. Sounds, music and "
                       "animations can be tuned here; the changes are kept at once.",
                       "InkLabel");
    para->autowrap = true;

    auto* row = content->add<HBoxContainer>("Row_Sound", 16);
    auto* row_label = label(row, "Sound effects", "InkLabel");
    row_label->h_flags = SizeFlags::EXPAND_FILL;
    row_label->v_align = VAlign::CENTER;
    auto* toggle = row->add<Button>("On", "Toggle_Sound_effects");
    toggle->theme_type_variation = "ChipButton";
    toggle->toggle_mode = true;
    toggle->set_pressed(true);
    toggle->set_min_size({150, 80});
    conns.push_back(toggle->toggled.connect([toggle](bool on) { toggle->set_text(on ? "On" : "Off"); }));

    auto* slider_row = content->add<VBoxContainer>("Row_Music", 4);
    label(slider_row, "Music volume", "InkLabel");
    auto* slider = slider_row->add<HSlider>("Slider_Music");
    slider->step = 0.05;
    slider->set_value_no_signal(0.65);
    slider->set_min_size({0, 64});

    auto* chips = content->add<HBoxContainer>("Chips", 10);
    auto group = std::make_shared<ButtonGroup>();
    for (const char* level : {"Easy", "Medium", "Hard"}) {
        auto* chip = chips->add<Button>(level, std::string("Chip_") + level);
        chip->theme_type_variation = "ChipButton";
        chip->set_group(group);
        chip->h_flags = SizeFlags::EXPAND_FILL;
        chip->text_overrun = true;
        chip->set_min_size({0, 88});
        chip->set_pressed(std::string(level) == "Medium");
    }

    auto* list_panel = column->add<PanelContainer>("MoveListPanel");
    list_panel->theme_type_variation = "DarkPanel";
    auto* scroll = list_panel->add<ScrollContainer>("MoveList");
    scroll->set_min_size({0, 240});
    auto* grid = scroll->add<GridContainer>("Moves", 3);
    grid->h_separation = 18;
    grid->v_separation = 2;
    const char* moves[] = {"e4",  "e5",  "Nf3", "Nc6",  "Bb5", "a6", "Ba4",  "Nf6",
                           "O-O", "Be7", "Re1", "b5",   "Bb3", "d6", "c3",   "O-O",
                           "h3",  "Nb8", "d4",  "Nbd7", "c4",  "c6", "cxb5", "axb5"};
    for (int i = 0; i < 24; i += 2) {
        auto* n = label(grid, std::to_string(i / 2 + 1) + ".", "", 28);
        n->add_color_override("font_color", alpha(TEXT_ON_DARK, 0.55f));
        for (int k = 0; k < 2; ++k) {
            auto* m = label(grid, moves[i + k], "", 30);
            m->h_flags = SizeFlags::EXPAND_FILL;
            if (i + k == 23) m->add_color_override("font_color", GOLD_LIGHT);
        }
    }
    scroll->scroll_to_bottom();

    auto* actions = column->add<HBoxContainer>("Actions", 14);
    auto* back = actions->add<Button>("Back", "Back");
    back->h_flags = SizeFlags::EXPAND_FILL;
    auto* begin = actions->add<Button>("Begin", "Begin");
    begin->h_flags = SizeFlags::EXPAND_FILL;
    begin->set_min_size({0, 92});
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    LoopOptions options;
    if (!parse_loop_args(args, options)) {
        std::fprintf(stderr, "ui_demo: bad loop arguments\n");
        return 2;
    }
    WindowConfig cfg;
    cfg.title = "Torvane UI demo";
    for (auto& a : args) {
        int w = 0, h = 0;
        if (std::sscanf(a.c_str(), "--size=%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
            cfg.width = w;
            cfg.height = h;
        } else {
            std::fprintf(stderr, "ui_demo: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    auto window = open_glfw_window(cfg);
    if (!window) return 1;
    GlCanvas gl;
    if (!gl.init()) return 1;
    UiRoot ui;
    ui.set_window_size(window->width(), window->height());
    ui.set_theme(make_theme());
    std::vector<Connection> conns;
    build(ui, conns);
    Canvas canvas;
    AppLoop loop(*window, options);
    loop.on_event = [&](const InputEvent& e) {
        if (e.type == EventType::CLOSE_REQUEST || e.type == EventType::KEY_ESCAPE) loop.quit();
        ui.feed(e);
    };
    loop.on_frame = [&](double delta) {
        ui.process(delta);
        glViewport(0, 0, window->width(), window->height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.draw(canvas);
        gl.draw(canvas);
    };
    return loop.run();
}

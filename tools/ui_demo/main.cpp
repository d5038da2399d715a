// ui_demo: shows the UI toolkit in the game's own theme (UiTheme: parchment, wood and
// gold, the game's fonts and images when present, drawn fall-backs otherwise), for
// looking at and for screenshots. Pointer input works: press, drag, scroll.
#include <GLES3/gl3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gl/gl_canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_slider.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"
#include "ui/ui_theme.h"

namespace {

// A size of 0 or less leaves the font size to the theme variation; a positive one overrides it for
// this label alone. The label is returned so that the caller can go on to set alignment, flags or
// colours on it.
Label* label(Control* parent, const std::string& text, const std::string& variation, float size = 0) {
    auto* l = parent->add<Label>(text);
    l->theme_type_variation = variation;
    if (size > 0) l->add_font_size_override("font_size", size);
    return l;
}

// Hangs the page under ui's top control, from the backdrop up to the action buttons. The toggle's
// connection is handed out through conns, because one held in a local variable would be gone when
// this function returns.
void build(UiRoot& ui, std::vector<Connection>& conns) {
    auto* bg = ui.top().add<ColorRect>(Color::hex(0x140c07), "Background");
    bg->set_full_rect();
    // The backdrop fills the window and is there just to be seen, so it takes no part in pointer
    // input.
    bg->mouse_filter = MouseFilter::IGNORE;
    auto* center = ui.top().add<CenterContainer>("Center");
    center->set_full_rect();
    auto* column = center->add<VBoxContainer>("Column", 16);
    // This sets a minimum width; the zero height leaves the column as tall as its children need.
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
    // The state is set before the handler below is connected, so the handler doesn't run for it.
    // That is why the button is created with the text "On", which already matches.
    toggle->set_pressed(true);
    toggle->set_min_size({150, 80});
    // The handler holds the bare toggle pointer, so the signal must not fire once the button is
    // gone.
    conns.push_back(toggle->toggled.connect([toggle](bool on) { toggle->set_text(on ? "On" : "Off"); }));

    auto* slider_row = content->add<VBoxContainer>("Row_Music", 4);
    label(slider_row, "Music volume", "InkLabel");
    auto* slider = slider_row->add<HSlider>("Slider_Music");
    slider->step = 0.05;
    // The start value is set without a signal, as nothing has been changed by the user. 0.65 is 13
    // steps of 0.05, a multiple of the step set just before.
    slider->set_value_no_signal(0.65);
    slider->set_min_size({0, 64});

    auto* chips = content->add<HBoxContainer>("Chips", 10);
    // The group is made once, outside the loop, and given to all three chips; a group made per
    // chip would leave each chip alone in its own.
    auto group = std::make_shared<ButtonGroup>();
    for (const char* level : {"Easy", "Medium", "Hard"}) {
        auto* chip = chips->add<Button>(level, std::string("Chip_") + level);
        chip->theme_type_variation = "ChipButton";
        chip->set_group(group);
        chip->h_flags = SizeFlags::EXPAND_FILL;
        chip->text_overrun = true;
        chip->set_min_size({0, 88});
        // This holds for one of the three levels, so the page opens with a single chip chosen. The
        // std::string makes == compare the text; two bare char pointers would be compared by
        // address.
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
    // One pass fills one grid row of three cells: the number, White's move and Black's. i counts
    // half-moves, so i = 22 gives "12." with moves[22] and moves[23]. The bound 24 has to match
    // the length of moves.
    for (int i = 0; i < 24; i += 2) {
        auto* n = label(grid, std::to_string(i / 2 + 1) + ".", "", 28);
        n->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.55f));
        for (int k = 0; k < 2; ++k) {
            auto* m = label(grid, moves[i + k], "", 30);
            m->h_flags = SizeFlags::EXPAND_FILL;
            // Index 23 is the last half-move of the list, so the newest move stands out in gold.
            if (i + k == 23) m->add_color_override("font_color", UiTheme::GOLD_LIGHT);
        }
    }
    // This comes after the rows are added, since how far down the bottom lies depends on them.
    scroll->scroll_to_bottom();

    auto* actions = column->add<HBoxContainer>("Actions", 14);
    auto* back = actions->add<Button>("Back", "Back");
    back->h_flags = SizeFlags::EXPAND_FILL;
    auto* begin = actions->add<Button>("Begin", "Begin");
    begin->h_flags = SizeFlags::EXPAND_FILL;
    begin->set_min_size({0, 92});
}

}  // namespace

// Exit codes: 2 for a bad argument, 1 when the window or the GL canvas can't be set up, otherwise
// what the loop returns.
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
        // sscanf must fill both numbers: "--size=1280x720" gives 2 and is taken, "--size=1280"
        // gives 1 and is refused. Both sides must lie in 1..8192. When the option is repeated, the
        // last one counts.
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
    // GL calls need a current context, so the canvas is initialised after the window is open.
    GlCanvas gl;
    if (!gl.init()) return 1;
    UiRoot ui;
    ui.set_window_size(window->width(), window->height());
    ui.set_theme(UiTheme::get_theme());
    // Declared after ui and so destroyed before it: the connections go while the controls they
    // belong to still exist.
    std::vector<Connection> conns;
    build(ui, conns);
    Canvas canvas;
    AppLoop loop(*window, options);
    loop.on_event = [&](const InputEvent& e) {
        // Quitting doesn't swallow the event; the UI is still fed it below.
        if (e.type == EventType::CLOSE_REQUEST || e.type == EventType::KEY_ESCAPE) loop.quit();
        ui.feed(e);
    };
    // State is advanced first, then ui.draw fills the canvas and gl.draw puts it on the screen.
    // The viewport is read from the window on each frame, so it follows a resize.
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

// A frame's UI work for a game screen with a long move list: about 300 controls
// (three labels per move pair, in a grid in a scroll view in a panel, with strips
// and a row of buttons), laid out and turned into a draw list at 1280 x 720.
// Counters report glyph rasterisations after the first frame (expected: 0).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/font.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"

namespace {

std::shared_ptr<Theme> theme() {
    auto t = std::make_shared<Theme>();
    auto panel = std::make_shared<StyleBoxFlat>();
    panel->bg_color = Color::hex(0x1a100a);
    panel->border_color = Color::hex(0x8a6a2a);
    panel->set_border_width_all(2);
    panel->set_corner_radius_all(14);
    panel->set_content_margin_all(14);
    panel->shadow_size = 8;
    t->set_stylebox("PanelContainer", "panel", panel);
    // Copied by value once the panel is filled in, so the button's box takes over its colours,
    // border, corners and shadow and differs only in the margins set next. Copied any earlier, it
    // would miss the settings made after it.
    auto button = std::make_shared<StyleBoxFlat>(*panel);
    button->content_margin = {26, 14, 26, 14};
    t->set_stylebox("Button", "normal", button);
    t->set_font_size("Button", "font_size", 32);
    t->default_font_size = 30;
    return t;
}

// The constructor builds the whole tree; the benchmarks then only lay it out, draw it or refill
// its move grid. `controls` is added up by hand beside the add calls, not asked of the tree, so a
// change to the tree needs the matching change there. With 100 move pairs it ends at 2 * 6 + 4 + 3
// * 100 + 3 = 319.
struct Screen {
    UiRoot ui;
    int controls = 0;
    explicit Screen(int move_pairs) {
        ui.set_window_size(1280, 720);
        ui.set_theme(theme());
        auto* col = ui.top().add<VBoxContainer>("Game", 12);
        col->set_full_rect(16);
        for (int s = 0; s < 2; ++s) {
            auto* strip = col->add<PanelContainer>("Strip");
            auto* row = strip->add<HBoxContainer>("", 12);
            auto* names = row->add<VBoxContainer>("", 0);
            names->h_flags = SizeFlags::EXPAND_FILL;
            auto* name = names->add<Label>("A player with a name");
            name->ellipsis = true;
            names->add<Label>("Thinking...");
            row->add<Label>("+3");
            // Six a pass: the strip, its row, the names column and three labels.
            controls += 6;
        }
        auto* panel = col->add<PanelContainer>("MoveListPanel");
        panel->v_flags = SizeFlags::EXPAND_FILL;
        auto* scroll = panel->add<ScrollContainer>("MoveList");
        auto* grid = scroll->add<GridContainer>("Moves", 3);
        grid->h_separation = 18;
        grid->v_separation = 2;
        controls += 4;
        // Three labels fill one row of the three-column grid: i = 0 gives "1.", "Nbd7", "exd5+".
        for (int i = 0; i < move_pairs; ++i) {
            auto* n = grid->add<Label>(std::to_string(i + 1) + ".");
            n->add_font_size_override("font_size", 28);
            grid->add<Label>("Nbd7")->h_flags = SizeFlags::EXPAND_FILL;
            grid->add<Label>("exd5+")->h_flags = SizeFlags::EXPAND_FILL;
            controls += 3;
        }
        scroll->scroll_to_bottom();
        auto* actions = col->add<HBoxContainer>("Actions", 14);
        for (const char* t : {"Undo", "Menu", "Resign"}) {
            actions->add<Button>(t)->h_flags = SizeFlags::EXPAND_FILL;
            ++controls;
        }
    }
};

void BM_UiLayout(benchmark::State& state) {
    Screen screen(100);
    // Keeps the first pass over a new tree out of the timing; the timed passes repeat the layout
    // on a tree that doesn't change.
    screen.ui.layout();
    for (auto _ : state) screen.ui.layout();
    state.counters["controls"] = screen.controls;
}
BENCHMARK(BM_UiLayout)->Unit(benchmark::kMicrosecond);

void BM_UiLayoutAndDrawList(benchmark::State& state) {
    Screen screen(100);
    Canvas canvas;
    screen.ui.draw(canvas);  // first frame: glyphs rasterised here
    // The atlas is asked for at the pixel size that size 30, the theme's default, gets on this
    // canvas. `before` is read after the first draw, so the counter leaves out that frame's glyphs
    // and shows only what the timed frames added.
    FontAtlas& atlas = Font::default_font()->atlas(canvas.text_pixel_size(30));
    uint64_t before = atlas.rasterised();
    for (auto _ : state) {
        screen.ui.draw(canvas);
        benchmark::DoNotOptimize(canvas.vertices().data());
    }
    state.counters["controls"] = screen.controls;
    state.counters["vertices"] = double(canvas.vertices().size());
    state.counters["batches"] = double(canvas.batches().size());
    state.counters["rasterised_after_first"] = double(atlas.rasterised() - before);
}
BENCHMARK(BM_UiLayoutAndDrawList)->Unit(benchmark::kMicrosecond);

// Rebuilding the list's contents (as the move list does after every move) and the next frame.
void BM_UiRebuildMoveList(benchmark::State& state) {
    Screen screen(100);
    Canvas canvas;
    screen.ui.draw(canvas);
    // Found by the name Screen gives the grid, so the two must stay the same. The loop clears only
    // the grid's children, never the grid, so one lookup serves every iteration.
    auto* grid = screen.ui.top().find("Moves");
    for (auto _ : state) {
        // Without this the list would grow by 300 labels an iteration and each frame would cost
        // more than the last.
        grid->clear_children();
        for (int i = 0; i < 100; ++i) {
            grid->add<Label>(std::to_string(i + 1) + ".");
            grid->add<Label>("Nbd7")->h_flags = SizeFlags::EXPAND_FILL;
            grid->add<Label>("exd5+")->h_flags = SizeFlags::EXPAND_FILL;
        }
        screen.ui.draw(canvas);
    }
}
BENCHMARK(BM_UiRebuildMoveList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

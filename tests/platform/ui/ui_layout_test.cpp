// Layout: boxes with separation, expand and fill; grids; centring, margins and
// panels; anchors; minimum sizes; wrapped text asking for height by width; the
// root's UI units.
#include <gtest/gtest.h>

#include "platform/canvas/font.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"

namespace {

// Adds a bare control with a given minimum size and flags; the parent owns it. With the default
// FILL it stretches across a box but claims no spare room along it.
Control* sized(Control* parent, float w, float h, uint8_t hf = SizeFlags::FILL,
               uint8_t vf = SizeFlags::FILL) {
    auto* c = parent->add<Control>();
    c->set_min_size({w, h});
    c->h_flags = hf;
    c->v_flags = vf;
    return c;
}

// Checks the four sides one at a time, so that a failure tells which one is off.
void expect_rect(const Control* c, Rect2 r) {
    EXPECT_FLOAT_EQ(c->rect().x, r.x) << c->name();
    EXPECT_FLOAT_EQ(c->rect().y, r.y) << c->name();
    EXPECT_FLOAT_EQ(c->rect().w, r.w) << c->name();
    EXPECT_FLOAT_EQ(c->rect().h, r.h) << c->name();
}

TEST(UiLayout, RootScalesTheBaseAreaIntoTheWindow) {
    struct Case {
        int w, h;
        float scale, vis_w, vis_h;
    } cases[] = {
        {720, 1280, 1.0f, 720, 1280},
        {1280, 720, 0.5625f, 1280 / 0.5625f, 1280},
        {540, 960, 0.75f, 720, 1280},
        {1440, 3000, 2.0f, 720, 1500},
    };
    // The scale is the smaller of w / 720 and h / 1280, and the other axis shows more than the
    // base. For 1280 x 720 that is 0.5625, which leaves about 2276 units across; for 1440 x 3000
    // it is 2, which leaves 1500 down.
    for (auto& c : cases) {
        UiRoot ui;
        ui.set_window_size(c.w, c.h);
        EXPECT_FLOAT_EQ(ui.scale(), c.scale);
        EXPECT_NEAR(ui.visible_size().x, c.vis_w, 1e-3);
        EXPECT_NEAR(ui.visible_size().y, c.vis_h, 1e-3);
        EXPECT_GE(ui.visible_size().x + 1e-3, 720.0f);
        EXPECT_GE(ui.visible_size().y + 1e-3, 1280.0f);
    }
    // Small screens: the unit never shows smaller than on a 1280 x 720 window while
    // 720 units fit across the short side; window pixels per CSS pixel count.
    struct Small {
        const char* what;
        int w, h;
        float ratio, vis_w, vis_h;
    } small[] = {
        {"a phone held sideways", 2532, 1170, 3.0f, 720.0f * 2532 / 1170, 720},
        {"the same at one pixel each", 844, 390, 1.0f, 720.0f * 844 / 390, 720},
        {"upright: the base already", 1170, 2532, 3.0f, 720, 720.0f * 2532 / 1170},
        {"a low desktop window: 720 across", 1000, 400, 1.0f, 1800, 720},
        {"the desktop window on a high-DPI screen", 2560, 1440, 2.0f, 1280 / 0.5625f, 1280},
        {"a bad ratio counts as 1", 844, 390, -2.0f, 720.0f * 844 / 390, 720},
    };
    // On the sideways phone 0.5625 * 3 is 1.6875 pixels a unit, but 1170 / 720 is 1.625, so 720
    // units across the short side set the limit. On the high-DPI desktop 0.5625 * 2 is 1.125, well
    // within its limit of 2.
    for (const Small& c : small) {
        SCOPED_TRACE(c.what);
        UiRoot ui;
        ui.set_pixel_ratio(c.ratio);
        ui.set_window_size(c.w, c.h);
        EXPECT_NEAR(ui.visible_size().x, c.vis_w, 0.5);
        EXPECT_NEAR(ui.visible_size().y, c.vis_h, 0.5);
        EXPECT_GE(std::min(ui.visible_size().x, ui.visible_size().y) + 1e-3, 720.0f);
    }
    // Narrower still (a phone 360 CSS pixels across): a unit stays 0.525 CSS pixels and
    // the short side holds fewer units, but never fewer than 680 (a window too small
    // for the game shrinks it again rather than cut it).
    struct Narrow {
        const char* what;
        int w, h;
        float ratio, scale;
    } narrow[] = {
        {"upright", 1080, 2340, 3.0f, 1.575f},
        {"sideways", 1920, 1080, 3.0f, 1.575f},
        {"a window of 360 x 640 at one pixel each", 360, 640, 1.0f, 0.525f},
        {"400 across: 720 units again", 2100, 1200, 3.0f, 1200 / 720.0f},
        {"too narrow: 680 across", 1020, 1920, 3.0f, 1.5f},
        {"a tiny window: 680 across", 200, 200, 1.0f, 200 / 680.0f},
    };
    // At ratio 3 the floor is 0.525 * 3 = 1.575: 1080 pixels hold about 686 units. With 1020
    // pixels that would be about 648, below 680, so the scale drops to 1020 / 680 = 1.5. At 1200
    // pixels the scale for 720 units, 1.667, is above the floor and stands.
    for (const Narrow& c : narrow) {
        SCOPED_TRACE(c.what);
        UiRoot ui;
        ui.set_pixel_ratio(c.ratio);
        ui.set_window_size(c.w, c.h);
        EXPECT_FLOAT_EQ(ui.scale(), c.scale);
        EXPECT_NEAR(ui.visible_size().x, c.w / c.scale, 0.01);
        EXPECT_GE(std::min(ui.visible_size().x, ui.visible_size().y) + 1e-3, 680.0f);
    }
    UiRoot ui;
    ui.set_window_size(1280, 720);
    // Converts a point to UI units and back, so that the two directions are checked against each
    // other.
    Vec2 p = ui.to_ui({640, 360});
    EXPECT_NEAR(p.x, 640 / 0.5625f, 1e-3);
    EXPECT_NEAR(ui.to_window(p).y, 360, 1e-3);
    // The root's first layer fills the visible area.
    auto* full = ui.top().add<Control>("full");
    full->set_full_rect();
    ui.layout();
    expect_rect(full, {0, 0, ui.visible_size().x, ui.visible_size().y});
}

TEST(UiLayout, VBoxStacksWithSeparationAndFillsAcross) {
    VBoxContainer box("box", 10);
    auto* a = sized(&box, 50, 20);
    auto* b = sized(&box, 80, 30, SizeFlags::SHRINK_CENTER);
    auto* hidden = sized(&box, 500, 500);
    // A hidden child takes neither room nor a gap. The minimum below has three heights and two
    // separations, and its width is the widest visible child's 80.
    hidden->hide();
    auto* c = sized(&box, 40, 10, SizeFlags::SHRINK_END);
    EXPECT_EQ(box.combined_min_size(), Vec2(80, 20 + 10 + 30 + 10 + 10));
    // Containers can be laid out without a root by giving the rectangle directly.
    Control::layout_tree(box, {0, 0, 200, 300});
    expect_rect(a, {0, 0, 200, 20});
    // Centred across: (200 - 80) / 2 is 60. Down the box it follows a and one gap, 20 + 10; c then
    // starts at 30 + 30 + 10 and ends at the right edge, 200.
    expect_rect(b, {60, 30, 80, 30});
    expect_rect(c, {160, 70, 40, 10});
}

TEST(UiLayout, ExpandingChildrenShareSpareRoomByRatioButKeepTheirMinimum) {
    HBoxContainer row("row", 0);
    auto* fixed = sized(&row, 100, 10);
    auto* e1 = sized(&row, 10, 10, SizeFlags::EXPAND_FILL);
    auto* e2 = sized(&row, 10, 10, SizeFlags::EXPAND_FILL);
    e2->stretch_ratio = 3;
    // 500 less the fixed 100 leaves 400, split 1 to 3 into 100 and 300. The shares include the
    // children's minimums of 10 and are not added on top of them.
    Control::layout_tree(row, {0, 0, 500, 40});
    expect_rect(fixed, {0, 0, 100, 40});
    expect_rect(e1, {100, 0, 100, 40});
    expect_rect(e2, {200, 0, 300, 40});

    // Equal shares regardless of content, unless a minimum is larger than its share.
    HBoxContainer chips("chips", 10);
    auto* big = sized(&chips, 300, 10, SizeFlags::EXPAND_FILL);
    auto* s1 = sized(&chips, 20, 10, SizeFlags::EXPAND_FILL);
    auto* s2 = sized(&chips, 20, 10, SizeFlags::EXPAND_FILL);
    // Two gaps leave 600, or 200 each. That is less than the 300 the first needs, so it keeps its
    // minimum and the other two share the remaining 300.
    Control::layout_tree(chips, {0, 0, 620, 40});
    EXPECT_FLOAT_EQ(big->size().x, 300);
    EXPECT_FLOAT_EQ(s1->size().x, 150);
    EXPECT_FLOAT_EQ(s2->size().x, 150);
    EXPECT_FLOAT_EQ(s2->rect().right(), 620);
    // Now 900 is left and an equal share is 300, which just meets the largest minimum, so the
    // three come out equal.
    Control::layout_tree(chips, {0, 0, 920, 40});
    EXPECT_FLOAT_EQ(big->size().x, 300);
    EXPECT_FLOAT_EQ(s1->size().x, 300);

    // Too little room: everyone keeps the minimum and the row overflows.
    Control::layout_tree(chips, {0, 0, 100, 40});
    // The minimums and gaps need 360 in a row of 100; nothing is squeezed.
    EXPECT_FLOAT_EQ(big->size().x, 300);
    EXPECT_FLOAT_EQ(s1->size().x, 20);
}

TEST(UiLayout, BoxAlignmentPlacesTheGroupWhenNothingExpands) {
    struct Case {
        BoxContainer::Alignment align;
        float first_y;
    } cases[] = {{BoxContainer::Alignment::BEGIN, 0},
                 {BoxContainer::Alignment::CENTER, 35},
                 {BoxContainer::Alignment::END, 70}};
    // Two children of 10 and a gap of 10 make a group of 30 in 100. The spare 70 goes after it,
    // half to each side, or before it.
    for (auto& c : cases) {
        VBoxContainer box("", 10);
        box.alignment = c.align;
        auto* a = sized(&box, 10, 10);
        sized(&box, 10, 10);
        Control::layout_tree(box, {0, 0, 50, 100});
        EXPECT_FLOAT_EQ(a->position().y, c.first_y);
    }
}

TEST(UiLayout, GridSizesColumnsAndRowsByTheirLargestCells) {
    GridContainer grid("grid", 3);
    grid.h_separation = 18;
    grid.v_separation = 2;
    std::vector<Control*> cells;
    float widths[] = {40, 100, 90, 60, 80, 120, 30};
    // Seven cells fill three columns row by row and leave the last row with one. Heights alternate
    // between 20 and 30, so both full rows become 30 and the last one 20.
    for (int i = 0; i < 7; ++i) cells.push_back(sized(&grid, widths[i], 20 + float(i % 2) * 10));
    // Columns 60 / 100 / 120, rows 30, 30, 20.
    EXPECT_EQ(grid.combined_min_size(), Vec2(60 + 100 + 120 + 36, 30 + 30 + 20 + 4));
    // The grid is given more than it needs, but no cell expands, so columns and rows keep their
    // sizes.
    Control::layout_tree(grid, {0, 0, 400, 200});
    expect_rect(cells[0], {0, 0, 60, 30});
    // x is 60 + 18 and y is 30 + 2. The cell's own minimum is 80 x 20, and FILL stretches it to
    // its column and row.
    expect_rect(cells[4], {78, 32, 100, 30});
    expect_rect(cells[6], {0, 64, 60, 20});

    // Expanding columns take the spare width equally.
    GridContainer moves("moves", 3);
    moves.h_separation = 0;
    moves.v_separation = 0;
    auto* num = sized(&moves, 40, 10);
    auto* white = sized(&moves, 10, 10, SizeFlags::EXPAND_FILL);
    auto* black = sized(&moves, 10, 10, SizeFlags::EXPAND_FILL);
    // 440 less the 40 of the first column leaves 400, or 200 for each expanding column.
    Control::layout_tree(moves, {0, 0, 440, 50});
    EXPECT_FLOAT_EQ(num->size().x, 40);
    EXPECT_FLOAT_EQ(white->size().x, 200);
    EXPECT_FLOAT_EQ(black->rect().x, 240);
    EXPECT_FLOAT_EQ(black->size().y, 10);  // the row does not expand
}

TEST(UiLayout, CenterMarginAndPanelUseMinimumsAndInsets) {
    CenterContainer center;
    auto* c = sized(&center, 100, 40);
    Control::layout_tree(center, {0, 0, 300, 200});
    // The child gets its minimum size and not the whole area, although its flags say FILL: (300 -
    // 100) / 2 is 100 and (200 - 40) / 2 is 80.
    expect_rect(c, {100, 80, 100, 40});

    MarginContainer margin("m", 0);
    // The order is left, top, right, bottom. The sides add 40 to the width and the top and bottom
    // add 60 to the height.
    margin.margins = {10, 20, 30, 40};
    auto* m = sized(&margin, 50, 50);
    EXPECT_EQ(margin.combined_min_size(), Vec2(90, 110));
    Control::layout_tree(margin, {0, 0, 200, 200});
    expect_rect(m, {10, 20, 160, 140});

    PanelContainer panel;
    auto theme = std::make_shared<Theme>();
    auto box = std::make_shared<StyleBoxFlat>();
    box->set_content_margin_all(30);
    // The panel finds its style box in the theme by type and name, and the box's content margin of
    // 30 acts as the inset on each side.
    theme->set_stylebox("PanelContainer", "panel", box);
    panel.theme = theme;
    auto* p = sized(&panel, 100, 10);
    p->set_min_size({100, 10});
    EXPECT_EQ(panel.combined_min_size(), Vec2(160, 70));
    // Widens the panel and not its child: the child then fills what the insets leave, 600 - 60.
    panel.set_min_size({600, 0});
    Control::layout_tree(panel, {0, 0, 600, 70});
    expect_rect(p, {30, 30, 540, 10});
}

TEST(UiLayout, AnchorsPlaceChildrenOfPlainControlsAndMinimumsWin) {
    Control top;
    auto* full = top.add<Control>();
    // Full rectangle drawn in by 16 on each side: 720 - 32 is 688 and 1280 - 32 is 1248.
    full->set_full_rect(16);
    auto* bottom_bar = top.add<Control>();
    // Anchors are fractions of the parent, offsets are units added to them. Both vertical anchors
    // sit at the bottom edge, so a top offset of -100 gives a bar 100 high.
    bottom_bar->set_anchors(0, 1, 1, 1);
    bottom_bar->set_offsets(0, -100, 0, 0);
    auto* tiny = top.add<Control>();
    // Four anchors on one point leave an empty rectangle. The minimum size then applies, growing
    // right and down from the centre.
    tiny->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    tiny->set_min_size({40, 20});
    auto* free = top.add<Control>();
    free->set_position({5, 6});
    free->set_size({7, 8});
    Control::layout_tree(top, {0, 0, 720, 1280});
    expect_rect(full, {16, 16, 688, 1248});
    expect_rect(bottom_bar, {0, 1180, 720, 100});
    expect_rect(tiny, {360, 640, 40, 20});
    expect_rect(free, {5, 6, 7, 8});
}

TEST(UiLayout, WrappedLabelAsksForMoreHeightWhenNarrower) {
    VBoxContainer column("col", 0);
    auto* label = column.add<Label>(
        "A wrapped paragraph of several words that needs more lines when the column narrows.");
    label->autowrap = true;
    auto* below = sized(&column, 10, 10);
    float lh = label->line_height();
    EXPECT_FLOAT_EQ(label->combined_min_size().x, 0);  // wrapping text asks for no width
    Control::layout_tree(column, {0, 0, 600, 1000});
    size_t wide_lines = label->lines().size();
    // The height depends on the width the column hands out, so one layout pass has to settle the
    // width first and ask for the height after it.
    EXPECT_FLOAT_EQ(label->size().y, lh * float(wide_lines));
    EXPECT_FLOAT_EQ(below->position().y, label->size().y);
    // The same tree is laid out again, so the line breaks kept from the wide pass must be
    // replaced.
    Control::layout_tree(column, {0, 0, 200, 1000});
    size_t narrow_lines = label->lines().size();
    EXPECT_GT(narrow_lines, wide_lines);
    EXPECT_FLOAT_EQ(label->size().y, lh * float(narrow_lines));
    auto font = label->theme_font();
    for (auto& line : label->lines()) EXPECT_LE(font->measure(line, label->theme_font_size()), 200.0f);
    // The min height of the whole column follows too.
    EXPECT_FLOAT_EQ(column.min_height_for_width(200), lh * float(narrow_lines) + 10);
}

TEST(UiLayout, LabelOneLineCutOffAndAlignment) {
    HBoxContainer row("row", 0);
    auto* name = row.add<Label>("An exceedingly long player name that will not fit");
    // Lets the label become narrower than its text, so that the score beside it keeps its full
    // width.
    name->ellipsis = true;
    name->h_flags = SizeFlags::EXPAND_FILL;
    auto* right = row.add<Label>("+3");
    right->h_align = HAlign::RIGHT;
    Control::layout_tree(row, {0, 0, 300, 50});
    auto lines = name->lines();
    ASSERT_EQ(lines.size(), 1u);
    // These three bytes are the UTF-8 form of the single ellipsis character, so substr takes three
    // bytes from the end.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(name->theme_font()->measure(lines[0], name->theme_font_size()), name->size().x);
    EXPECT_FLOAT_EQ(name->size().x + right->size().x, 300);
    // The cut affects what is drawn; the label still reports its full text.
    EXPECT_EQ(name->text_content(), "An exceedingly long player name that will not fit");
}

TEST(UiLayout, MinimumSizeFollowsContentChangesBetweenPasses) {
    VBoxContainer box;
    auto* label = box.add<Label>("short");
    Control::layout_tree(box, {0, 0, 1000, 100});
    float w1 = box.combined_min_size().x;
    label->set_text("a much longer text than before");
    // No layout runs between the change and this read, so the minimum must not come from a value
    // left over from the last pass.
    EXPECT_GT(box.combined_min_size().x, w1);
    label->add_font_size_override("font_size", 60);
    // A label on one line is as high as a line of its font, here at the overriding size of 60.
    EXPECT_NEAR(label->combined_min_size().y, Font::default_font()->line_height(60), 1e-3);
}

}  // namespace

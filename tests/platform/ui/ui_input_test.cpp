// Input: hit testing with stop / pass / ignore, presses handed past the UI, hover,
// buttons (push, toggle, groups, disabled) and their events, sliders with steps and
// drags, scroll views (clipping, wheel, drags, drags begun on a button), freeing a
// control from its own handler, and introspection of the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/rng.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_slider.h"
#include "support/ui_shell.h"

namespace {

// A control that records the kind of each event it is given and answers with a fixed reply, so
// that tests can see which way an event went through the tree.
struct Probe : Control {
    explicit Probe(std::string n, MouseFilter f, bool handles = false)
        : Control(std::move(n)), handles(handles) {
        // Set in the body because it is a member of the base class, which an initializer list
        // cannot name.
        mouse_filter = f;
    }
    // Returning true ends the event's way up, whatever the filter: with PASS on both controls, a
    // child that handles the press keeps it from the parent.
    bool on_pointer(const PointerEvent& e) override {
        seen.push_back(e.kind);
        return handles;
    }
    std::vector<PointerEvent::Kind> seen;
    bool handles;
};

TEST(UiInput, HitTestingFollowsMouseFilters) {
    // taken is what press should return; the two counts are the events that reach each probe.
    struct Case {
        MouseFilter parent, child;
        bool child_handles;
        bool taken;
        size_t parent_seen, child_seen;
    } cases[] = {
        {MouseFilter::STOP, MouseFilter::STOP, false, true, 0, 1},     // the child stops it
        {MouseFilter::STOP, MouseFilter::PASS, false, true, 1, 1},     // passes up, the parent stops it
        {MouseFilter::PASS, MouseFilter::PASS, false, false, 1, 1},    // nobody stops: past the UI
        {MouseFilter::PASS, MouseFilter::PASS, true, true, 0, 1},      // handled by the child
        {MouseFilter::PASS, MouseFilter::IGNORE, false, false, 1, 0},  // child invisible to the pointer
        {MouseFilter::IGNORE, MouseFilter::IGNORE, false, false, 0, 0},
    };
    for (auto& c : cases) {
        Ui ui;
        // The tree takes ownership and hands back a base pointer, hence the cast.
        auto* parent =
            static_cast<Probe*>(ui.place(std::make_unique<Probe>("p", c.parent), {0, 0, 400, 400}));
        auto* child = parent->add<Probe>("c", c.child, c.child_handles);
        // The child covers 100 to 200 on both axes, so the press at (150, 150) lies inside both
        // probes and the filters alone decide.
        child->set_position({100, 100});
        child->set_size({100, 100});
        EXPECT_EQ(ui.press(150, 150), c.taken);
        EXPECT_EQ(parent->seen.size(), c.parent_seen);
        EXPECT_EQ(child->seen.size(), c.child_seen);
        // A press lands in passed exactly when no control took it.
        EXPECT_EQ(ui.passed.size(), c.taken ? 0u : 1u);
    }
}

TEST(UiInput, TopMostSiblingWinsAndHiddenOrOutsideControlsDoNot) {
    Ui ui;
    auto* below =
        static_cast<Probe*>(ui.place(std::make_unique<Probe>("below", MouseFilter::STOP), {0, 0, 300, 300}));
    auto* above = static_cast<Probe*>(
        ui.place(std::make_unique<Probe>("above", MouseFilter::STOP), {100, 100, 300, 300}));
    // (150, 150) lies in both rectangles and the one placed later wins. (50, 50) is in the lower
    // one alone, and (350, 50) is in neither.
    EXPECT_EQ(ui.root.hit_test({150, 150}), above);
    EXPECT_EQ(ui.root.hit_test({50, 50}), below);
    EXPECT_EQ(ui.root.hit_test({350, 50}), nullptr);
    above->hide();
    EXPECT_EQ(ui.root.hit_test({150, 150}), below);
    // Children of a clipping control can't be hit outside it.
    auto* clip = ui.place(std::make_unique<Probe>("clip", MouseFilter::IGNORE), {500, 0, 100, 100});
    // The inner control is 400 high in a clip area of 100, so (550, 250) is within its own
    // rectangle but cut off by the parent. The parent ignores the pointer itself, which does not
    // keep its children from being hit.
    clip->clip_contents = true;
    auto* inner = clip->add<Probe>("inner", MouseFilter::STOP);
    inner->set_size({100, 400});
    EXPECT_EQ(ui.root.hit_test({550, 50}), inner);
    EXPECT_EQ(ui.root.hit_test({550, 250}), nullptr);
}

TEST(UiInput, APressNoControlTakesGoesPastTheUiWithItsMotionAndRelease) {
    Ui ui;
    auto* btn = static_cast<Button*>(ui.place(std::make_unique<Button>("B"), {0, 0, 100, 100}));
    int presses = 0;
    auto c = btn->pressed.connect([&] { ++presses; });
    EXPECT_FALSE(ui.press(500, 500));
    // The press decides who gets the whole gesture. Since it went past the UI, the motion and the
    // release follow it, and the button does not activate although the release lands on it.
    EXPECT_FALSE(ui.move(50, 50));  // dragged over the button: still the board's drag
    EXPECT_FALSE(ui.release(50, 50));
    ASSERT_EQ(ui.passed.size(), 3u);
    EXPECT_EQ(ui.passed[0].kind, PointerEvent::PRESS);
    EXPECT_EQ(ui.passed[2].kind, PointerEvent::RELEASE);
    EXPECT_EQ(presses, 0);
    // Window pixels are converted to UI units on the way in.
    ui.root.set_window_size(360, 640);
    // The unclaimed gesture ended with the release above, so this press goes through hit testing
    // afresh.
    EXPECT_TRUE(ui.root.feed(InputEvent::press(25, 25)));  // (50, 50) in UI units
    EXPECT_TRUE(ui.root.feed(InputEvent::release(25, 25)));
    EXPECT_EQ(presses, 1);
}

TEST(UiInput, ButtonActivatesOnReleaseInsideAndShowsItsStates) {
    Ui ui;
    auto* b = static_cast<Button*>(ui.place(std::make_unique<Button>("Begin", "Begin"), {100, 100, 200, 92}));
    int presses = 0;
    auto c = b->pressed.connect([&] { ++presses; });
    EXPECT_EQ(b->draw_state(), Button::State::NORMAL);
    ui.move(150, 150, false);
    EXPECT_EQ(b->draw_state(), Button::State::HOVER);
    ui.press(150, 150);
    // The button covers (100, 100) to (300, 192). The press adds the pressed look to the hover
    // that was already there.
    EXPECT_EQ(b->draw_state(), Button::State::HOVER_PRESSED);
    ui.move(500, 500);  // dragged off: no longer pressed-looking, no activation
    EXPECT_EQ(b->draw_state(), Button::State::NORMAL);
    // The button took the press, so it also gets this release outside its rectangle; it ends the
    // gesture without an activation.
    ui.release(500, 500);
    EXPECT_EQ(presses, 0);
    ui.tap(150, 150);
    EXPECT_EQ(presses, 1);
    b->set_disabled(true);
    EXPECT_EQ(b->draw_state(), Button::State::DISABLED);
    EXPECT_TRUE(ui.tap(150, 150));  // a disabled button still stops the press
    EXPECT_EQ(presses, 1);
    // Nothing leaked past the UI, not even the release at (500, 500) or the tap on the disabled
    // button.
    EXPECT_TRUE(ui.passed.empty());
}

TEST(UiInput, ToggleButtonsAndGroups) {
    Ui ui;
    auto group = std::make_shared<ButtonGroup>();
    std::vector<Button*> chips;
    std::vector<std::pair<int, bool>> toggles;
    std::vector<Connection> conns;
    for (int i = 0; i < 3; ++i) {
        auto* b = static_cast<Button*>(ui.place(std::make_unique<Button>("c"), {float(i) * 100, 0, 90, 80}));
        b->set_group(group);
        // i is captured by value because it changes with the loop, toggles by reference because
        // the handlers fill it.
        conns.push_back(b->toggled.connect([&toggles, i](bool on) { toggles.push_back({i, on}); }));
        chips.push_back(b);
    }
    chips[1]->set_pressed(true);
    EXPECT_TRUE(toggles.empty());  // setting the state announces nothing
    ui.tap(10, 10);
    EXPECT_TRUE(chips[0]->is_pressed());
    EXPECT_FALSE(chips[1]->is_pressed());
    EXPECT_EQ(group->pressed_button(), chips[0]);
    ui.tap(10, 10);  // pressing the chosen one keeps it chosen
    EXPECT_TRUE(chips[0]->is_pressed());
    // A single entry for two taps: chip 1 being released by its group is not announced, nor is the
    // second tap on the chip already chosen.
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{0, true}}));

    auto* toggle = static_cast<Button*>(ui.place(std::make_unique<Button>("Off"), {0, 200, 150, 80}));
    // Without a group a toggle can be switched off again by a second tap.
    toggle->toggle_mode = true;
    std::vector<bool> states;
    int presses = 0;
    auto c1 = toggle->toggled.connect([&](bool on) {
        states.push_back(on);
        // Changes the button's text while its own event is still being delivered.
        toggle->set_text(on ? "On" : "Off");
    });
    auto c2 = toggle->pressed.connect([&] { ++presses; });
    ui.tap(10, 210);
    ui.tap(10, 210);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    // pressed fires for each activation, whichever way the toggle went.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(toggle->text(), "Off");
    // The pointer still rests on the button after the tap, so it shows hover and not normal.
    EXPECT_EQ(toggle->draw_state(), Button::State::HOVER);
}

TEST(UiInput, AButtonMayFreeItselfFromItsHandler) {
    Ui ui;
    auto* overlay = ui.place(std::make_unique<Control>("Dialog"), {0, 0, 720, 1280});
    auto* b = overlay->add<Button>("OK", "Dialog_OK");
    b->set_size({100, 100});
    bool ran = false;
    auto c = b->pressed.connect([&] {
        // Queues the button's parent, and so the button, while the button is still sending this
        // event.
        overlay->queue_free();
        ran = true;
    });
    ui.tap(50, 50);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ui.root.top().find("Dialog"), nullptr);
    // The overlay is gone by the time tap returns, and the root must not keep pointing at a button
    // that no longer exists.
    EXPECT_EQ(ui.root.hovered(), nullptr);
    EXPECT_FALSE(ui.tap(50, 50));  // nothing left there
}

TEST(UiInput, AHandlerMayDestroyTheButtonsScreenOutright) {
    // Navigation replaces the screen from inside a button's handler.
    Ui ui;
    auto* screen = ui.place(std::make_unique<Control>("Menu"), {0, 0, 720, 1280});
    auto* b = screen->add<Button>("Settings", "Settings");
    b->toggle_mode = true;  // both of its events run
    b->set_size({200, 100});
    int later = 0;
    // The returned owner is dropped at once, so the screen and the button die inside this call,
    // with the toggled event still under way. The Connection objects outlive the signals they came
    // from and must cope with that.
    auto c1 = b->toggled.connect([&](bool) { ui.root.top().remove_child(screen); });
    auto c2 = b->pressed.connect([&] { ++later; });
    ui.tap(50, 50);
    EXPECT_EQ(ui.root.top().find("Menu"), nullptr);
    // toggled is sent before pressed. The sender has to notice after the first event that the
    // button is gone instead of going on to the second.
    EXPECT_EQ(later, 0);  // the button was gone before its second event
    EXPECT_FALSE(ui.tap(50, 50));
}

TEST(UiInput, SliderSnapsToStepsAndReportsDrags) {
    Ui ui;
    auto* s = static_cast<HSlider*>(ui.place(std::make_unique<HSlider>("vol"), {0, 0, 424, 64}));
    s->step = 0.05;
    struct Case {
        double in, out;
    } cases[] = {{0.0, 0.0}, {0.049, 0.05}, {0.124, 0.1}, {0.126, 0.15}, {0.999, 1.0}, {-3, 0.0}, {7, 1.0}};
    // Values go to the nearest step and are clamped to 0 to 1: 0.124 / 0.05 is 2.48, so 2 steps or
    // 0.1, while 0.126 / 0.05 is 2.52, so 3 steps or 0.15.
    for (auto& c : cases) {
        s->set_value_no_signal(c.in);
        EXPECT_DOUBLE_EQ(s->value(), c.out) << c.in;
    }
    // Starts at 0.5, away from both ends, so the press at a quarter is itself a change and gives
    // the first entry, 0.25.
    s->set_value_no_signal(0.5);
    std::vector<double> changes;
    std::vector<bool> ends;
    auto c1 = s->value_changed.connect([&](double v) { changes.push_back(v); });
    auto c2 = s->drag_ended.connect([&](bool changed) { ends.push_back(changed); });
    // The grabber (24 wide without a theme) travels 400 units: x = 12 + 400 t.
    ui.press(12 + 400 * 0.25f, 30);
    // 0.26 / 0.05 is 5.2, which rounds to step 5, the 0.25 already set.
    ui.move(12 + 400 * 0.26f, 30);  // same step: no announcement
    ui.move(12 + 400 * 0.9f, 30);
    ui.move(5000, 30);  // beyond the end: clamped
    ui.release(5000, 30);
    EXPECT_EQ(changes, (std::vector<double>{0.25, 0.9, 1.0}));
    // One report for the whole drag, sent on release, however many values it went through.
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    // x = 412 is t = 1, the value already held, so the drag ends with false.
    ui.tap(12 + 400, 30);  // a press that changes nothing
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    s->editable = false;
    // This spot stands for 0; an editable slider would have gone there.
    ui.tap(12, 30);
    EXPECT_DOUBLE_EQ(s->value(), 1.0);
}

// A view 500 high from y = 100 to 600 over twenty rows of 100 without gaps, so 2000 of content.
// The rows' handlers share one press counter.
struct ScrollFixture : ::testing::Test {
    Ui ui;
    ScrollContainer* scroll = nullptr;
    VBoxContainer* list = nullptr;
    std::vector<Button*> rows;
    int presses = 0;
    std::vector<Connection> conns;
    void SetUp() override {
        scroll = static_cast<ScrollContainer*>(
            ui.place(std::make_unique<ScrollContainer>("list"), {0, 100, 400, 500}));
        list = scroll->add<VBoxContainer>("rows", 0);
        for (int i = 0; i < 20; ++i) {
            auto* b = list->add<Button>("row");
            b->set_min_size({0, 100});
            conns.push_back(b->pressed.connect([this] { ++presses; }));
            rows.push_back(b);
        }
        // Sizes and hit tests depend on a layout pass, so the fixture runs one before the test
        // body starts.
        ui.root.layout();
    }
};

TEST_F(ScrollFixture, ContentIsClippedAndScrolledByTheWheel) {
    EXPECT_FLOAT_EQ(scroll->max_scroll(), 2000 - 500);
    EXPECT_FLOAT_EQ(rows[0]->size().x, 400 - scroll->bar_width);  // the bar takes room
    // Row 5 spans y = 600 to 700, just past the lower edge of the view at 600.
    EXPECT_EQ(ui.root.hit_test({50, 650}), nullptr);              // row 5 lies below the view: not hit
    PointerEvent wheel = ev(PointerEvent::WHEEL, 50, 300);
    // Negative y scrolls down the list. The row position checked below, 160 higher after two
    // notches, puts wheel_step at 80.
    wheel.wheel = {0, -2};
    EXPECT_TRUE(ui.root.feed_pointer(wheel));
    EXPECT_FLOAT_EQ(scroll->scroll(), 2 * scroll->wheel_step);
    ui.root.layout();  // layout keeps the scroll
    EXPECT_FLOAT_EQ(rows[2]->rect().y, 100 + 200 - 160);
    // Far more than the 160 scrolled so far: the result is clamped at the top.
    wheel.wheel = {0, 100};
    ui.root.feed_pointer(wheel);
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
    scroll->scroll_to_bottom();
    ui.root.layout();
    EXPECT_FLOAT_EQ(scroll->scroll(), 1500);
    // y = 590 is 490 into the view, plus 1500 of scroll is 1990 in the content, which is inside
    // the last row, 1900 to 2000.
    EXPECT_EQ(ui.root.hit_test({50, 590}), rows[19]);
}

TEST_F(ScrollFixture, DragFromAButtonScrollsAndDoesNotPressIt) {
    ui.press(50, 150);  // on row 0
    ui.move(50, 145);   // within the threshold: still the button's
    EXPECT_EQ(ui.root.captured(), rows[0]);
    ui.move(50, 100);
    ui.move(50, 50);
    // Past the threshold the scroll view takes the capture away from the button in the middle of
    // the gesture.
    EXPECT_EQ(ui.root.captured(), scroll);
    // The scroll counts from the press point, 150 - 50, so the distance moved below the threshold
    // is not lost.
    EXPECT_FLOAT_EQ(scroll->scroll(), 100);
    ui.release(50, 50);
    EXPECT_EQ(presses, 0);
    // Losing the capture also clears the pressed look; otherwise the row would stay drawn as held
    // down.
    EXPECT_EQ(rows[0]->draw_state(), Button::State::NORMAL);
    ui.tap(50, 150);  // a plain tap still presses the row under it (row 1 now)
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(ui.passed.empty());
}

TEST_F(ScrollFixture, SidewaysDragOfASliderInsideIsNotTakenOver) {
    auto* slider = list->add<HSlider>("vol");
    slider->set_min_size({0, 64});
    // Put first, the slider lies at the top of the view, y = 100 to 164 after the layout, under
    // the press at y = 130.
    list->move_child(slider, 0);
    ui.root.layout();
    ui.press(12, 130);
    // 188 across against 15 down: the drag is mostly sideways, so the slider keeps the capture.
    ui.move(200, 145);  // sideways with a wobble past the threshold
    ui.move(300, 150);
    EXPECT_EQ(ui.root.captured(), slider);
    EXPECT_GT(slider->value(), 0.5);
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
    ui.release(300, 150);
}

TEST_F(ScrollFixture, GrabberDragMovesInProportion) {
    ui.root.layout();
    // The grabber is 500 * 500 / 2000 = 125 long; it travels 375 for 1500 of scroll.
    ui.press(395, 160);
    ui.move(395, 160 + 75);
    // 75 of 375 is a fifth of the travel, and a fifth of 1500 is 300.
    EXPECT_FLOAT_EQ(scroll->scroll(), 300);
    ui.release(395, 235);
    EXPECT_EQ(presses, 0);
}

TEST_F(ScrollFixture, RandomEventStormsLeaveTheUiConsistent) {
    // Buttons that free and replace themselves, a slider, the scroll view, and events in
    // any order, including releases without presses and coordinates that are garbage.
    auto* slider = list->add<HSlider>("vol");
    slider->step = 0.1;
    for (int i = 0; i < 5; ++i)
        conns.push_back(rows[size_t(i)]->pressed.connect([this, i] {
            // Each of the first five rows queues itself for freeing and adds a new button without
            // a handler. A row's pointer is used just in its own handler from here on, so pointers
            // to freed rows stay untouched.
            rows[size_t(i)]->queue_free();
            list->add<Button>("again")->set_min_size({0, 100});
        }));
    // A fixed seed, so that a failing step comes up again on the next run.
    Rng rng(7);
    const float NaN = std::numeric_limits<float>::quiet_NaN(), INF = std::numeric_limits<float>::infinity();
    for (int step = 0; step < 3000; ++step) {
        PointerEvent e;
        e.kind = PointerEvent::Kind(rng.range(0, 4));
        e.position = {float(rng.range(-100, 800)), float(rng.range(-100, 1400))};
        e.held = rng.range(0, 1) == 1;
        e.wheel = {0, float(rng.range(-3, 3))};
        // One value in 61 for each kind of garbage, so roughly 150 of the 3000 events carry a NaN
        // or an infinity.
        int odd = rng.range(0, 60);
        if (odd == 0) e.position.x = NaN;
        if (odd == 1) e.position.y = INF;
        if (odd == 2) e.wheel.y = NaN;
        ui.root.feed_pointer(e);
        // Layout runs once in 50 events, so many events meet a tree whose contents have changed
        // since its last layout.
        if (step % 50 == 0) {
            ui.root.process(0.016);
            ui.root.layout();
        }
        // Comparisons with NaN are false, so these two checks also catch a scroll position that
        // has become NaN. The upper one allows for float rounding.
        ASSERT_GE(scroll->scroll(), 0.0f);
        ASSERT_LE(scroll->scroll(), scroll->max_scroll() + 1e-3f);
        ASSERT_TRUE(std::isfinite(slider->value()));
    }
    // The storm may end in the middle of a press; this release closes it, after which nothing may
    // stay captured.
    ui.release(10, 10);
    EXPECT_EQ(ui.root.captured(), nullptr);
    ui.root.process(0.016);
    ui.root.layout();
    EXPECT_FALSE(ui.root.introspect().empty());
}

TEST(UiInput, IntrospectionListsControlsInInterfaceOrder) {
    Ui ui;
    auto* screen = ui.place(std::make_unique<VBoxContainer>("Screen"), {0, 0, 720, 1280});
    screen->set_full_rect();
    screen->add<Label>("Torvane", "Title");
    auto* row = screen->add<HBoxContainer>("Row");
    auto* chip = row->add<Button>("Easy", "Chip_easy");
    chip->toggle_mode = true;
    chip->set_pressed(true);
    auto* off = row->add<Button>("Hard", "Chip_hard");
    off->set_disabled(true);
    auto* hidden = screen->add<Button>("Secret", "Hidden");
    hidden->hide();
    ui.root.layout();
    auto nodes = ui.root.introspect();
    std::vector<std::string> names;
    for (auto& n : nodes) names.push_back(n.name);
    // Parents come before their children and siblings in the order they were added. The hidden
    // button is listed too, marked as not visible.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Screen", "Title", "Row", "Chip_easy", "Chip_hard", "Hidden"}));
    EXPECT_EQ(nodes[1].type, "Label");
    EXPECT_EQ(nodes[1].text, "Torvane");
    EXPECT_EQ(nodes[3].type, "Button");
    EXPECT_TRUE(nodes[3].pressed);
    EXPECT_TRUE(nodes[4].disabled);
    EXPECT_FALSE(nodes[5].visible);
    EXPECT_TRUE(nodes[3].visible);
    // Depth counts from 0 at Screen: Row is 1 and the chip is 2.
    EXPECT_EQ(nodes[3].depth, 2);
    EXPECT_EQ(nodes[3].rect, chip->rect());
    // The title takes the top of the column, so the row with the chip starts lower down.
    EXPECT_GT(nodes[3].rect.y, 0);
}

}  // namespace

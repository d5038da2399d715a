/*
 * Builds ready-styled controls and hands each over as a unique_ptr, with its handlers already
 * connected. The connections of buttons, chips and sliders are kept in the control's own `links`,
 * so they last as long as the control does. Handlers play their sound through feedback(), the one
 * place that reaches the app's audio and vibration. framed_column() and add_frame() work on a
 * panel the caller already has: one insets the content, the other draws the frame over the look.
 */
#include "ui/ui_kit.h"

#include <cstdio>

#include "app/app.h"
#include "platform/scene/texture.h"
#include "platform/ui/ui_rects.h"
#include "ui/ui_theme.h"

// Silent when there is no app, and soundless when the app has no audio; the vibration does not
// depend on the audio.
void UiKit::feedback(const char* sound, int vibrate_ms) {
    App* app = App::get();
    if (!app) return;
    if (app->audio) app->audio->play(sound);
    if (vibrate_ms > 0) app->vibrate(vibrate_ms);
}

std::unique_ptr<KitButton> UiKit::button(const std::string& text, Action on_press,
                                         const std::string& variation, float min_width) {
    // The text is given twice, as the caption and as the control's name.
    auto b = std::make_unique<KitButton>(text, text);
    b->set_min_size({min_width, UiTheme::BUTTON_HEIGHT});
    b->theme_type_variation = variation;
    // The feedback comes first and nothing follows on_press, because on_press may replace the
    // screen and this button with it.
    b->links += b->pressed.connect([on_press = std::move(on_press)] {
        feedback("menu", 12);
        if (on_press) on_press();
    });
    return b;
}

std::unique_ptr<Label> UiKit::label(const std::string& text, const std::string& variation, float size,
                                    HAlign align) {
    auto l = std::make_unique<Label>(text);
    l->theme_type_variation = variation;
    // A size of 0 sets no override, so the font size stays the one the style gives.
    if (size > 0.0f) l->add_font_size_override("font_size", size);
    l->h_align = align;
    l->autowrap = true;
    return l;
}

std::unique_ptr<Control> UiKit::spacer(float h) {
    auto c = std::make_unique<Control>("Spacer");
    c->set_min_size({0.0f, h});
    c->mouse_filter = MouseFilter::PASS;
    return c;
}

std::unique_ptr<Control> UiKit::expander() {
    auto c = std::make_unique<Control>("Expander");
    c->h_flags = SizeFlags::EXPAND_FILL;
    c->v_flags = SizeFlags::EXPAND_FILL;
    c->mouse_filter = MouseFilter::PASS;
    return c;
}

std::unique_ptr<VBoxContainer> UiKit::vbox(float sep) {
    return std::make_unique<VBoxContainer>("", sep);
}

std::unique_ptr<HBoxContainer> UiKit::hbox(float sep) {
    return std::make_unique<HBoxContainer>("", sep);
}

// The panel owns both the margin and the column; the pointer returned is only for adding content
// and is good as long as the panel keeps them.
VBoxContainer* UiKit::framed_column(PanelContainer* panel, float sep, std::string name) {
    auto* pad = panel->add<MarginContainer>("Pad");
    pad->margins = FRAME_PADDING;
    return pad->add<VBoxContainer>(std::move(name), sep);
}

std::unique_ptr<PanelContainer> UiKit::parchment() {
    auto p = std::make_unique<PanelContainer>("Parchment");
    p->theme_type_variation = "Parchment";
    return p;
}

bool UiKit::add_frame(Control* panel) {
    if (!panel) return false;
    // Without a path or a loadable image the panel is left untouched. When there is one, the
    // drawing function holds a share of the texture, which keeps it alive as long as the panel may
    // draw it.
    const std::string path = UiTheme::asset_path("textures/gold_frame.png");
    std::shared_ptr<Texture> image = path.empty() ? nullptr : Texture::load(path);
    if (!image) return false;
    // A panel lays every child out inside its content margins, but the frame sits
    // 6 from the panel's edges: it is drawn with the panel's own look instead of
    // being a child, so it takes no room and never takes the pointer.
    panel->custom_draw = [image](Canvas& canvas, const Rect2& r) {
        canvas.draw_nine_slice(image.get(), r.inset(6, 6, 6, 6), {32, 32, 32, 32}, false);
    };
    return true;
}

std::unique_ptr<HBoxContainer> UiKit::toggle_row(const std::string& text, bool value,
                                                 std::function<void(bool)> on_change) {
    auto row = std::make_unique<HBoxContainer>("Row_" + text, 16);
    auto* l = row->add_child(label(text, "InkLabel"));
    l->h_flags = SizeFlags::EXPAND_FILL;
    l->v_flags = SizeFlags::SHRINK_CENTER;
    l->v_align = VAlign::CENTER;
    // Only the button's name has its spaces replaced: "Show moves" gives "Toggle_Show_moves", in a
    // row named "Row_Show moves".
    std::string name = "Toggle_" + text;
    for (char& c : name)
        if (c == ' ') c = '_';
    auto* t = row->add<KitButton>(value ? "On" : "Off", name);
    t->theme_type_variation = "ChipButton";
    t->toggle_mode = true;
    t->set_pressed(value);
    t->set_min_size({150, UiTheme::TOUCH_HEIGHT});
    t->v_flags = SizeFlags::SHRINK_CENTER;
    // Connected after set_pressed(), so giving the button its starting state cannot play a sound
    // or call on_change. Capturing `t` bare is fine because the connection belongs to `t` itself.
    t->links += t->toggled.connect([t, on_change = std::move(on_change)](bool on) {
        t->set_text(on ? "On" : "Off");
        feedback("menu", 0);
        if (on_change) on_change(on);
    });
    return row;
}

std::unique_ptr<VBoxContainer> UiKit::slider_row(const std::string& text, double value,
                                                 std::function<void(double)> on_change) {
    auto col = std::make_unique<VBoxContainer>("Row_" + text, 4);
    col->add_child(label(text, "InkLabel"));
    std::string name = "Slider_" + text;
    for (char& c : name)
        if (c == ' ') c = '_';
    auto* s = col->add<KitSlider>(name);
    s->min_value = 0.0;
    s->max_value = 1.0;
    s->step = 0.05;
    // Set without a signal, so that showing the stored value does not count as a change.
    s->set_value_no_signal(value);
    s->set_min_size({0, 64});
    s->links += s->value_changed.connect([on_change = std::move(on_change)](double v) {
        if (on_change) on_change(v);
    });
    // The sound waits for the end of the drag; tied to value_changed, it would play at every 0.05
    // step.
    s->links += s->drag_ended.connect([](bool) { feedback("select", 0); });
    return col;
}

// Works on clones, since the theme's boxes are shared and changing them would narrow every chip in
// the app. A state without a box in the theme is skipped. Margins 0 and 2 are left and right; top
// and bottom stay as they are.
void UiKit::narrow_chip(Button* chip, float side) {
    const auto theme = UiTheme::get_theme();
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        auto box = theme->lookup_stylebox("ChipButton", "Button", state);
        if (!box) continue;
        auto narrow = box->clone();
        narrow->content_margin[0] = side;
        narrow->content_margin[2] = side;
        chip->add_stylebox_override(state, narrow);
    }
}

std::unique_ptr<HBoxContainer> UiKit::chips(const std::vector<Option>& options, const std::string& selected,
                                            std::function<void(const std::string&)> on_select,
                                            float min_height, std::shared_ptr<ButtonGroup> group) {
    auto row = std::make_unique<HBoxContainer>("Chips", 10);
    if (!group) group = std::make_shared<ButtonGroup>();
    // One handler shared by all chips of the row instead of a copy in each; it lives until the
    // last chip's connection is gone.
    auto select = std::make_shared<std::function<void(const std::string&)>>(std::move(on_select));
    for (const auto& [key, text] : options) {
        auto* chip = row->add<KitButton>(text, "Chip_" + key);
        chip->theme_type_variation = "ChipButton";
        chip->toggle_mode = true;
        chip->set_group(group);
        chip->text_overrun = true;
        chip->h_flags = SizeFlags::EXPAND_FILL;
        chip->set_min_size({0, min_height});
        // When `selected` matches no key, no chip here starts pressed, as happens in the other row
        // when two rows share a group.
        chip->set_pressed(key == selected);
        // The key is copied into the handler, which outlives `options`.
        chip->links += chip->pressed.connect([select, key = key] {
            feedback("menu", 0);
            if (*select) (*select)(key);
        });
    }
    return row;
}

// The two largest units are shown and the rest is dropped, not rounded: 59 gives "59s", 60 "1m
// 00s", 3599 "59m 59s" and 3725 "1h 02m". Hours do not turn into days, so 90000 gives "25h 00m". A
// negative value counts as 0.
std::string UiKit::format_duration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[48];
    if (seconds < 60)
        std::snprintf(buf, sizeof buf, "%llds", (long long)seconds);
    else if (seconds < 3600)
        std::snprintf(buf, sizeof buf, "%lldm %02llds", (long long)(seconds / 60), (long long)(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%lldh %02lldm", (long long)(seconds / 3600),
                      (long long)(seconds % 3600 / 60));
    return buf;
}

#include "ui/screen.h"

#include <algorithm>

#include "platform/os/os_services.h"
#include "platform/ui/ui_root.h"
#include "ui/navigator.h"

Screen::Screen(Navigator& navigator, std::string name) : Control(std::move(name)), nav(navigator) {
    set_full_rect();
    mouse_filter = MouseFilter::IGNORE;
}

Screen::~Screen() = default;

bool Screen::go_back() {
    nav.show_screen(ScreenKey::MENU);
    return true;
}

Vec2 Screen::visible_size() const {
    if (UiRoot* r = root()) return r->visible_size();
    return {UiRoot::BASE_WIDTH, UiRoot::BASE_HEIGHT};
}

std::array<float, 4> Screen::safe_margins() const {
    constexpr float LEAST = 16.0f;
    std::array<float, 4> m{LEAST, LEAST, LEAST, LEAST};
    const Os::Size window = Os::window_size();
    // A page asks for the whole screen (viewport-fit=cover) and so must keep clear of
    // the notch and the home indicator itself, as an app does.
    if (window.width < 1 || window.height < 1) return m;
    const Os::Rect safe = Os::safe_area();
    const Os::Size screen = Os::screen_size();
    if (safe.width < 1 || screen.width < 1) return m;
    const Vec2 ui = visible_size();
    const float kx = ui.x / float(window.width);
    const float ky = ui.y / float(window.height);
    m[0] = std::max(LEAST, float(safe.x) * kx);
    m[1] = std::max(LEAST, float(safe.y) * ky);
    m[2] = std::max(LEAST, float(screen.width - (safe.x + safe.width)) * kx);
    m[3] = std::max(LEAST, float(screen.height - (safe.y + safe.height)) * ky);
    return m;
}

Screen::LayoutFrame Screen::layout_frame() const {
    const Vec2 view = visible_size();
    const auto m = safe_margins();
    LayoutFrame f;
    f.w = view.x;
    f.h = view.y;
    f.left = m[0];
    f.top = m[1];
    f.right = view.x - m[2];
    f.bottom = view.y - m[3];
    f.landscape = view.x > 1.05f * view.y;
    return f;
}

void Screen::place(Control* c, float x, float y, float w, float h) {
    c->set_position({x, y});
    c->set_size({std::max(0.0f, w), std::max(0.0f, h)});
}

bool Screen::side_by_side(GridContainer* grid, float part_width, float least_width, float other_height,
                          float other_width) {
    const LayoutFrame f = layout_frame();
    std::vector<Control*> parts;
    for (const auto& c : grid->children())
        if (c->visible()) parts.push_back(c.get());
    if (parts.empty()) return false;
    const float n = float(parts.size());
    float stacked = other_height + grid->v_separation * (n - 1.0f);
    // Text wraps: each part measured at the width it has stacked.
    const float stacked_width = std::min(part_width, f.right - f.left);
    for (Control* p : parts) stacked += p->min_height_for_width(stacked_width);
    // Narrower parts where the window has less room, down to `least_width`.
    const float each =
        std::min(part_width, (f.right - f.left - other_width - (n - 1.0f) * grid->h_separation) / n);
    const bool wide = stacked > f.bottom - f.top && each >= least_width;
    grid->columns = wide ? int(parts.size()) : 1;
    for (Control* p : parts) p->set_min_size({wide ? each : 0.0f, p->min_size().y});
    // Measured one under the other in this pass; laid out the other way.
    forget_measures();
    return wide;
}

VBoxContainer* Screen::centered_column(float max_width, float sep) {
    auto* area = add<MarginContainer>("ColumnArea");
    area->set_full_rect();
    // A column taller than the window (a phone held sideways) scrolls; one that fits
    // sits in the middle and lets presses through around it.
    auto* scroll = area->add<ScrollContainer>("ColumnScroll");
    scroll->mouse_filter = MouseFilter::PASS;
    auto* center = scroll->add<CenterContainer>("Center");
    auto* column = center->add<VBoxContainer>("Column", sep);
    _columns.push_back({Guarded<MarginContainer>(area, area->lifetime()),
                        Guarded<VBoxContainer>(column, column->lifetime()), max_width});
    // Sized now, so that a builder measuring it before the first layout sees its width.
    const auto m = safe_margins();
    area->margins = m;
    column->set_min_size({std::min(max_width, visible_size().x - m[0] - m[2]), 0.0f});
    return column;
}

void Screen::set_column_width(VBoxContainer* column, float max_width) {
    for (auto& slot : _columns)
        if (slot.column.get() == column) slot.max_width = max_width;
}

void Screen::layout_children() {
    const Vec2 now = visible_size();
    if (!(now == _last_size)) {
        _last_size = now;
        resized(now);
    }
    if (!_columns.empty()) {
        const auto m = safe_margins();
        std::erase_if(_columns, [](const ColumnSlot& s) { return !s.margin.get() || !s.column.get(); });
        for (auto& slot : _columns) {
            slot.margin.get()->margins = m;
            const float width = std::max(0.0f, std::min(slot.max_width, now.x - m[0] - m[2]));
            slot.column.get()->set_min_size({width, 0.0f});
        }
    }
    Control::layout_children();
}

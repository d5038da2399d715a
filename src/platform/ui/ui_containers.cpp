/*
 * Lays out child controls in boxes, grids, margins, panels and a scrolling view. Sizing runs in
 * two directions: content_min_size() and content_height_for_width() gather what the children need,
 * then layout_children() divides the actual size into slots and gives each child its rectangle
 * through place() or fit(). Heights may depend on widths, so widths are settled first and children
 * are then asked for their height at that width. Boxes and grids divide space with share(). The
 * scroll container also keeps a scroll offset, which the pointer handling changes and the next
 * layout clamps again.
 */
#include "platform/ui/ui_containers.h"

#include <algorithm>
#include <cmath>

Container::Container(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::PASS;
}

namespace {

// Start and length of a child along one axis inside a slot, by its flags.
std::pair<float, float> along(float start, float room, float min, uint8_t flags) {
    // A filling child takes the whole slot but never less than its minimum, so it sticks out of a
    // slot that is too small.
    if (flags & SizeFlags::FILL) return {start, std::max(room, min)};
    float len = std::min(min, std::max(room, min));
    if (flags & SizeFlags::SHRINK_CENTER) return {start + std::floor((room - len) * 0.5f), len};
    if (flags & SizeFlags::SHRINK_END) return {start + room - len, len};
    return {start, len};
}

// Splits `room` among items with minimums; expanding items share what the others
// leave by ratio, and an expanding item whose share is below its minimum is held at
// its minimum and the rest re-shared.
std::vector<float> share(const std::vector<float>& mins, const std::vector<float>& ratios, float room) {
    size_t n = mins.size();
    std::vector<float> out(mins);
    std::vector<bool> fixed(n);
    float left = room;
    for (size_t i = 0; i < n; ++i) {
        fixed[i] = ratios[i] <= 0.0f;
        if (fixed[i]) left -= mins[i];
    }
    // For minimums 50 and 10, equal ratios and room 80, the first pass offers 40 each. The first
    // item is held at 50, 30 is left, and the second pass gives it all to the other. Each repeat
    // fixes one more item, so the loop ends.
    for (bool again = true; again;) {
        again = false;
        float sum = 0.0f;
        for (size_t i = 0; i < n; ++i)
            if (!fixed[i]) sum += ratios[i];
        if (sum <= 0.0f) break;
        for (size_t i = 0; i < n; ++i) {
            if (fixed[i]) continue;
            float s = left * ratios[i] / sum;
            if (s < mins[i]) {
                fixed[i] = true;
                out[i] = mins[i];
                left -= mins[i];
                again = true;
                // Shares already written in this pass used the old remainder, so everything is
                // worked out again.
                break;
            }
            out[i] = s;
        }
    }
    return out;
}

}  // namespace

void Container::place(Control* c, Rect2 slot) {
    // Width comes first, because a child's height may depend on it; the vertical flags then work
    // with the height needed at that width.
    Vec2 min = c->combined_min_size();
    auto [x, w] = along(slot.x, slot.w, min.x, c->h_flags);
    float min_h = c->min_height_for_width(w);
    auto [y, h] = along(slot.y, slot.h, min_h, c->v_flags);
    c->fit({x, y}, {w, h});
}

// ---------------------------------------------------------------- boxes

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), _vertical(vertical) {}

// Gives each child's length along the box's direction. cross is the size across it and is used
// only by a vertical box, whose children need a width before their height is known.
std::vector<float> BoxContainer::_lengths(const std::vector<Control*>& kids, float room, float cross) {
    std::vector<float> mins, ratios;
    for (Control* c : kids) {
        Vec2 m = c->combined_min_size();
        if (_vertical) {
            // Matches the width place() will give the child, so the height measured here fits the
            // final layout.
            float w = (c->h_flags & SizeFlags::FILL) ? std::max(cross, m.x) : m.x;
            mins.push_back(c->min_height_for_width(w));
        } else {
            mins.push_back(m.x);
        }
        uint8_t flags = _vertical ? c->v_flags : c->h_flags;
        // A ratio of 0 marks a child as fixed for share(); negative stretch ratios are treated the
        // same way.
        ratios.push_back((flags & SizeFlags::EXPAND) ? std::max(0.0f, c->stretch_ratio) : 0.0f);
    }
    // The empty check keeps size() - 1 from wrapping around to a huge unsigned number.
    float seps = kids.empty() ? 0.0f : separation * float(kids.size() - 1);
    return share(mins, ratios, room - seps);
}

Vec2 BoxContainer::content_min_size() {
    auto kids = _layout_children();
    float seps = kids.empty() ? 0.0f : separation * float(kids.size() - 1);
    Vec2 out{};
    for (Control* c : kids) {
        Vec2 m = c->combined_min_size();
        if (_vertical) {
            out.x = std::max(out.x, m.x);
            out.y += m.y;
        } else {
            out.x += m.x;
            out.y = std::max(out.y, m.y);
        }
    }
    (_vertical ? out.y : out.x) += seps;
    // Replaces the summed heights: the widest child sets the width, and the others may need less
    // height at that width than at their own minimum.
    if (_vertical) out.y = content_height_for_width(out.x);
    return out;
}

float BoxContainer::content_height_for_width(float width) {
    auto kids = _layout_children();
    if (_vertical) {
        float h = kids.empty() ? 0.0f : separation * float(kids.size() - 1);
        for (size_t i = 0; i < kids.size(); ++i) {
            Vec2 m = kids[i]->combined_min_size();
            float w = (kids[i]->h_flags & SizeFlags::FILL) ? std::max(width, m.x) : m.x;
            h += kids[i]->min_height_for_width(w);
        }
        return h;
    }
    auto len = _lengths(kids, width, 0.0f);
    float h = 0.0f;
    for (size_t i = 0; i < kids.size(); ++i) h = std::max(h, kids[i]->min_height_for_width(len[i]));
    return h;
}

void BoxContainer::layout_children() {
    auto kids = _layout_children();
    if (kids.empty()) return;
    Vec2 sz = size();
    float room = _vertical ? sz.y : sz.x, cross = _vertical ? sz.x : sz.y;
    auto len = _lengths(kids, room, cross);
    float used = separation * float(kids.size() - 1);
    bool any_expand = false;
    for (size_t i = 0; i < kids.size(); ++i) {
        used += len[i];
        any_expand |= ((_vertical ? kids[i]->v_flags : kids[i]->h_flags) & SizeFlags::EXPAND) != 0;
    }
    float pos = 0.0f;
    // Alignment applies only when no child has EXPAND. For room 200 and 150 used, CENTER starts at
    // 25 and END at 50. With too little room the children start at 0 and run past the end.
    if (!any_expand && used < room) {
        if (alignment == Alignment::CENTER) pos = std::floor((room - used) * 0.5f);
        if (alignment == Alignment::END) pos = room - used;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        Rect2 slot = _vertical ? Rect2{0, pos, sz.x, len[i]} : Rect2{pos, 0, len[i], sz.y};
        place(kids[i], slot);
        pos += len[i] + separation;
    }
}

// ---------------------------------------------------------------- grid

GridContainer::GridContainer(std::string name, int cols) : Container(std::move(name)), columns(cols) {}

std::vector<float> GridContainer::_column_widths(const std::vector<Control*>& kids, float width) {
    // At least one column, since the code divides by this count.
    int cols = std::max(1, columns);
    std::vector<float> mins(size_t(cols), 0.0f), ratios(size_t(cols), 0.0f);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % size_t(cols);
        mins[c] = std::max(mins[c], kids[i]->combined_min_size().x);
        if (kids[i]->h_flags & SizeFlags::EXPAND) ratios[c] = 1.0f;
    }
    return share(mins, ratios, width - h_separation * float(cols - 1));
}

std::vector<float> GridContainer::_row_heights(const std::vector<Control*>& kids,
                                               const std::vector<float>& widths) {
    size_t cols = widths.size();
    // Rounds up to whole rows: 5 children in 2 columns give (5 + 1) / 2 = 3 rows.
    std::vector<float> rows((kids.size() + cols - 1) / cols, 0.0f);
    for (size_t i = 0; i < kids.size(); ++i) {
        Control* c = kids[i];
        // A child that doesn't fill keeps its minimum width, so its height is measured at that
        // width rather than the column's.
        float w = (c->h_flags & SizeFlags::FILL) ? widths[i % cols] : c->combined_min_size().x;
        rows[i / cols] = std::max(rows[i / cols], c->min_height_for_width(w));
    }
    return rows;
}

Vec2 GridContainer::content_min_size() {
    auto kids = _layout_children();
    if (kids.empty()) return {};
    // Width 0 leaves expanding columns nothing to share, so every column comes out at its minimum.
    auto widths = _column_widths(kids, 0.0f);
    float w = h_separation * float(widths.size() - 1);
    for (float x : widths) w += x;
    return {w, content_height_for_width(w)};
}

float GridContainer::content_height_for_width(float width) {
    auto kids = _layout_children();
    if (kids.empty()) return 0.0f;
    auto rows = _row_heights(kids, _column_widths(kids, width));
    float h = v_separation * float(rows.size() - 1);
    for (float r : rows) h += r;
    return h;
}

void GridContainer::layout_children() {
    auto kids = _layout_children();
    if (kids.empty()) return;
    auto widths = _column_widths(kids, size().x);
    auto rows = _row_heights(kids, widths);
    size_t cols = widths.size();
    // Rows with a vertically expanding child share the spare height.
    std::vector<float> ratios(rows.size(), 0.0f);
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->v_flags & SizeFlags::EXPAND) ratios[i / cols] = 1.0f;
    // Rows never shrink below their measured height; without an expanding child they stay exactly
    // that high and spare room remains at the bottom.
    rows = share(rows, ratios, size().y - v_separation * float(rows.size() - 1));
    std::vector<float> xs(cols, 0.0f), ys(rows.size(), 0.0f);
    for (size_t c = 1; c < cols; ++c) xs[c] = xs[c - 1] + widths[c - 1] + h_separation;
    for (size_t r = 1; r < rows.size(); ++r) ys[r] = ys[r - 1] + rows[r - 1] + v_separation;
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        place(kids[i], {xs[c], ys[r], widths[c], rows[r]});
    }
}

// ---------------------------------------------------------------- centre, margins, panel

Vec2 CenterContainer::content_min_size() {
    Vec2 out{};
    for (Control* c : _layout_children()) {
        Vec2 m = c->combined_min_size();
        out = {std::max(out.x, m.x), std::max(out.y, c->min_height_for_width(m.x))};
    }
    return out;
}

float CenterContainer::content_height_for_width(float) {
    // The given width doesn't matter, as children are laid out at their minimum width.
    return content_min_size().y;
}

void CenterContainer::layout_children() {
    Vec2 sz = size();
    for (Control* c : _layout_children()) {
        Vec2 m = c->combined_min_size();
        float h = c->min_height_for_width(m.x);
        // A container smaller than the child gives a negative offset, so the child sticks out
        // about evenly on both sides.
        c->fit({std::floor((sz.x - m.x) * 0.5f), std::floor((sz.y - h) * 0.5f)}, {m.x, h});
    }
}

MarginContainer::MarginContainer(std::string name, float all) : Container(std::move(name)) {
    margins = {all, all, all, all};
}

Vec2 MarginContainer::content_min_size() {
    auto in = _insets();
    Vec2 out{};
    for (Control* c : _layout_children()) {
        Vec2 m = c->combined_min_size();
        out.x = std::max(out.x, m.x);
    }
    // The insets are added to the width here because content_height_for_width() takes the outer
    // width and subtracts them again.
    out.y = content_height_for_width(out.x + in[0] + in[2]);
    out.x += in[0] + in[2];
    return out;
}

float MarginContainer::content_height_for_width(float width) {
    auto in = _insets();
    float inner = width - in[0] - in[2], h = 0.0f;
    for (Control* c : _layout_children()) {
        float w = (c->h_flags & SizeFlags::FILL) ? std::max(inner, c->combined_min_size().x)
                                                 : c->combined_min_size().x;
        h = std::max(h, c->min_height_for_width(w));
    }
    return h + in[1] + in[3];
}

void MarginContainer::layout_children() {
    auto in = _insets();
    Rect2 inner{in[0], in[1], size().x - in[0] - in[2], size().y - in[1] - in[3]};
    for (Control* c : _layout_children()) place(c, inner);
}

PanelContainer::PanelContainer(std::string name) : MarginContainer(std::move(name)) {
    mouse_filter = MouseFilter::STOP;
}

std::array<float, 4> PanelContainer::_insets() const {
    auto box = theme_stylebox("panel");
    return box ? box->content_margin : std::array<float, 4>{0, 0, 0, 0};
}

void PanelContainer::draw(Canvas& canvas) {
    if (auto box = theme_stylebox("panel")) box->draw(canvas, rect());
}

// ---------------------------------------------------------------- scrolling

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::STOP;
}

Control* ScrollContainer::_content() const {
    auto kids = _layout_children();
    return kids.empty() ? nullptr : kids.front();
}

std::shared_ptr<StyleBox> ScrollContainer::_bar_style(const std::string& name) const {
    if (auto own = theme_stylebox(name)) return own;
    // Walks up from this control, so the nearest theme with a VScrollBar entry wins; a theme
    // without one doesn't stop the search.
    for (const Control* c = this; c; c = c->parent())
        if (c->theme)
            if (auto v = c->theme->lookup_stylebox("", "VScrollBar", name)) return v;
    return nullptr;
}

float ScrollContainer::_bar_width() const {
    auto track = _bar_style("scroll");
    float w = track ? track->minimum_size().x : 0.0f;
    return w > 0.0f ? w : bar_width;
}

Vec2 ScrollContainer::content_min_size() {
    Control* c = _content();
    // Asks for no height, since content taller than the view can be scrolled.
    return {c ? c->combined_min_size().x : 0.0f, 0.0f};
}

void ScrollContainer::set_scroll(float y) {
    // NaN would pass through the clamp and spoil the offset and the child's position.
    if (!std::isfinite(y)) return;
    float s = std::clamp(y, 0.0f, max_scroll());
    if (s == _scroll) return;
    _scroll = s;
    if (Control* c = _content()) c->set_position({c->position().x, -_scroll});
}

void ScrollContainer::layout_children() {
    Control* c = _content();
    Vec2 sz = size();
    if (!c) {
        _content_height = 0.0f;
        _scroll = 0.0f;
        return;
    }
    float width = sz.x;
    // Measured first at full width. If the bar is needed, the narrower width may wrap content into
    // more height, so it is measured again. The half-pixel tolerance keeps rounding from bringing
    // up a bar.
    float h = c->min_height_for_width(width);
    _bar_shown = h > sz.y + 0.5f;
    if (_bar_shown) {
        width = std::max(c->combined_min_size().x, sz.x - _bar_width());
        h = c->min_height_for_width(width);
    }
    _content_height = std::max(h, sz.y);
    // A one-shot request, resolved only now that the new content height is known.
    if (_to_bottom) {
        _to_bottom = false;
        _scroll = max_scroll();
    }
    // The content may have shrunk or the view grown since the offset was set.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    c->fit({0.0f, -_scroll}, {width, _content_height});
    // Only the first visible child scrolls; others are laid over the view.
    for (Control* other : _layout_children())
        if (other != c) other->fit({0, 0}, sz);
}

void ScrollContainer::ensure_visible(const Control* target) {
    if (!target) return;
    // Moves no further than needed: a target ending 40 below the view scrolls by 40. When both
    // edges stick out, the top one wins.
    Rect2 view = rect(), t = target->rect();
    if (t.y < view.y)
        set_scroll(_scroll - (view.y - t.y));
    else if (t.bottom() > view.bottom())
        set_scroll(_scroll + (t.bottom() - view.bottom()));
}

Rect2 ScrollContainer::_grabber_rect() const {
    Rect2 r = rect();
    float bw = _bar_width();
    // The grabber's share of the track equals the view's share of the content: a view of 200 over
    // content of 800 gives 50. It is at least twice as long as the bar is wide, then capped at the
    // track.
    float len = std::max(bw * 2.0f, r.h * r.h / std::max(1.0f, _content_height));
    len = std::min(len, r.h);
    float ms = max_scroll();
    float y = r.y + (ms > 0.0f ? (r.h - len) * _scroll / ms : 0.0f);
    return {r.right() - bw, y, bw, len};
}

void ScrollContainer::draw(Canvas& canvas) {
    if (!_bar_shown) return;
    Rect2 r = rect();
    float bw = _bar_width();
    Rect2 track{r.right() - bw, r.y, bw, r.h};
    if (auto s = _bar_style("scroll")) s->draw(canvas, track);
    std::string which = _drag == Drag::BAR ? "grabber_pressed" : _bar_hover ? "grabber_highlight" : "grabber";
    auto g = _bar_style(which);
    if (!g) g = _bar_style("grabber");
    Rect2 grab = _grabber_rect();
    if (g) {
        g->draw(canvas, grab);
    } else {
        BoxPaint p;
        p.fill = {0, 0, 0, 0.4f};
        p.radius = {bw * 0.5f, bw * 0.5f, bw * 0.5f, bw * 0.5f};
        canvas.draw_box(grab, p);
    }
}

bool ScrollContainer::wants_drag(Vec2 press, Vec2 pos) {
    // Mostly vertical only: a slider inside may be dragged sideways with some wobble.
    float dy = std::abs(pos.y - press.y), dx = std::abs(pos.x - press.x);
    return max_scroll() > 0.0f && dy > drag_threshold && dy > dx;
}

bool ScrollContainer::on_pointer(const PointerEvent& e) {
    bool scrollable = max_scroll() > 0.0f;
    switch (e.kind) {
        case PointerEvent::WHEEL:
            if (!scrollable) return false;
            set_scroll(_scroll - e.wheel.y * wheel_step);
            return true;
        case PointerEvent::PRESS: {
            if (!scrollable) return Control::on_pointer(e);
            _press = e.position;
            _press_scroll = _scroll;
            Rect2 r = rect();
            bool on_bar = _bar_shown && e.position.x >= r.right() - _bar_width();
            if (on_bar && !_grabber_rect().contains(e.position)) {
                // A press on the track pages towards it.
                float page = r.h * 0.9f;
                set_scroll(_scroll + (e.position.y < _grabber_rect().y ? -page : page));
                // Paging moved the offset; without this the next drag step would start from the
                // old one and jump back.
                _press_scroll = _scroll;
            }
            // A press on the content waits as PENDING, so small wobbles don't scroll; a press on
            // the bar drags at once.
            _drag = on_bar ? Drag::BAR : Drag::PENDING;
            return true;
        }
        case PointerEvent::MOTION: {
            Rect2 g = _grabber_rect();
            _bar_hover = _bar_shown && g.inset(-4, 0, 0, 0).contains(e.position);
            if (!e.held || _drag == Drag::NONE) return false;
            float dy = e.position.y - _press.y;
            if (_drag == Drag::PENDING && std::abs(dy) > drag_threshold) _drag = Drag::CONTENT;
            // Measured from the press rather than the last event, so steps don't add up errors.
            // The content follows the pointer, hence the minus.
            if (_drag == Drag::CONTENT) set_scroll(_press_scroll - dy);
            if (_drag == Drag::BAR) {
                float travel = std::max(1.0f, size().y - g.h);
                // Scales grabber travel to content: with 150 of travel and a maximum scroll of
                // 600, moving 10 scrolls by 40.
                set_scroll(_press_scroll + dy * max_scroll() / travel);
            }
            return true;
        }
        case PointerEvent::RELEASE:
        case PointerEvent::CANCEL: {
            // The event counts as handled only if this container had taken the press.
            bool had = _drag != Drag::NONE;
            _drag = Drag::NONE;
            return had;
        }
    }
    return false;
}

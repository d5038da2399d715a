/*
 * Keeps the control tree, lays it out, draws it and answers theme lookups by climbing it. Layout
 * runs from the top down: layout_tree opens a pass, fit stores a rectangle and calls
 * layout_children, which measures the children and calls fit on them in turn. Measures are cached
 * in each control under a pass number that all trees share. Drawing walks the same tree using the
 * rectangles layout left behind, so layout has to come first. Positions are relative to the
 * parent, so window coordinates are summed up the parent links on demand.
 */
#include "platform/ui/ui_control.h"

#include <algorithm>

#include "platform/canvas/font.h"
#include "platform/ui/ui_root.h"

// Zero is even, so no pass is running at the start, and the first one is number 1. The zero stamps
// in fresh controls therefore never match a running pass.
uint64_t Control::s_layout_pass = 0;

Control::Control(std::string name) : _name(std::move(name)) {}

Control::~Control() {
    // Children first, so each sees a live parent chain while it goes.
    while (!_children.empty()) _children.pop_back();
}

// ---------------------------------------------------------------- tree

void Control::_add_child(std::unique_ptr<Control> child) {
    if (!child) return;
    child->_parent = this;
    _children.push_back(std::move(child));
}

// Ownership moves to the caller, so dropping the returned pointer destroys the child and its
// subtree.
std::unique_ptr<Control> Control::remove_child(Control* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Control> owned = std::move(*it);
    _children.erase(it);
    owned->_parent = nullptr;
    return owned;
}

// The index counts positions after the child has been taken out: moving A to 1 in A, B, C gives B,
// A, C. An index past the end puts it last.
void Control::move_child(Control* child, size_t index) {
    auto owned = remove_child(child);
    if (!owned) return;
    owned->_parent = this;
    index = std::min(index, _children.size());
    _children.insert(_children.begin() + long(index), std::move(owned));
}

void Control::clear_children() {
    _children.clear();
}

// With a root, the control stays in its parent's list, hidden and marked, until the queue is
// handled; the mark keeps a second call from queuing it twice. A control without a parent is only
// hidden.
void Control::queue_free() {
    _visible = false;
    if (_queued) return;
    UiRoot* r = root();
    if (r && _parent) {
        _queued = true;
        r->_free_queue.push_back(Guarded<Control>(this, _life));
    } else if (_parent) {
        // This destroys the control itself, so nothing after it may touch a member.
        _parent->remove_child(this);  // destroyed as the returned pointer goes
    }
}

Control* Control::find(std::string_view name) {
    if (_name == name) return this;
    for (auto& c : _children)
        if (Control* f = c->find(name)) return f;
    return nullptr;
}

UiRoot* Control::root() const {
    const Control* c = this;
    while (c->_parent) c = c->_parent;
    return c->_root;
}

bool Control::is_visible_in_tree() const {
    const Control* c = this;
    for (; c; c = c->_parent) {
        if (!c->_visible) return false;
        if (!c->_parent) return c->_root != nullptr;
    }
    return false;
}

// ---------------------------------------------------------------- geometry

Rect2 Control::rect() const {
    Vec2 p = _pos;
    for (const Control* c = _parent; c; c = c->_parent) p = p + c->_pos;
    return {p.x, p.y, _size.x, _size.y};
}

void Control::set_full_rect(float margin) {
    set_anchors(0, 0, 1, 1);
    // Right and bottom offsets are negative because they count from the far edges: a margin of 8
    // in a 200 by 100 parent leaves 184 by 84 at (8, 8).
    set_offsets(margin, margin, -margin, -margin);
}

// Takes the larger value on each axis: content of 80 by 20 with a set minimum of 100 by 10 gives
// 100 by 20. The cache is read only during a pass, so changes made between passes are seen at
// once.
Vec2 Control::combined_min_size() {
    bool in_pass = (s_layout_pass & 1) != 0;
    if (in_pass && _min_pass == s_layout_pass) return _min_cache;
    Vec2 c = content_min_size();
    Vec2 m{std::max(c.x, _min_size.x), std::max(c.y, _min_size.y)};
    _min_pass = s_layout_pass;
    _min_cache = m;
    return m;
}

// Remembers one width at a time; asking for another measures again and replaces it. The content is
// never measured narrower than its minimum: asked for 50 with a minimum of 120, it is measured at
// 120.
float Control::min_height_for_width(float width) {
    bool in_pass = (s_layout_pass & 1) != 0;
    if (in_pass && _hfw_pass == s_layout_pass && _hfw_width == width) return _hfw_cache;
    float h = std::max(_min_size.y, content_height_for_width(std::max(width, combined_min_size().x)));
    _hfw_pass = s_layout_pass;
    _hfw_width = width;
    _hfw_cache = h;
    return h;
}

void Control::forget_measures() {
    // A running pass has an odd number, so a stamp of 0 forces a fresh measure.
    _min_pass = _hfw_pass = 0;
    for (auto& c : _children) c->forget_measures();
}

std::vector<Control*> Control::_layout_children() const {
    std::vector<Control*> out;
    out.reserve(_children.size());
    for (auto& c : _children)
        if (c->_visible && !c->_queued) out.push_back(c.get());
    return out;
}

void Control::fit(Vec2 position, Vec2 size) {
    _pos = position;
    _size = {std::max(0.0f, size.x), std::max(0.0f, size.y)};
    layout_children();
}

// Children of a plain control sit by their anchors; a child never gets less than its
// minimum size (it grows right and down).
void Control::layout_children() {
    for (Control* c : _layout_children()) {
        Vec2 min = c->combined_min_size();
        if (!c->_anchored) {
            // Width is settled first, since the height needed depends on it. The current size acts
            // as a lower bound on both axes.
            Vec2 s{std::max(c->_size.x, min.x), 0};
            s.y = std::max(c->_size.y, c->min_height_for_width(s.x));
            c->fit(c->_pos, s);
            continue;
        }
        // Each edge is a fraction of this control's size plus an offset. In an 800 wide parent,
        // anchors 0 and 1 with offsets 10 and -10 give edges 10 and 790, so 780 wide; a minimum of
        // 800 would push the right edge to 810.
        float l = c->_anchors[0] * _size.x + c->_offsets[0];
        float t = c->_anchors[1] * _size.y + c->_offsets[1];
        float r = c->_anchors[2] * _size.x + c->_offsets[2];
        float b = c->_anchors[3] * _size.y + c->_offsets[3];
        float w = std::max(r - l, min.x);
        float h = std::max(b - t, c->min_height_for_width(w));
        c->fit({l, t}, {w, h});
    }
}

void Control::layout_tree(Control& top, Rect2 rect) {
    // The number must be new and odd, so that no earlier measure is reused: 4 becomes 5, and 5
    // becomes 7. The increment after fit makes it even again, which turns cache reads off.
    s_layout_pass += (s_layout_pass & 1) ? 2 : 1;  // odd: inside a pass
    top.fit(rect.position(), rect.size());
    s_layout_pass += 1;
}

// ---------------------------------------------------------------- drawing

void Control::draw(Canvas&) {}

void Control::draw_tree(Canvas& canvas) {
    if (!_visible || _queued) return;
    Rect2 r = rect();
    // A layer is pushed only when tint or scale differs from the default. It wraps the children
    // too, so both effects reach the whole subtree.
    bool layered = modulate != Color{} || scale != 1.0f;
    if (layered)
        canvas.push_layer(1.0f, scale, r.position() + (pivot_at_center ? r.size() * 0.5f : pivot), modulate);
    draw(canvas);
    if (custom_draw) custom_draw(canvas, r);
    // Pushed after the control's own look and custom_draw, so it limits the children only. The
    // pops below must mirror the pushes in reverse order.
    if (clip_contents) canvas.push_clip(r);
    // Under a clip, children wholly outside it are skipped (long scrolled lists).
    Rect2 visible = canvas.clip_rect();
    bool culling = visible.w < 1e8f;
    for (auto& c : _children) {
        if (culling) {
            Rect2 cr = c->rect();
            // Strict comparisons keep a child that just touches the clip's edge. A skipped child
            // takes its whole subtree with it.
            if (cr.bottom() < visible.y || cr.y > visible.bottom() || cr.right() < visible.x ||
                cr.x > visible.right())
                continue;
        }
        c->draw_tree(canvas);
    }
    if (clip_contents) canvas.pop_clip();
    if (layered) canvas.pop_layer();
}

// ---------------------------------------------------------------- input

bool Control::on_pointer(const PointerEvent& event) {
    return on_gui_input ? on_gui_input(event) : false;
}

bool Control::wants_drag(Vec2, Vec2) {
    return false;
}

void Control::_set_hovered(bool h) {
    if (_hovered == h) return;
    // Stored before the callback, so is_hovered() already gives the new state inside it.
    _hovered = h;
    on_hover_changed(h);
}

// ---------------------------------------------------------------- theme

namespace {
// Null means no entry. An entry holding a null pointer still counts as found, so a null style box
// or font override ends the lookup instead of falling through to the themes.
template <class M>
auto find_override(const M& m, std::string_view name) -> const typename M::mapped_type* {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}
}  // namespace

// Ancestors lend their themes, but the variation and type name asked for stay this control's own.
// The nearest theme with a match wins.
std::shared_ptr<StyleBox> Control::theme_stylebox(std::string_view name) const {
    if (auto* o = find_override(_stylebox_overrides, name)) return *o;
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme)
            if (auto v = c->theme->lookup_stylebox(theme_type_variation, type_name(), name)) return v;
    return nullptr;
}

std::shared_ptr<Font> Control::theme_font(std::string_view name) const {
    if (auto* o = find_override(_font_overrides, name)) return *o;
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme) {
            if (auto v = c->theme->lookup_font(theme_type_variation, type_name(), name)) return v;
        }
    // Runs only after every theme on the chain lacked the named font, so a named font in a distant
    // theme beats the default font of a nearer one.
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme && c->theme->default_font) return c->theme->default_font;
    return Font::default_font();
}

float Control::theme_font_size(std::string_view name) const {
    if (auto* o = find_override(_font_size_overrides, name)) return *o;
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme)
            if (auto v = c->theme->lookup_font_size(theme_type_variation, type_name(), name)) return *v;
    // The nearest theme decides here, even when one further up has another default size; 16 is
    // used only when no theme is set on the chain.
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme) return c->theme->default_font_size;
    return 16.0f;
}

Color Control::theme_color(std::string_view name) const {
    if (auto* o = find_override(_color_overrides, name)) return *o;
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme)
            if (auto v = c->theme->lookup_color(theme_type_variation, type_name(), name)) return *v;
    // A shadow nobody has themed thus stays invisible, while other colours fall back to one that
    // shows.
    return name.find("shadow") != std::string_view::npos ? Color{0, 0, 0, 0} : Color{};
}

float Control::theme_constant(std::string_view name) const {
    if (auto* o = find_override(_constant_overrides, name)) return *o;
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme)
            if (auto v = c->theme->lookup_constant(theme_type_variation, type_name(), name)) return *v;
    return 0.0f;
}

std::shared_ptr<Texture> Control::theme_icon(std::string_view name) const {
    for (const Control* c = this; c; c = c->_parent)
        if (c->theme)
            if (auto v = c->theme->lookup_icon(theme_type_variation, type_name(), name)) return v;
    return nullptr;
}

void Control::add_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> box) {
    _stylebox_overrides[name] = std::move(box);
}
void Control::add_font_override(const std::string& name, std::shared_ptr<Font> font) {
    _font_overrides[name] = std::move(font);
}
void Control::add_font_size_override(const std::string& name, float size) {
    _font_size_overrides[name] = size;
}
void Control::add_color_override(const std::string& name, Color color) {
    _color_overrides[name] = color;
}
void Control::add_constant_override(const std::string& name, float value) {
    _constant_overrides[name] = value;
}
void Control::remove_overrides() {
    _stylebox_overrides.clear();
    _font_overrides.clear();
    _font_size_overrides.clear();
    _color_overrides.clear();
    _constant_overrides.clear();
}

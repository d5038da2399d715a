/*
 * Ties a tree of controls to a window: it scales window pixels to UI units, routes pointer and key
 * input, moves keyboard focus, runs timers and tweens, and lays out and draws the tree. Input
 * enters through feed(), which sends keys to focus navigation or key_input and turns pointer
 * events into feed_pointer() calls. A press that a control takes captures the pointer until
 * release or cancel. Hover, capture and focus are held as guarded references, since controls can
 * be destroyed while handling events. Controls queued for deletion are removed at the end of
 * feed_pointer() and process(), not in the middle of dispatch.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_slider.h"

UiRoot::UiRoot() : _top("UiRoot") {
    _top._root = this;
    _top.mouse_filter = MouseFilter::IGNORE;
    // Gives the scale and visible area valid values before the first resize event.
    set_window_size(720, 1280);
}

UiRoot::~UiRoot() {
    // Emptying the tree here, in the destructor's body, means the root's other members still exist
    // while the controls are destroyed.
    _top.clear_children();
    _top._root = nullptr;
}

void UiRoot::set_window_size(int w, int h) {
    // At least one pixel each way keeps the scale above zero, as _rescale() divides by it.
    _width = std::max(1, w);
    _height = std::max(1, h);
    _rescale();
}

void UiRoot::set_pixel_ratio(float ratio) {
    _pixel_ratio = std::isfinite(ratio) && ratio > 0.0f ? ratio : 1.0f;
    _rescale();
}

// Finds _scale, the window pixels per UI unit, and from it the visible area in units. The base
// scale fits the whole base area into the window; least is a floor under it for small or flat
// windows. At a scale of 2, an 800 by 1600 window shows 400 by 800 units.
void UiRoot::_rescale() {
    const float base = std::min(float(_width) / BASE_WIDTH, float(_height) / BASE_HEIGHT);
    // A phone in landscape would get a unit of a third of a CSS pixel from the base
    // alone (390 / 1280): text and buttons too small to read or hit.
    const float short_px = float(std::min(_width, _height));
    // The second limit leaves at least FEWEST_ACROSS units along the short side at this scale.
    const float narrow = std::min(LEAST_UNIT_POINTS * _pixel_ratio, short_px / FEWEST_ACROSS);
    const float least = std::min(std::max(short_px / BASE_WIDTH, narrow), MIN_UNIT_POINTS * _pixel_ratio);
    _scale = std::max(base, least);
    _visible = {float(_width) / _scale, float(_height) / _scale};
}

// ---------------------------------------------------------------- input

bool UiRoot::feed(const InputEvent& e) {
    // The filter sees these keys before navigation does. Keys that neither takes go on to
    // key_input below.
    if (e.is_navigation_key() || (e.type == EventType::KEY_ENTER && focused())) {
        if (key_filter && key_filter(e)) return true;
        if (_navigate(e)) return true;
    }
    if (e.is_key()) {
        // Listeners cannot mark the key as taken; the caller gets false either way.
        key_input.emit(e);
        return false;
    }
    PointerEvent p;
    p.position = to_ui({e.x, e.y});
    switch (e.type) {
        case EventType::RESIZED:
            set_window_size(e.width, e.height);
            return false;
        case EventType::POINTER_PRESS:
            p.kind = PointerEvent::PRESS, p.held = true;
            break;
        case EventType::POINTER_RELEASE:
            p.kind = PointerEvent::RELEASE;
            break;
        case EventType::POINTER_MOTION:
            p.kind = PointerEvent::MOTION, p.held = e.pressed;
            break;
        case EventType::WHEEL:
            p.kind = PointerEvent::WHEEL, p.wheel = {e.wheel_x, e.wheel_y};
            break;
        default:
            return false;
    }
    return feed_pointer(p);
}

// Finds the deepest control under the point. Children are tried last to first, so the later of two
// overlapping siblings wins. A child may be hit outside its parent's rectangle unless the parent
// clips, and an IGNORE control can still have children that are hit.
Control* UiRoot::_hit(Control* c, Vec2 p) {
    if (!c->_visible || c->_queued) return nullptr;
    Rect2 r = c->rect();
    bool inside = r.contains(p);
    if (c->clip_contents && !inside) return nullptr;
    for (auto it = c->_children.rbegin(); it != c->_children.rend(); ++it)
        if (Control* h = _hit(it->get(), p)) return h;
    return (inside && c->mouse_filter != MouseFilter::IGNORE) ? c : nullptr;
}

Control* UiRoot::hit_test(Vec2 p) {
    return _hit(&_top, p);
}

void UiRoot::_set_hovered(Control* c) {
    // Null if the previously hovered control has been destroyed, in which case there is nobody to
    // tell that the pointer left.
    Control* old = _hovered.get();
    if (old == c) return;
    if (old) old->_set_hovered(false);
    _hovered = c ? Guarded<Control>(c, c->_life) : Guarded<Control>();
    if (c) c->_set_hovered(true);
}

// Offers the event to `from` and its ancestors; a control takes it by handling it or
// by stopping the pointer. Controls that IGNORE the pointer are skipped.
bool UiRoot::_dispatch_up(Control* from, const PointerEvent& e, Control** taker) {
    for (Control* c = from; c; c = c->_parent) {
        if (c->mouse_filter == MouseFilter::IGNORE) continue;
        // The handler may destroy c, so the guard is checked before c is touched again. In that
        // case taker stays unset and nothing is captured.
        Guarded<Control> guard(c, c->_life);
        bool handled = c->on_pointer(e);
        if (!guard.get()) return true;  // destroyed while handling: it was for the UI
        // Wheels go on up to a control that uses them (a scroll view behind a button).
        bool stops = c->mouse_filter == MouseFilter::STOP && e.kind != PointerEvent::WHEEL;
        if (handled || stops) {
            if (taker) *taker = c;
            return true;
        }
    }
    return false;
}

bool UiRoot::feed_pointer(const PointerEvent& e) {
    // A broken backend or page could send NaN or infinite coordinates: drop them.
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y) || !std::isfinite(e.wheel.x) ||
        !std::isfinite(e.wheel.y))
        return false;
    bool taken = false;
    // Hover is updated before dispatch and follows the pointer even during a capture.
    if (e.kind != PointerEvent::WHEEL && e.kind != PointerEvent::CANCEL) _set_hovered(hit_test(e.position));
    switch (e.kind) {
        case PointerEvent::PRESS: {
            if (Control* old = _captured.get()) {  // a press without its release: end the old one
                PointerEvent cancel = e;
                cancel.kind = PointerEvent::CANCEL;
                old->on_pointer(cancel);
            }
            _captured.reset();
            _unhandled_press = false;
            _press_position = e.position;
            Control* taker = nullptr;
            // The tree is tested again here, because the cancel above may have changed it.
            taken = _dispatch_up(hit_test(e.position), e, &taker);
            // From here motion and release go to the taker, even when the pointer leaves its
            // rectangle.
            if (taker) _captured = Guarded<Control>(taker, taker->_life);
            if (!taken) {
                // Remembered so the rest of this gesture also goes to unhandled_pointer, even if
                // it passes over a control.
                _unhandled_press = true;
                unhandled_pointer.emit(e);
            }
            break;
        }
        case PointerEvent::MOTION: {
            if (Control* c = _captured.get()) {
                // An ancestor may take over the press (a scroll view dragged from a button).
                for (Control* a = c->_parent; a && e.held; a = a->_parent) {
                    if (!a->wants_drag(_press_position, e.position)) continue;
                    PointerEvent cancel = e;
                    cancel.kind = PointerEvent::CANCEL;
                    c->on_pointer(cancel);
                    // The ancestor gets the press at its original position, then the current
                    // motion below. For a press at y 500 now dragged to 470, it sees a press at
                    // 500 and a motion to 470, so the distance already moved is not lost.
                    PointerEvent press = e;
                    press.kind = PointerEvent::PRESS;
                    press.position = _press_position;
                    a->on_pointer(press);
                    _captured = Guarded<Control>(a, a->_life);
                    c = a;
                    break;
                }
                c->on_pointer(e);
                taken = true;
            } else if (_unhandled_press) {
                unhandled_pointer.emit(e);
            } else {
                taken = _dispatch_up(hit_test(e.position), e, nullptr);
                if (!taken) unhandled_pointer.emit(e);
            }
            break;
        }
        case PointerEvent::RELEASE:
        case PointerEvent::CANCEL: {
            if (Control* c = _captured.get()) {
                // Released before the handler runs, so an event fed from inside it finds no
                // capture. A release that follows neither a captured nor an unhandled press is
                // dropped.
                _captured.reset();
                c->on_pointer(e);
                taken = true;
            } else if (_unhandled_press) {
                unhandled_pointer.emit(e);
            }
            _unhandled_press = false;
            break;
        }
        case PointerEvent::WHEEL:
            taken = _dispatch_up(hit_test(e.position), e, nullptr);
            if (!taken) unhandled_pointer.emit(e);
            break;
    }
    // Done after dispatch, so a handler can queue its own control and still finish running.
    _flush_free_queue();
    return taken;
}

// ---------------------------------------------------------------- frame

void UiRoot::_flush_free_queue() {
    // Freeing may queue more (a dialog closing its children): repeat until empty.
    while (!_free_queue.empty()) {
        // Working on a moved-out queue lets removals add to _free_queue without disturbing this
        // loop. Guards of controls already gone, for example with their parent, give null and are
        // skipped.
        auto queue = std::move(_free_queue);
        _free_queue.clear();
        for (auto& g : queue)
            if (Control* c = g.get())
                if (Control* p = c->_parent) p->remove_child(c);
    }
}

void UiRoot::process(double delta) {
    _timers.process(delta);
    _tweens.process(delta);
    // Last, so that controls queued by timers or tweens go in the same step.
    _flush_free_queue();
}

void UiRoot::layout() {
    Control::layout_tree(_top, {0, 0, _visible.x, _visible.y});
}

void UiRoot::draw(Canvas& canvas) {
    // Layout comes first so that drawing and the focus check below use current rectangles.
    layout();
    canvas.begin(_width, _height, _scale);
    _top.draw_tree(canvas);
    // The focus ring over everything, while its control is still one to focus.
    Control* f = focused();
    if (f && f->is_visible_in_tree()) {
        const auto list = focusables();
        if (std::find(list.begin(), list.end(), f) != list.end()) {
            BoxPaint ring;
            ring.border = FOCUS_RING;
            ring.border_width = {4, 4, 4, 4};
            ring.radius = {14, 14, 14, 14};
            const Rect2 r = f->rect();
            // The ring stands 6 units outside the control on each side: 100 by 40 becomes 112 by
            // 52.
            canvas.draw_box({r.x - 6, r.y - 6, r.w + 12, r.h + 12}, ring);
        }
    }
}

// ---------------------------------------------------------------- keyboard focus

namespace {

bool can_focus(const Control& c) {
    if (auto* b = dynamic_cast<const Button*>(&c)) return !b->disabled();
    return dynamic_cast<const HSlider*>(&c) != nullptr;
}

// Collects in tree order, parents before their children, which is also the order of Tab. The clip
// shrinks at each clipping ancestor, so a control scrolled out of sight, or showing 1 unit or less
// either way, is left out. Its children are still searched, and the starting control itself is not
// listed.
void collect_focusables(Control& c, Rect2 clip, std::vector<Control*>& out) {
    for (auto& child : c.children()) {
        if (child->is_queued_for_deletion() || !child->visible()) continue;
        const Rect2 r = child->rect().intersection(clip);
        if (can_focus(*child) && r.w > 1.0f && r.h > 1.0f) out.push_back(child.get());
        collect_focusables(*child, child->clip_contents ? clip.intersection(child->rect()) : clip, out);
    }
}

// The later modal in tree order wins, and one nested inside another beats the outer one. This
// keeps keyboard focus within the dialog found last.
Control* last_modal(Control& c) {
    Control* found = nullptr;
    for (auto& child : c.children()) {
        if (child->is_queued_for_deletion() || !child->visible()) continue;
        if (child->modal) found = child.get();
        if (Control* inner = last_modal(*child)) found = inner;
    }
    return found;
}

}  // namespace

Control* UiRoot::_focus_scope() {
    Control* m = last_modal(_top);
    return m ? m : &_top;
}

std::vector<Control*> UiRoot::focusables() {
    std::vector<Control*> out;
    Control* scope = _focus_scope();
    collect_focusables(*scope, {0.0f, 0.0f, _visible.x, _visible.y}, out);
    return out;
}

void UiRoot::set_focus(Control* c) {
    // Setting the same focus again neither scrolls nor emits.
    if (c == focused()) return;
    _focused = c ? Guarded<Control>(c, c->lifetime()) : Guarded<Control>();
    if (c) {
        // Into view inside the scroll containers it is in.
        for (Control* p = c->parent(); p; p = p->parent())
            if (auto* s = dynamic_cast<ScrollContainer*>(p)) s->ensure_visible(c);
        focus_changed.emit(c);
    }
}

// Returns true when the key was used. A focused control that has been hidden, disabled or shut out
// by a modal is no longer in the list, so it counts as having no focus.
bool UiRoot::_navigate(const InputEvent& e) {
    const auto list = focusables();
    if (list.empty()) return false;
    Control* f = focused();
    auto at = std::find(list.begin(), list.end(), f);
    if (at == list.end()) {
        // Not on anything here yet: the first key finds the primary button.
        if (e.type == EventType::KEY_ENTER || e.type == EventType::KEY_SPACE) return false;
        // The first push button of the ordinary look, else the first push button.
        Control* primary = nullptr;
        // The first pass accepts only buttons without a theme variation, the second any button
        // that is not a toggle.
        for (bool ordinary_only : {true, false}) {
            for (Control* c : list)
                if (auto* b = dynamic_cast<Button*>(c);
                    b && !b->toggle_mode && (!ordinary_only || b->theme_type_variation.empty())) {
                    primary = c;
                    break;
                }
            if (primary) break;
        }
        // With only toggles or sliders present, the first control in the list is taken.
        if (!primary) primary = list.front();
        set_focus(primary);
        // This key is spent on gaining focus; moving on takes another.
        return true;
    }
    const size_t i = size_t(at - list.begin());
    auto* slider = dynamic_cast<HSlider*>(f);
    switch (e.type) {
        case EventType::KEY_ENTER:
        case EventType::KEY_SPACE:
            if (auto* b = dynamic_cast<Button*>(f)) {
                b->activate();
                return true;
            }
            return false;
        case EventType::KEY_LEFT:
        case EventType::KEY_RIGHT:
            if (slider) {
                // A slider without a step moves by a twentieth of its range: 0 to 100 gives 5 per
                // key.
                const double step =
                    slider->step > 0.0 ? slider->step : (slider->max_value - slider->min_value) / 20.0;
                slider->set_value(slider->value() + (e.type == EventType::KEY_RIGHT ? step : -step));
                return true;
            }
            [[fallthrough]];
        case EventType::KEY_UP:
        case EventType::KEY_DOWN:
        case EventType::KEY_TAB: {
            // For Tab, e.pressed selects the backward direction.
            const bool back = e.type == EventType::KEY_LEFT || e.type == EventType::KEY_UP ||
                              (e.type == EventType::KEY_TAB && e.pressed);
            // Wraps at both ends. Adding the size before subtracting keeps the unsigned index from
            // going below zero: in a list of 5, back from 0 gives 4 % 5 = 4, and forward from 4
            // gives 5 % 5 = 0.
            set_focus(list[(back ? i + list.size() - 1 : i + 1) % list.size()]);
            return true;
        }
        default:
            return false;
    }
}

// ---------------------------------------------------------------- introspection

namespace {
// Lists descendants with each parent ahead of its children, so the depths are enough to rebuild
// the tree. Hidden controls are listed with visible false, while those queued for deletion are
// left out with everything below them.
void walk(const Control& c, int depth, std::vector<UiNodeInfo>& out) {
    for (auto& child : c.children()) {
        if (child->is_queued_for_deletion()) continue;
        UiNodeInfo info;
        info.name = child->name();
        info.type = child->type_name();
        info.text = child->text_content();
        info.pressed = child->pressed_state();
        info.visible = child->is_visible_in_tree();
        info.disabled = child->disabled_state();
        info.rect = child->rect();
        info.depth = depth;
        out.push_back(std::move(info));
        walk(*child, depth + 1, out);
    }
}
}  // namespace

std::vector<UiNodeInfo> UiRoot::introspect() const {
    std::vector<UiNodeInfo> out;
    // The root control itself is not listed; its direct children have depth 0.
    walk(_top, 0, out);
    return out;
}

/*
 * Draws win percentages as a filled area and turns pointer positions back into plies. Both
 * directions spread the positions evenly over the width, the first at the left edge and the last
 * at the right, so _paint() and ply_at() must change together. Set the values before the ply,
 * which is clamped to the list held at that moment.
 */
#include "ui/eval_graph.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas.h"
#include "ui/ui_theme.h"

namespace {

constexpr Color BACK_BLACK = Color::hex(0x1c130c);
constexpr Color WHITE_AREA = Color(0.93f, 0.89f, 0.80f, 0.85f);
// Inaccuracy, mistake, blunder.
constexpr Color MARK_COLORS[4] = {Color::hex(0xffffff), Color::hex(0xe8c34a), Color::hex(0xe08a3a),
                                  Color::hex(0xd0453a)};

}  // namespace

EvalGraph::EvalGraph(std::string name) : Control(std::move(name)) {
    custom_draw = [this](Canvas& canvas, const Rect2& r) { _paint(canvas, r); };
}

void EvalGraph::set_values(std::vector<double> white_win_percent, std::vector<int> labels, int known) {
    _values = std::move(white_win_percent);
    _labels = std::move(labels);
    // Never more than the values held, which lets _paint() index any position below `_known`.
    _known = std::clamp(known, 0, static_cast<int>(_values.size()));
}

void EvalGraph::set_ply(int ply) {
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp is undefined when the
    // bounds cross.
    _ply = std::clamp(ply, 0, std::max(0, static_cast<int>(_values.size()) - 1));
}

int EvalGraph::ply_at(float x) const {
    const Rect2 r = rect();
    const int last = std::max(0, static_cast<int>(_values.size()) - 1);
    if (last == 0 || r.w <= 0) return 0;
    const float t = std::clamp((x - r.x) / r.w, 0.0f, 1.0f);
    // Rounds to the nearest ply: with 41 values over a width of 200, a point 52 from the left
    // gives 10.4 and so ply 10.
    return std::clamp(static_cast<int>(std::lround(t * last)), 0, last);
}

bool EvalGraph::on_pointer(const PointerEvent& e) {
    if (e.kind == PointerEvent::PRESS || (e.kind == PointerEvent::MOTION && e.held)) {
        const int p = ply_at(e.position.x);
        // A press reports even the ply already shown, a drag only a change. The ply is stored
        // first, so the callback sees the new one.
        if (p != _ply || e.kind == PointerEvent::PRESS) {
            set_ply(p);
            if (on_pick) on_pick(p);
        }
        return true;
    }
    return e.kind == PointerEvent::RELEASE;
}

void EvalGraph::_paint(Canvas& canvas, const Rect2& r) const {
    canvas.draw_rect(r, BACK_BLACK);
    const int last = static_cast<int>(_values.size()) - 1;
    // A single position would make x_of divide by zero, so only the background is drawn.
    if (last < 1) return;
    auto x_of = [&](int i) { return r.x + r.w * static_cast<float>(i) / static_cast<float>(last); };
    auto y_of = [&](double wp) {
        return r.y + r.h * (1.0f - static_cast<float>(std::clamp(wp, 0.0, 100.0) / 100.0));
    };
    // White's area: one quad per ply span, down to the bottom edge.
    const int shown = std::max(1, _known) - 1;
    // A span needs both its ends known: 5 known positions give 4 quads, 0 or 1 give none.
    for (int i = 0; i < std::min(shown, last); ++i) {
        const std::vector<Vec2> quad = {{x_of(i), y_of(_values[static_cast<size_t>(i)])},
                                        {x_of(i + 1), y_of(_values[static_cast<size_t>(i + 1)])},
                                        {x_of(i + 1), r.bottom()},
                                        {x_of(i), r.bottom()}};
        canvas.draw_polygon(quad, WHITE_AREA);
    }
    canvas.draw_rect({r.x, r.y + r.h * 0.5f - 1.0f, r.w, 2.0f},
                     UiTheme::with_alpha(UiTheme::GOLD_DARK, 0.8f));
    // Marks, then the line of the ply shown.
    for (size_t i = 0; i < _labels.size() && static_cast<int>(i) + 1 < _known; ++i) {
        const int label = _labels[i];
        if (label <= 0 || label > 3) continue;
        // Label i belongs to the move from position i to i + 1, so its mark sits on the position
        // reached.
        const float cx = x_of(static_cast<int>(i) + 1), cy = y_of(_values[i + 1]);
        const float s = 5.0f;
        canvas.draw_polygon({{cx - s, cy}, {cx, cy - s}, {cx + s, cy}, {cx, cy + s}}, MARK_COLORS[label]);
    }
    canvas.draw_rect({x_of(_ply) - 1.5f, r.y, 3.0f, r.h}, UiTheme::GOLD);
}

// The evaluation graph of a reviewed game: White's winning chances over the plies
// (the upper half White's, the lower Black's), a dot on every marked move in its
// label's colour and a line at the ply shown. A tap or a drag jumps to the ply
// under the pointer.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/ui_control.h"

class EvalGraph : public Control {
public:
    static constexpr float MIN_HEIGHT = 120.0f;

    explicit EvalGraph(std::string name = "");
    const char* type_name() const override { return "EvalGraph"; }

    // White's win percentage (0 .. 100) per position, the start first; `labels`
    // per move (0 good .. 3 blunder); `known` positions counted from the start.
    void set_values(std::vector<double> white_win_percent, std::vector<int> labels, int known);
    void set_ply(int ply);
    int ply() const { return _ply; }

    // Called with the ply under a tap or drag.
    std::function<void(int ply)> on_pick;

    // The ply at UI point `x` of the graph's rectangle.
    int ply_at(float x) const;

    bool on_pointer(const PointerEvent& event) override;
    Vec2 content_min_size() override { return {0.0f, MIN_HEIGHT}; }

private:
    void _paint(Canvas& canvas, const Rect2& rect) const;

    std::vector<double> _values;
    std::vector<int> _labels;
    int _known = 0;
    int _ply = 0;
};

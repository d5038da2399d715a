// Containers: controls that size and place their children by the children's
// minimum sizes and size flags. Boxes in a row or column, a grid, centring,
// margins, a styled panel, and a vertically scrolling view.
#pragma once

#include <array>
#include <vector>

#include "platform/ui/ui_control.h"

// Containers let pointer events through to their parent unless a child takes them.
class Container : public Control {
public:
    explicit Container(std::string name = "");
    const char* type_name() const override { return "Container"; }

protected:
    // Puts `c` into `slot` (parent-relative) following its size flags.
    static void place(Control* c, Rect2 slot);
};

// ---- Rows and columns ----
// Children one after another with `separation` between them. Children with EXPAND
// along the box's direction share the spare room by their stretch ratios (a child
// is never given less than its minimum); without any, `alignment` places the group.
class BoxContainer : public Container {
public:
    enum class Alignment : uint8_t { BEGIN, CENTER, END };
    BoxContainer(bool vertical, std::string name);
    float separation = 4.0f;
    Alignment alignment = Alignment::BEGIN;
    bool vertical() const { return _vertical; }

    void layout_children() override;

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float width) override;

private:
    // Lengths along the box's direction for the children, given the room.
    std::vector<float> _lengths(const std::vector<Control*>& kids, float room, float cross);
    bool _vertical;
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "", float sep = 4.0f) : BoxContainer(true, std::move(name)) {
        separation = sep;
    }
    const char* type_name() const override { return "VBoxContainer"; }
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "", float sep = 4.0f) : BoxContainer(false, std::move(name)) {
        separation = sep;
    }
    const char* type_name() const override { return "HBoxContainer"; }
};

// ---- Grid ----
// Children fill rows of `columns` cells, in order. A column is as wide as its widest
// child's minimum; columns holding a child with horizontal EXPAND share the spare
// width equally; rows likewise with vertical EXPAND.
class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = "", int columns = 1);
    const char* type_name() const override { return "GridContainer"; }
    int columns = 1;
    float h_separation = 4.0f;
    float v_separation = 4.0f;

    void layout_children() override;

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float width) override;

private:
    std::vector<float> _column_widths(const std::vector<Control*>& kids, float width);
    std::vector<float> _row_heights(const std::vector<Control*>& kids, const std::vector<float>& widths);
};

// ---- Centre, margins, panel ----
// Each child at its minimum size, centred.
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "") : Container(std::move(name)) {}
    const char* type_name() const override { return "CenterContainer"; }
    void layout_children() override;

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float width) override;
};

// Children fill the rectangle inset by `margins` (left, top, right, bottom).
class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "", float all = 0.0f);
    const char* type_name() const override { return "MarginContainer"; }
    std::array<float, 4> margins{0, 0, 0, 0};
    void layout_children() override;

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float width) override;
    // The insets in use (margins here; the style box's content margins for a panel).
    virtual std::array<float, 4> _insets() const { return margins; }
};

// A box drawn with the theme's style box "panel"; children fill its content rect
// (the style box's content margins). Takes the presses that land on it.
class PanelContainer : public MarginContainer {
public:
    explicit PanelContainer(std::string name = "");
    const char* type_name() const override { return "PanelContainer"; }
    void draw(Canvas& canvas) override;

protected:
    std::array<float, 4> _insets() const override;
};

// ---- Scrolling ----
// Shows its first visible child at the child's full height for the view's width
// (or the view's height, when taller), scrolled vertically; no horizontal
// scrolling. The wheel, a drag anywhere (also one starting on a button inside,
// once it moves mostly up or down past drag_threshold) and the scroll bar's
// grabber move it. The bar,
// drawn with style boxes "scroll" (track) and "grabber" / "grabber_highlight" /
// "grabber_pressed" of the theme type "VScrollBar", appears only when the content
// is taller than the view and takes room at the right edge.
class ScrollContainer : public Container {
public:
    explicit ScrollContainer(std::string name = "");
    const char* type_name() const override { return "ScrollContainer"; }

    // ---- Position ----
    float scroll() const { return _scroll; }
    void set_scroll(float y);  // clamped to 0..max_scroll()
    float max_scroll() const { return std::max(0.0f, _content_height - size().y); }
    // Scrolls to the end once the next layout has sized the content.
    void scroll_to_bottom() { _to_bottom = true; }
    // Scrolls the least amount that brings `c` (a descendant) fully into view.
    void ensure_visible(const Control* c);
    float wheel_step = 80.0f;
    float drag_threshold = 10.0f;
    // The bar's width when the theme gives its track no content margins.
    float bar_width = 12.0f;

    void layout_children() override;
    void draw(Canvas& canvas) override;
    bool on_pointer(const PointerEvent& event) override;
    bool wants_drag(Vec2 press_position, Vec2 position) override;

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float) override { return 0.0f; }

private:
    Control* _content() const;
    float _bar_width() const;
    Rect2 _grabber_rect() const;  // window UI units
    std::shared_ptr<StyleBox> _bar_style(const std::string& name) const;

    float _scroll = 0.0f;
    float _content_height = 0.0f;
    bool _bar_shown = false;
    bool _to_bottom = false;
    enum class Drag : uint8_t { NONE, PENDING, CONTENT, BAR } _drag = Drag::NONE;
    Vec2 _press{};
    float _press_scroll = 0.0f;
    bool _bar_hover = false;
};

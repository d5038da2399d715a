// The base of the full-window pages. A screen holds the way to other screens
// (`nav`), answers the back request, and offers the safe margins and a centred column.
// It fills the window and lets presses through its empty areas (to the board).
//
// How a screen is built (every screen follows this pattern):
//  1. Main makes it from its row in the screen table (ui/screens.h), usually as
//     `explicit X(Navigator& nav)`: the constructor only stores what it is given;
//     it builds no widgets (it is not in the tree yet, so it has no window size).
//  2. Main names it, adds it on top of the UI root and then calls build(). build()
//     makes the widgets from the current settings and data, usually into
//     centered_column(...) or directly under the screen; root() and the window's
//     visible size are available there.
//  3. Layout follows the window by itself: containers re-lay out every frame, the
//     centred column's width and the safe margins are recomputed by layout. A
//     screen that arranges itself differently by shape (portrait, landscape)
//     overrides resized(visible_size), which runs once after build() and again
//     whenever the visible size changes. It runs inside layout, so it sets sizes,
//     positions, flags and what is shown, but adds or removes no controls: build
//     every shape's parts in build() and show the ones that fit.
//  4. Signals: keep every Connection in `links` (or a member Connections of your
//     own): they end with the screen, so a late event never reaches it. Timers and
//     tweens take lifetime() of the screen (or of the widget they animate). Kit
//     widgets keep their own handlers' connections.
//  5. The screen is discarded (destroyed) when Main shows another one; dialogs
//     opened on it go with it without announcing `closed`. Put leaving steps in
//     the destructor, or in leaving(), which Main calls just before taking the
//     screen off the tree (the UI is still intact there).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_control.h"
#include "platform/window/events.h"

class Navigator;

class Screen : public Control {
public:
    explicit Screen(Navigator& nav, std::string name = "");
    ~Screen() override;

    // Shows other screens, starts and continues games.
    Navigator& nav;

    // ---- Life ----
    // Makes the widgets; called by Main once the screen is in the tree.
    virtual void build() {}
    // The window's visible size (UI units) after build() and after every change of it.
    virtual void resized(Vec2 /*visible_size*/) {}
    // Called by Main just before the screen is taken off the tree for another one.
    virtual void leaving() {}
    // Every frame while the screen is shown, after the session and the UI's timers
    // and tweens have run, with the frame's duration in seconds.
    virtual void process(double /*delta*/) {}
    // True while the screen has work for every frame even when nothing moves (the
    // review's analysis): the frame loop then does not rest. The base: false.
    virtual bool working() const { return false; }

    // ---- Back ----
    // The answer to the back request and Escape; true when handled. The base shows
    // the main menu; a screen whose way back leads elsewhere overrides it.
    virtual bool go_back();
    // A navigation key (arrows, Home, End, Tab, Space) before the focus ring takes
    // it, while no dialog is open; true when the screen used it. The base: false.
    virtual bool on_key(const InputEvent& /*event*/) { return false; }

    // ---- Layout helpers ----
    // Left, top, right, bottom margins clear of the display's cut-outs, each >= 16.
    std::array<float, 4> safe_margins() const;
    // Adds a column (spacing `sep`) centred in the area inside the safe margins, at
    // least min(max_width, visible width - left - right margins) wide, and answers
    // it for the caller to fill. Its width follows the window; when it is taller
    // than that area it scrolls ("ColumnScroll").
    VBoxContainer* centered_column(float max_width = 620.0f, float sep = 16.0f);

    // Changes the widest a column of centered_column() grows (from resized()).
    void set_column_width(VBoxContainer* column, float max_width);
    // True on a window too low for a page laid out for an upright one (a phone held
    // sideways, a small window): under LOW_HEIGHT units.
    static constexpr float LOW_HEIGHT = 1000.0f;
    bool low_window() const { return visible_size().y < LOW_HEIGHT; }

    // The window's visible size in UI units (720 x 1280 before the screen is shown).
    Vec2 visible_size() const;

    // For a screen that places its parts by hand (the game, the review): the window
    // in UI units, the edges of the part clear of the cut-outs, and its shape.
    struct LayoutFrame {
        float w = 0.0f, h = 0.0f;                                    // the visible size
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;  // inside the safe margins
        bool landscape = false;                                      // clearly wider than high
    };
    LayoutFrame layout_frame() const;
    // Puts `c` at (x, y) in the screen with the size (w, h), negatives taken as 0.
    static void place(Control* c, float x, float y, float w, float h);
    // For resized(): lays the parts of `grid` (its children) side by side, each
    // `part_width` wide (down to `least_width` where the window is narrower),
    // where one under the other they and `other_height` (what else the screen's
    // column holds; `other_width` beside them, a panel's margins) would be taller than the room inside the
    // safe margins and the width has room for them (a phone held sideways, a small window); else one under
    // the other, as wide as the column. True when side by side.
    bool side_by_side(GridContainer* grid, float part_width, float least_width, float other_height,
                      float other_width = 0.0f);

    void layout_children() override;

protected:
    Connections links;

private:
    struct ColumnSlot {
        Guarded<MarginContainer> margin;  // a rebuild may have removed it
        Guarded<VBoxContainer> column;
        float max_width;
    };
    std::vector<ColumnSlot> _columns;
    Vec2 _last_size{-1.0f, -1.0f};
};

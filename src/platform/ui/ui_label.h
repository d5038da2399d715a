// Text labels: one or more lines in the theme's font, size and colour (type
// "Label"), aligned in their rectangle, optionally wrapping between words or cut
// off with an ellipsis on one line, with an optional soft shadow.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_control.h"

// Theme entries (type "Label"): font "font", font size "font_size", colours
// "font_color" and "font_shadow_color", constants "shadow_offset_x",
// "shadow_offset_y", "shadow_outline_size" (the shadow's spread) and "line_spacing".
class Label : public Control {
public:
    explicit Label(std::string text = "", std::string name = "");
    const char* type_name() const override { return "Label"; }

    const std::string& text() const { return _text; }
    void set_text(std::string text) { _text = std::move(text); }
    HAlign h_align = HAlign::LEFT;
    VAlign v_align = VAlign::TOP;
    // Breaks lines between words to fit the width; the label then asks for no
    // minimum width and for as many lines' height as the width needs.
    bool autowrap = false;
    // Shows one line cut off with an ellipsis when too wide; no minimum width.
    bool ellipsis = false;

    // The lines as drawn at the current width.
    std::vector<std::string> lines();
    float line_height() const;

    void draw(Canvas& canvas) override;
    std::string text_content() const override { return _text; }

protected:
    Vec2 content_min_size() override;
    float content_height_for_width(float width) override;

private:
    const std::vector<std::string>& _lines_at(float width);

    std::string _text;
    // The last line breaking, kept while its inputs stay the same.
    struct {
        std::string text;
        const Font* font = nullptr;
        float size = 0.0f, width = -1.0f;
        bool wrap = false, cut = false;
        std::vector<std::string> lines;
    } _cache;
};

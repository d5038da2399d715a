// Plain visual controls: an image (TextureRect) and a coloured rectangle
// (ColorRect), both also usable as backdrops and spacers.
#pragma once

#include <array>
#include <memory>

#include "platform/ui/ui_control.h"

class TextureRect : public Control {
public:
    enum class Stretch : uint8_t {
        SCALE,                 // fill the rectangle
        KEEP_CENTERED,         // the image's size, centred
        KEEP_ASPECT_CENTERED,  // as large as fits, aspect kept, centred
    };
    explicit TextureRect(std::shared_ptr<Texture> texture = nullptr, std::string name = "");
    const char* type_name() const override { return "TextureRect"; }
    std::shared_ptr<Texture> texture;
    Stretch stretch = Stretch::SCALE;
    // True: the image's size is the minimum size; false: only min_size() counts.
    bool use_texture_size = false;
    void draw(Canvas& canvas) override;

protected:
    Vec2 content_min_size() override;
};

// An image drawn as a nine-slice over the whole rectangle (frames, borders).
// Lets the pointer through by default.
class NinePatchRect : public Control {
public:
    explicit NinePatchRect(std::shared_ptr<Texture> texture = nullptr, std::string name = "");
    const char* type_name() const override { return "NinePatchRect"; }
    std::shared_ptr<Texture> texture;
    std::array<float, 4> margins{0, 0, 0, 0};  // image pixels: left, top, right, bottom
    bool draw_center = true;
    void draw(Canvas& canvas) override {
        canvas.draw_nine_slice(texture.get(), rect(), margins, draw_center);
    }
};

class ColorRect : public Control {
public:
    explicit ColorRect(Color color = {}, std::string name = "");
    const char* type_name() const override { return "ColorRect"; }
    Color color;
    void draw(Canvas& canvas) override { canvas.draw_rect(rect(), color); }
};

/*
 * Draws a texture stretched, centred or fitted into a control's rectangle, and sets up the
 * constructors of the nine-slice and plain colour controls. The stretch mode affects drawing,
 * while use_texture_size alone decides whether the image's size counts in layout.
 */
#include "platform/ui/ui_rects.h"

#include <algorithm>

#include "platform/scene/texture.h"

TextureRect::TextureRect(std::shared_ptr<Texture> tex, std::string name)
    : Control(std::move(name)), texture(std::move(tex)) {
    mouse_filter = MouseFilter::PASS;
}

Vec2 TextureRect::content_min_size() {
    if (!use_texture_size || !texture) return {};
    return {float(texture->width()), float(texture->height())};
}

void TextureRect::draw(Canvas& canvas) {
    // Also keeps the aspect case below from dividing by zero.
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    Rect2 r = rect();
    float tw = float(texture->width()), th = float(texture->height());
    switch (stretch) {
        case Stretch::SCALE:
            break;
        case Stretch::KEEP_CENTERED:
            // An image larger than the rectangle overhangs it equally on opposite sides.
            r = {r.x + (r.w - tw) * 0.5f, r.y + (r.h - th) * 0.5f, tw, th};
            break;
        case Stretch::KEEP_ASPECT_CENTERED: {
            // The smaller ratio wins so both sides fit: a 200 by 100 image in a 300 by 300
            // rectangle gets k = 1.5, is drawn 300 by 150 and starts 75 down.
            float k = std::min(r.w / tw, r.h / th);
            r = {r.x + (r.w - tw * k) * 0.5f, r.y + (r.h - th * k) * 0.5f, tw * k, th * k};
            break;
        }
    }
    canvas.draw_image(texture.get(), r);
}

NinePatchRect::NinePatchRect(std::shared_ptr<Texture> tex, std::string name)
    : Control(std::move(name)), texture(std::move(tex)) {
    mouse_filter = MouseFilter::IGNORE;
}

ColorRect::ColorRect(Color c, std::string name) : Control(std::move(name)), color(c) {}

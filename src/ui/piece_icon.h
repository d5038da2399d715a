// A chess piece drawn as a flat silhouette: the piece's turned profile mirrored into
// a front view, plus a few flat accents (the knight's head, the king's cross, the
// rook's merlons, the queen's crown and ball), each filled and outlined. The shapes
// come from the same point lists that build the 3D pieces (view/piece_meshes.h);
// no images are used.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/chess.h"
#include "platform/ui/ui_control.h"

class PieceIcon : public Control {
public:
    // Colours by the piece's colour.
    static constexpr Color IVORY_FILL = Color::hex(0xeee3cb);
    static constexpr Color IVORY_LINE = Color::hex(0x4a3420);
    static constexpr Color EBONY_FILL = Color::hex(0x2e2621);
    static constexpr Color EBONY_LINE = Color::hex(0xc9a14a);

    // One closed polygon of a piece's shape in icon space (a unit square, X right,
    // Y down, the piece standing on Y = 0.97 with its axis at X = 0.5), with the
    // triangles that fill it; `fillable` is false when it can't be triangulated as a
    // simple polygon (it is then only outlined).
    struct Shape {
        std::vector<Vec2> points;
        std::vector<std::array<int, 3>> triangles;
        bool fillable = false;
    };

    // Draws `piece` (a piece code: colour * 8 + type) at least `min_size` UI units
    // wide and high. Pointer events pass through to what lies beneath.
    explicit PieceIcon(int piece = Chess::W_KING, float min_size = 48.0f, std::string name = "");
    const char* type_name() const override { return "PieceIcon"; }

    int piece() const { return _piece; }
    void set_piece(int piece) { _piece = piece; }
    // On a plate: a rounded tile in the colour opposite to the piece's behind it,
    // and the piece grown to fill the tile's height whatever its type (the captured
    // pieces, small and on a dark strip, stay legible this way).
    bool plate = false;
    static constexpr Color PLATE_LIGHT = Color::hex(0xe2d3b3);
    static constexpr Color PLATE_DARK = Color::hex(0x140d08);
    // The rectangle the piece's silhouette fills inside `rect` when drawn.
    Rect2 piece_rect(const Rect2& rect) const;

    // The polygons of a piece type in icon space, in drawing order, the body first:
    // computed on first use and shared by every icon (the same object on every call).
    // Codes other than 1..6 give an empty list.
    static const std::vector<std::vector<Vec2>>& shapes(int type);
    // The same polygons with their triangles and whether each is filled.
    static const std::vector<Shape>& shape_data(int type);

    // The outline's width in pixels for an icon drawn `side` pixels across.
    static float line_width(float side);
    // The unit square scaled into `rect`: its smaller side, centred.
    static Rect2 icon_square(const Rect2& rect);

    void draw(Canvas& canvas) override;

    // ---- Building steps (public for checking) ----
    // A point in piece units (x across, y up) mapped into icon space.
    static Vec2 _map(Vec2 p);
    // The points with every one closer than 0.0001 to the point kept before it dropped.
    static std::vector<Vec2> _clean(const std::vector<Vec2>& points);
    // `count` points round `center` (icon space) at `radius`, from angle 0 upward.
    static std::vector<Vec2> _circle(Vec2 center, float radius, int count = 10);

private:
    int _piece = Chess::W_KING;
};

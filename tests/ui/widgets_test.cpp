// The game screen's widgets: piece icon shapes and drawing, the player strip's
// captured pieces, lead, looks and thinking dots, the move list's rows, numbering,
// newest move and scrolling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/chess.h"
#include "platform/canvas/canvas.h"
#include "platform/math/polygon.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "ui/move_list.h"
#include "ui/piece_icon.h"
#include "ui/player_strip.h"
#include "ui/ui_theme.h"

namespace {

bool same_color(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
}

bool byte_color(const CanvasVertex& v, Color c) {
    auto b = [](float f) { return int(std::lround(f * 255.0f)); };
    return v.color[0] == b(c.r) && v.color[1] == b(c.g) && v.color[2] == b(c.b);
}

// Draws one icon of `piece` into a fresh canvas at `rect` (UI units = pixels).
Canvas draw_icon(int piece, Rect2 rect) {
    PieceIcon icon(piece, 10.0f);
    icon.set_position(rect.position());
    icon.set_size(rect.size());
    Canvas canvas;
    canvas.begin(400, 400, 1.0f);
    icon.draw(canvas);
    return canvas;
}

float area_of_triangles(const PieceIcon::Shape& s) {
    double a = 0.0;
    for (const auto& t : s.triangles)
        a += Polygon::signed_area({s.points[size_t(t[0])], s.points[size_t(t[1])], s.points[size_t(t[2])]});
    return float(a);
}

std::vector<std::string> texts(const std::vector<std::array<std::string, 3>>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r[0] + "|" + r[1] + "|" + r[2]);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- piece icons

TEST(PieceIcon, EveryShapeIsFilledByItsTrianglesAndShared) {
    const size_t polygons[7] = {0, 1, 2, 1, 4, 3, 2};  // body + accents per type
    for (int t = Chess::PAWN; t <= Chess::KING; ++t) {
        const auto& shapes = PieceIcon::shapes(t);
        ASSERT_EQ(shapes.size(), polygons[t]) << "type " << t;
        EXPECT_EQ(&shapes, &PieceIcon::shapes(t)) << "computed again for type " << t;
        const auto& data = PieceIcon::shape_data(t);
        EXPECT_EQ(&data, &PieceIcon::shape_data(t));
        ASSERT_EQ(data.size(), shapes.size());
        for (size_t i = 0; i < data.size(); ++i) {
            SCOPED_TRACE("type " + std::to_string(t) + " polygon " + std::to_string(i));
            EXPECT_TRUE(data[i].fillable);
            // The triangles cover the polygon exactly: their areas add up to its own.
            float whole = Polygon::signed_area(shapes[i]);
            EXPECT_GT(std::fabs(whole), 1e-4f);
            EXPECT_NEAR(area_of_triangles(data[i]), whole, std::fabs(whole) * 1e-3f);
            for (Vec2 p : shapes[i]) {
                EXPECT_GE(p.x, 0.0f);
                EXPECT_LE(p.x, 1.0f);
                EXPECT_GE(p.y, 0.0f);
                EXPECT_LE(p.y, 0.97f + 1e-6f);
            }
        }
    }
    EXPECT_TRUE(PieceIcon::shapes(0).empty());
    EXPECT_TRUE(PieceIcon::shapes(7).empty());
}

// Icons fill with their cached triangles: the same draw list as triangulating anew.
TEST(PieceIcon, CachedTrianglesDrawWhatTriangulatingDraws) {
    for (int t = Chess::PAWN; t <= Chess::KING; ++t)
        for (const auto& s : PieceIcon::shape_data(t)) {
            Canvas fresh, cached;
            fresh.begin(200, 200, 1.5f);
            cached.begin(200, 200, 1.5f);
            fresh.draw_polygon(s.points, PieceIcon::IVORY_FILL);
            cached.draw_polygon(s.points, s.triangles, PieceIcon::IVORY_FILL);
            ASSERT_FALSE(fresh.indices().empty());
            EXPECT_EQ(fresh.indices(), cached.indices());
            ASSERT_EQ(fresh.vertices().size(), cached.vertices().size());
            for (size_t i = 0; i < fresh.vertices().size(); ++i) {
                EXPECT_EQ(fresh.vertices()[i].x, cached.vertices()[i].x);
                EXPECT_EQ(fresh.vertices()[i].y, cached.vertices()[i].y);
            }
        }
    // A triangle naming a point that isn't there draws nothing.
    Canvas bad;
    bad.begin(100, 100, 1.0f);
    bad.draw_polygon({{0, 0}, {10, 0}, {0, 10}}, {{{0, 1, 3}}}, PieceIcon::IVORY_FILL);
    EXPECT_TRUE(bad.vertices().empty());
}

TEST(PieceIcon, BodiesAreTheMirroredProfilesStandingOnTheBaseLine) {
    for (int t = Chess::PAWN; t <= Chess::KING; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        const auto& body = PieceIcon::shapes(t)[0];
        ASSERT_GE(body.size(), 4u);
        EXPECT_NEAR(body.front().x, 0.5f, 1e-6f);
        EXPECT_NEAR(body.front().y, 0.97f, 1e-6f);
        EXPECT_EQ(body.front(), body.back());  // closed: the last point repeats the first
        for (size_t i = 1; i < body.size(); ++i) EXPECT_GE((body[i] - body[i - 1]).length(), 0.0001f);
        // Left and right halves mirror about X = 0.5.
        for (size_t i = 0; i < body.size(); ++i) {
            const Vec2 a = body[i], b = body[body.size() - 1 - i];
            EXPECT_NEAR(a.x - 0.5f, 0.5f - b.x, 1e-5f);
            EXPECT_NEAR(a.y, b.y, 1e-6f);
        }
    }
    // The pawn's top at height 0.615 lies at Y = 1 - 0.615 / 1.45 * 0.9 - 0.03.
    float top = 1.0f;
    for (Vec2 p : PieceIcon::shapes(Chess::PAWN)[0]) top = std::min(top, p.y);
    EXPECT_NEAR(top, 1.0f - 0.615f / 1.45f * 0.9f - 0.03f, 1e-5f);
}

TEST(PieceIcon, Accents) {
    auto top_of = [](const std::vector<Vec2>& p) {
        float y = 1.0f;
        for (Vec2 q : p) y = std::min(y, q.y);
        return y;
    };
    // The king's cross reaches Y of about 0.113.
    EXPECT_NEAR(top_of(PieceIcon::shapes(Chess::KING)[1]), 0.113f, 0.001f);
    // The knight's head faces left: its muzzle (the outline's +u end, 0.348 at v 0.6)
    // is the leftmost point, widened by 15%.
    const auto& head = PieceIcon::shapes(Chess::KNIGHT)[1];
    ASSERT_EQ(head.size(), 25u);
    Vec2 left = head[0];
    for (Vec2 p : head)
        if (p.x < left.x) left = p;
    EXPECT_NEAR(left.x, 0.5f - 1.15f * 0.348f, 1e-5f);
    EXPECT_NEAR(left.y, PieceIcon::_map({0.0f, 0.6f}).y, 1e-5f);
    // The queen's crown starts below the body's top and overlaps it; the ball floats above.
    const auto& queen = PieceIcon::shapes(Chess::QUEEN);
    float body_top = top_of(queen[0]);
    EXPECT_GT(queen[1].front().y, body_top);
    ASSERT_EQ(queen[2].size(), 10u);
    Vec2 c{0, 0};
    for (Vec2 p : queen[2]) c = c + p / 10.0f;
    EXPECT_NEAR(c.y, PieceIcon::_map({0.0f, 1.22f}).y, 1e-5f);
    EXPECT_LT(top_of(queen[2]) + 0.08f, body_top);
    // Three merlons on the rook.
    for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(PieceIcon::shapes(Chess::ROOK)[i].size(), 4u);
}

TEST(PieceIcon, WhiteAndBlackDifferOnlyInColour) {
    for (int t = Chess::PAWN; t <= Chess::KING; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        Canvas w = draw_icon(Chess::make_piece(Chess::WHITE, t), {10, 10, 96, 96});
        Canvas b = draw_icon(Chess::make_piece(Chess::BLACK, t), {10, 10, 96, 96});
        ASSERT_EQ(w.vertices().size(), b.vertices().size());
        ASSERT_FALSE(w.vertices().empty());
        int fills = 0;
        for (size_t i = 0; i < w.vertices().size(); ++i) {
            const auto &vw = w.vertices()[i], &vb = b.vertices()[i];
            EXPECT_EQ(vw.x, vb.x);
            EXPECT_EQ(vw.y, vb.y);
            bool white_fill = byte_color(vw, PieceIcon::IVORY_FILL);
            EXPECT_TRUE(white_fill || byte_color(vw, PieceIcon::IVORY_LINE));
            if (white_fill) {
                ++fills;
                EXPECT_TRUE(byte_color(vb, PieceIcon::EBONY_FILL));
            } else {
                EXPECT_TRUE(byte_color(vb, PieceIcon::EBONY_LINE));
            }
        }
        EXPECT_GT(fills, 0);  // filled, not only outlined
    }
}

TEST(PieceIcon, NonSquareControlDrawsInTheCentredSquare) {
    // 120 wide, 60 high: the icon is the 60 x 60 square from x = 30 (plus the line).
    Canvas c = draw_icon(Chess::W_QUEEN, {0, 0, 120, 60});
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& v : c.vertices()) {
        lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
    }
    float pad = PieceIcon::line_width(60.0f) + 1.5f;
    EXPECT_GE(lo, 30.0f - pad);
    EXPECT_LE(hi, 90.0f + pad);
    EXPECT_GE(top, 0.0f - pad);
    EXPECT_LE(bottom, 60.0f + pad);
    // The queen is wider than half the square: the drawing is centred, not left-aligned.
    EXPECT_NEAR((lo + hi) * 0.5f, 60.0f, 1.0f);
    EXPECT_GT(hi - lo, 30.0f);
}

TEST(PieceIcon, SizeAndPointer) {
    PieceIcon icon(Chess::B_ROOK, 34.0f);
    EXPECT_EQ(icon.combined_min_size(), Vec2(34.0f, 34.0f));
    EXPECT_EQ(icon.mouse_filter, MouseFilter::IGNORE);
    EXPECT_EQ(icon.piece(), Chess::B_ROOK);
    icon.set_piece(Chess::W_KNIGHT);
    EXPECT_EQ(icon.piece(), Chess::W_KNIGHT);
    EXPECT_EQ(PieceIcon().piece(), Chess::W_KING);
    // Outline width: 3.5% of the side, never under one pixel.
    EXPECT_FLOAT_EQ(PieceIcon::line_width(20.0f), 1.0f);
    EXPECT_FLOAT_EQ(PieceIcon::line_width(96.0f), 3.36f);
}

// ---------------------------------------------------------------- player strip

TEST(PlayerStrip, CapturedPiecesAndLead) {
    using C = Chess;
    struct Case {
        std::vector<int> pieces;
        int advantage;
        std::vector<int> shown;
        float size;
        std::string lead;
    };
    const Case cases[] = {
        {{}, 0, {}, 34, ""},
        {{C::B_PAWN, C::B_QUEEN, C::B_KNIGHT, C::B_ROOK, C::B_BISHOP},
         3,
         {C::B_QUEEN, C::B_ROOK, C::B_BISHOP, C::B_KNIGHT, C::B_PAWN},
         34,
         "+3"},
        {{C::W_KNIGHT, C::W_PAWN}, -2, {C::W_KNIGHT, C::W_PAWN}, 34, ""},
        {{C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_ROOK},
         12,
         {C::W_ROOK, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN, C::W_PAWN},
         34,
         "+12"},
        {{C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_QUEEN},
         17,
         {C::B_QUEEN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN, C::B_PAWN},
         26,
         "+17"},
    };
    PlayerStrip strip;
    // A long list first, so that every case also shows the old icons being replaced.
    strip.set_captured(std::vector<int>(12, C::B_KNIGHT), 36);
    for (const auto& c : cases) {
        SCOPED_TRACE("lead " + std::to_string(c.advantage));
        strip.set_captured(c.pieces, c.advantage);
        auto icons = strip.captured_icons();
        ASSERT_EQ(icons.size(), c.shown.size());
        for (size_t i = 0; i < icons.size(); ++i) {
            EXPECT_EQ(icons[i]->piece(), c.shown[i]) << "icon " << i;
            EXPECT_EQ(icons[i]->min_size(), Vec2(c.size, c.size));
        }
        EXPECT_EQ(strip.advantage_label()->text(), c.lead);
    }
}

TEST(PlayerStrip, SetupAndLooks) {
    PlayerStrip strip("TopStrip");
    EXPECT_EQ(strip.color, Chess::WHITE);
    EXPECT_EQ(strip.king_icon()->piece(), Chess::W_KING);
    EXPECT_FALSE(strip.active());
    EXPECT_GE(strip.combined_min_size().y, 96.0f);
    auto idle = std::dynamic_pointer_cast<StyleBoxFlat>(strip.theme_stylebox("panel"));
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->shadow_size, 0.0f);

    strip.setup(Chess::BLACK, "Computer \u00b7 Hard");
    EXPECT_EQ(strip.color, Chess::BLACK);
    EXPECT_EQ(strip.king_icon()->piece(), Chess::B_KING);
    EXPECT_EQ(strip.name_label()->text(), "Computer \u00b7 Hard");

    strip.set_active(true, "Your move \u00b7 in check");
    EXPECT_TRUE(strip.active());
    EXPECT_EQ(strip.status_label()->text(), "Your move \u00b7 in check");
    auto glow = std::dynamic_pointer_cast<StyleBoxFlat>(strip.theme_stylebox("panel"));
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->shadow_size, 10.0f);
    EXPECT_TRUE(same_color(glow->shadow_color, UiTheme::with_alpha(UiTheme::GOLD, 0.35f)));
    EXPECT_TRUE(same_color(glow->border_color, UiTheme::GOLD_LIGHT));

    strip.set_active(false, "");
    EXPECT_FALSE(strip.active());
    EXPECT_EQ(strip.status_label()->text(), "");
    EXPECT_EQ(strip.theme_stylebox("panel"), idle);
}

// The dots run on the UI root's frame clock once the strip is laid out in a root.
TEST(PlayerStrip, ThinkingDotsFollowTheFrameClock) {
    UiRoot ui;
    auto* strip = ui.top().add<PlayerStrip>("TopStrip");
    strip->set_size({600, 96});
    ui.layout();
    strip->set_active(true, "Thinking\u2026");

    const double dt = 1.0 / 60.0;
    auto run = [&](double seconds) {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) {
            ui.process(dt);
            ui.layout();
        }
    };
    // Not thinking: the status keeps its text and the counter stands still.
    run(1.0);
    EXPECT_EQ(strip->status_label()->text(), "Thinking\u2026");
    EXPECT_EQ(strip->dots(), 0.0f);

    strip->thinking = true;
    std::vector<std::string> seen;
    for (int i = 0; i < 75; ++i) {  // 1.25 s
        run(dt);
        const std::string& t = strip->status_label()->text();
        if (seen.empty() || seen.back() != t) seen.push_back(t);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Thinking.", "Thinking..", "Thinking...", "Thinking."}));
    EXPECT_NEAR(strip->dots(), 2.5f * 1.25f, 0.05f);

    // Cleared: the line keeps its last text, the counter its value.
    strip->thinking = false;
    std::string last = strip->status_label()->text();
    float kept = strip->dots();
    run(2.0);
    EXPECT_EQ(strip->status_label()->text(), last);
    EXPECT_EQ(strip->dots(), kept);

    // A long think keeps the rate over many minutes of frames.
    strip->thinking = true;
    run(150.0);
    EXPECT_NEAR(strip->dots(), kept + 2.5f * 150.0f, 0.2f);
}

// ---------------------------------------------------------------- move list

TEST(MoveList, RowsNumbersAndNewestMove) {
    std::vector<std::string> long_game;
    for (int i = 0; i < 301; ++i) long_game.push_back(i % 2 ? "Nf6" : "Nf3");
    struct Case {
        const char* what;
        std::vector<std::string> sans;
        std::string fen;
        std::vector<std::string> rows;  // the first rows (all when no more)
        size_t row_count;
        std::string newest;  // "" for none
        size_t newest_cell;  // index of the gold cell in the grid
    };
    const std::string black12 = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 12";
    const Case cases[] = {
        {"no moves", {}, Chess::START_FEN, {}, 0, "", 0},
        {"one move", {"e4"}, Chess::START_FEN, {"1.|e4|"}, 1, "e4", 1},
        {"a full row", {"e4", "e5"}, Chess::START_FEN, {"1.|e4|e5"}, 1, "e5", 2},
        {"three moves", {"e4", "e5", "Nf3"}, Chess::START_FEN, {"1.|e4|e5", "2.|Nf3|"}, 2, "Nf3", 4},
        {"Black first", {"Kd7"}, black12, {"12.|\u2026|Kd7"}, 1, "Kd7", 2},
        {"Black first, then a pair",
         {"Kd7", "e4", "Ke6", "e5"},
         black12,
         {"12.|\u2026|Kd7", "13.|e4|Ke6", "14.|e5|"},
         3,
         "e5",
         7},
        {"Black to move, no moves", {}, black12, {}, 0, "", 0},
        {"White from move 40", {"Kf1"}, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 40", {"40.|Kf1|"}, 1, "Kf1", 1},
        {"unreadable start", {"e4"}, "not a position", {"1.|e4|"}, 1, "e4", 1},
        {"a long game", long_game, Chess::START_FEN, {"1.|Nf3|Nf6", "2.|Nf3|Nf6"}, 151, "Nf3", 151 * 3 - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MoveList list;
        list.show_moves({"a4", "a5", "b4"});  // replaced by the call below
        list.show_moves(c.sans, c.fen);
        auto rows = texts(list.rows());
        ASSERT_EQ(rows.size(), c.row_count);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows[i], c.rows[i]);
        const auto& cells = list.grid()->children();
        EXPECT_EQ(cells.size(), c.row_count * 3);
        if (c.newest.empty()) {
            EXPECT_EQ(list.newest(), nullptr);
            continue;
        }
        ASSERT_NE(list.newest(), nullptr);
        EXPECT_EQ(list.newest()->text(), c.newest);
        ASSERT_LT(c.newest_cell, cells.size());
        EXPECT_EQ(cells[c.newest_cell].get(), list.newest());
        // Gold for the newest move only; numbers dimmed; other moves plain.
        for (size_t i = 0; i < cells.size(); ++i) {
            Color col = cells[i]->theme_color("font_color");
            Color want = i == c.newest_cell ? UiTheme::GOLD_LIGHT
                         : i % 3 == 0       ? UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.55f)
                                            : UiTheme::TEXT_ON_DARK;
            EXPECT_TRUE(same_color(col, want)) << "cell " << i;
            EXPECT_EQ(cells[i]->theme_font_size(), i % 3 == 0 ? 28.0f : 30.0f) << "cell " << i;
        }
    }
    // The last row of the long game: number 151 and White's move alone.
    MoveList list;
    list.show_moves(long_game);
    EXPECT_EQ(texts(list.rows()).back(), "151.|Nf3|");
}

TEST(MoveList, ScrollsToTheNewestMoveOnlyWhileShown) {
    UiRoot ui;
    auto* list = ui.top().add<MoveList>("History");
    list->set_size({400, 200});
    ui.layout();
    std::vector<std::string> sans(120, "Nc3");

    list->show_moves(sans);
    ui.process(1.0 / 60.0);
    ui.layout();
    EXPECT_GT(list->max_scroll(), 0.0f);
    EXPECT_EQ(list->scroll(), list->max_scroll());
    // The newest move's cell lies inside the view.
    Rect2 view = list->rect(), cell = list->newest()->rect();
    EXPECT_GE(cell.y, view.y - 0.5f);
    EXPECT_LE(cell.bottom(), view.bottom() + 0.5f);

    // Hidden when the next frame comes: no scrolling, even once shown again.
    list->set_scroll(0.0f);
    list->hide();
    list->show_moves(sans);
    ui.process(1.0 / 60.0);
    ui.layout();
    list->show();
    ui.layout();
    EXPECT_EQ(list->scroll(), 0.0f);
}

// Every screen and the dialogs a player meets, on phones in both orientations
// (390 x 844, 360 x 780 and 360 x 640 CSS pixels at three window pixels each): text
// large enough to read, buttons large enough for a finger, every button and dialog
// inside the window and clear of the notch and the home indicator.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/chess.h"
#include "platform/os/os_services.h"
#include "support/main_harness.h"
#include "ui/screens.h"
#include "web_bridge/web_bridge.h"

namespace {

constexpr float RATIO = 3.0f;          // window pixels per CSS pixel
constexpr float LEAST_TEXT = 12.0f;    // CSS pixels
constexpr float LEAST_BUTTON = 44.0f;  // CSS pixels high

struct Shape {
    const char* what;
    int w, h;                      // CSS pixels
    int top, right, bottom, left;  // CSS pixels of the insets: the notch, the home indicator
};
// The narrow ones give 720 units across only half a CSS pixel each; the smallest has
// no notch but the least height.
constexpr Shape PHONES[] = {
    {"844 x 390", 844, 390, 0, 47, 21, 47}, {"390 x 844", 390, 844, 47, 0, 34, 0},
    {"780 x 360", 780, 360, 0, 32, 16, 32}, {"360 x 780", 360, 780, 32, 0, 24, 0},
    {"640 x 360", 640, 360, 0, 0, 0, 0},    {"360 x 640", 360, 640, 0, 0, 0, 0},
};

// How a player reaches what is measured, from the main menu.
struct Sight {
    std::string what;
    std::function<bool(MainHarness&)> open;
};

bool play(MainHarness& h, std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
        const int32_t move = h.main().session.game.pos.move_from_uci(m);
        if (!move || !h.main().session.submit_human_move(move)) return false;
    }
    h.run_for(1.5);
    return true;
}

std::vector<Sight> sights() {
    std::vector<Sight> out;
    for (const ScreenEntry& e : SCREENS()) {
        const ScreenKey key = e.key;
        if (key == ScreenKey::GAME || key == ScreenKey::REVIEW) continue;  // they need a game
        out.push_back({e.text, [key](MainHarness& h) {
                           h.main().show_screen(key);
                           h.step(20);
                           return true;
                       }});
    }
    out.push_back({"game", [](MainHarness& h) { return h.tap("TwoPlayers") && play(h, {"e2e4", "e7e5"}); }});
    out.push_back({"game menu", [](MainHarness& h) {
                       if (!h.tap("TwoPlayers") || !play(h, {"e2e4"})) return false;
                       h.escape();
                       h.run_for(0.5);
                       return h.has("GameMenu");
                   }});
    // Against the computer the menu has more buttons (a hint, a draw offered).
    out.push_back({"game menu against the computer", [](MainHarness& h) {
                       if (!h.tap("PlayComputer") || !(h.step(20), h.tap("Begin")) || !play(h, {"e2e4"}))
                           return false;
                       h.escape();
                       h.run_for(0.5);
                       return h.has("GameMenu");
                   }});
    out.push_back(
        {"results", [](MainHarness& h) {
             return h.tap("TwoPlayers") && play(h, {"f2f3", "e7e5", "g2g4", "d8h4"}) && !h.dialogs().empty();
         }});
    out.push_back({"review", [](MainHarness& h) {
                       if (!h.tap("TwoPlayers") || !play(h, {"f2f3", "e7e5", "g2g4", "d8h4"})) return false;
                       h.run_for(1.0);
                       return h.tap("Dialog_Review") && (h.run_for(0.5), h.screen() == "review");
                   }});
    out.push_back({"new game", [](MainHarness& h) {
                       h.main().show_screen(ScreenKey::NEW_GAME);
                       h.step(20);
                       return h.has("Begin");
                   }});
    return out;
}

}  // namespace

TEST(PhoneLayout, TextButtonsAndDialogsFitAPhoneBothWays) {
    for (const Shape& shape : PHONES) {
        for (const Sight& sight : sights()) {
            SCOPED_TRACE(std::string(shape.what) + ", " + sight.what);
            const int w = int(float(shape.w) * RATIO), h_px = int(float(shape.h) * RATIO);
            MainHarness h({.width = w, .height = h_px, .pixel_ratio = RATIO});
            const auto px = [](int css) { return int(float(css) * RATIO); };
            const Os::Rect inside{px(shape.left), px(shape.top), w - px(shape.left) - px(shape.right),
                                  h_px - px(shape.top) - px(shape.bottom)};
            Os::set_screen_size(w, h_px);
            Os::set_safe_area(inside);
            h.step(2);
            ASSERT_TRUE(sight.open(h));
            h.step(2);

            UiRoot& ui = h.main().layer;
            const float css = ui.scale() / RATIO;  // CSS pixels per UI unit
            WebBridge bridge(h.main());
            const Dict state = bridge.state();
            EXPECT_GE(state["smallestText"].get<double>() / RATIO, LEAST_TEXT);

            const Vec2 v = ui.visible_size();
            const Rect2 safe{float(inside.x) / ui.scale(), float(inside.y) / ui.scale(),
                             float(inside.width) / ui.scale(), float(inside.height) / ui.scale()};
            const auto buttons = h.buttons();
            EXPECT_FALSE(buttons.empty());
            for (const UiNodeInfo& btn : buttons) {
                SCOPED_TRACE(btn.name);
                EXPECT_GE(btn.rect.h * css, LEAST_BUTTON);
                // Inside the window across; down the window where nothing scrolls it.
                EXPECT_GE(btn.rect.x, safe.x - 0.5f);
                EXPECT_LE(btn.rect.right(), safe.right() + 0.5f);
            }
            // A screen's way back shows whole, as the page publishes it (cut by whatever
            // scrolls): what scrolls is the list inside, not the page with its buttons.
            if (auto back = h.find("Back"); back && back->visible) {
                double shown = 0.0;
                for (const Dict& b : state["buttons"])
                    if (b["name"] == "Back") shown = b["rect"][3].get<double>();
                EXPECT_NEAR(shown, back->rect.h * ui.scale(), 1.5) << "Back as the page shows it";
            }
            for (const UiNodeInfo& n : h.nodes())
                if (n.name == "Panel" && n.visible) {
                    SCOPED_TRACE("a dialog's panel");
                    EXPECT_GE(n.rect.y, -0.5f);
                    EXPECT_LE(n.rect.bottom(), v.y + 0.5f);
                }
            for (const char* strip : {"TopStrip", "BottomStrip", "Actions"})
                if (auto n = h.find(strip)) {
                    SCOPED_TRACE(strip);
                    EXPECT_GE(n->rect.y, safe.y - 0.5f);
                    EXPECT_LE(n->rect.bottom(), safe.bottom() + 0.5f);
                    EXPECT_GE(n->rect.x, safe.x - 0.5f);
                    EXPECT_LE(n->rect.right(), safe.right() + 0.5f);
                }
            Os::set_safe_area({0, 0, w, h_px});
        }
    }
}

// Side by side only where one column can't show: a desktop window of 1280 x 720 (and
// its upright twin) keeps the name above the menu's buttons and the level above the
// side, while a phone held sideways puts them beside each other.
TEST(PhoneLayout, PartsGoSideBySideOnlyOnALowWindow) {
    struct Case {
        int w, h;
        float ratio;
        bool beside[2];  // the menu's, the new game's
    } cases[] = {{1280, 720, 1.0f, {false, false}},
                 {720, 1280, 1.0f, {false, false}},
                 {2532, 1170, 3.0f, {true, true}},
                 // A small window, 914 x 686 units: the menu's parts a little narrower; the
                 // new game's would cut the chips' texts, and it lays its levels in one line.
                 {480, 360, 1.0f, {true, false}}};
    struct Parts {
        ScreenKey key;
        const char* first;
        const char* second;
    } parts[] = {{ScreenKey::MENU, "Heading", "Buttons"}, {ScreenKey::NEW_GAME, "LevelPart", "SidePart"}};
    for (const Case& c : cases)
        for (int i = 0; i < 2; ++i) {
            const Parts& p = parts[i];
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + p.first);
            MainHarness h({.width = c.w, .height = c.h, .pixel_ratio = c.ratio});
            h.main().show_screen(p.key);
            h.step(2);
            const auto a = h.find(p.first), b = h.find(p.second);
            ASSERT_TRUE(a && b);
            if (c.beside[i]) {
                EXPECT_LE(a->rect.right(), b->rect.x);
                EXPECT_GE(a->rect.x, 0.0f);
                EXPECT_LE(b->rect.right(), h.main().layer.visible_size().x);
            } else {
                EXPECT_LE(a->rect.bottom(), b->rect.y);
            }
        }
}

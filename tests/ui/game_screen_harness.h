// The game screen's tests share this: the real App and Main (MainHarness) with
// quick computer levels, and a player's gestures on the board: taps on squares at
// their screen points, drags, typing, and looks at what the board shows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/difficulty.h"
#include "core/chess.h"
#include "core/game.h"
#include "game/game_session.h"
#include "persist/saved_game.h"
#include "platform/ui/ui_label.h"
#include "support/main_harness.h"
#include "ui/dialog.h"
#include "ui/game_screen.h"
#include "ui/player_strip.h"
#include "view/board_view.h"

// The levels with the same labels but thinking for a few milliseconds at depth 1,
// and "easy" playing a random move half of the time, so that games end soon.
inline const char* QUICK_LEVELS = R"({"levels": {
  "easy": {"label": "Easy", "blunder_chance": 0.5, "max_depth": 1, "time_ms": 20},
  "medium": {"label": "Medium", "blunder_chance": 0.0, "max_depth": 1, "time_ms": 20},
  "hard": {"label": "Hard", "blunder_chance": 0.0, "max_depth": 2, "time_ms": 40}}})";

inline int sq(const char* name) {
    return Chess::parse_square(name);
}

// A session record of a game from `fen` for the saved game document.
inline std::string saved_game_text(const std::string& fen, const std::string& mode = "local",
                                   int human_color = Chess::WHITE,
                                   const std::vector<std::string>& moves = {}) {
    Dict game = Dict::object();
    game["start_fen"] = fen;
    game["moves"] = moves;
    game["result"] = "";
    game["reason"] = "";
    game["winner"] = -1;
    Dict record = Dict::object();
    record["game"] = game;
    record["mode"] = mode;
    record["difficulty"] = mode == "ai" ? "medium" : "";
    record["human_color"] = human_color;
    record["game_id"] = "test-game";
    record["started_at"] = 1700000000;
    record["play_seconds"] = 0.0;
    record["undo_used"] = false;
    Dict doc = Dict::object();
    doc["session"] = record;
    doc["version"] = 1;
    return doc.dump();
}

class GameHarness : public MainHarness {
public:
    static constexpr double STEP = 0.05;

    explicit GameHarness(HarnessOptions options = {}) : MainHarness(prepare(std::move(options))) {}

    static HarnessOptions prepare(HarnessOptions options) {
        Difficulty::load_from_text(QUICK_LEVELS);
        return options;
    }

    GameSession& session() { return main().session; }
    ChessGame& game() { return main().session.game; }
    BoardView& board() { return *main().board; }
    GameScreen* screen_obj() { return dynamic_cast<GameScreen*>(main().screen); }
    GameScreen& gs() {
        GameScreen* g = screen_obj();
        EXPECT_NE(g, nullptr) << "the game screen isn't shown";
        return *g;
    }

    // ---- Starting ----
    void start_ai(const std::string& level, int color) {
        main().start_ai_game(level, color);
        step();
    }
    void start_local() {
        main().start_local_game();
        step();
    }
    // Continues a saved game written from `fen` (two players unless told).
    void start_from(const std::string& fen, const std::string& mode = "local",
                    int human_color = Chess::WHITE) {
        write_file(SavedGame::DOC_NAME, saved_game_text(fen, mode, human_color));
        main().show_screen(ScreenKey::GAME_RESUME);
        step();
    }
    void set(const char* key, Dict value) { app().set_setting(key, std::move(value)); }

    // ---- Gestures on the board ----
    // Where a person taps square `s`: its centre, or, when a tall piece in front
    // covers the centre, the nearest point of the square that picks it.
    Vec2 square_point(int s) {
        const Vec2 centre = board().square_to_screen(s);
        if (board().square_at(centre) == s) return centre;
        const Vec3 c = BoardView::square_center(s);
        for (float r = 0.1f; r < 0.5f; r += 0.1f)
            for (float dx : {0.0f, -r, r})
                for (float dz : {r, 0.0f, -r}) {
                    const Vec2 p =
                        board().camera.project({c.x + dx, 0.0f, c.z + dz}, board().viewport_size());
                    if (board().square_at(p) == s) return p;
                }
        ADD_FAILURE() << "no point picks " << Chess::square_name(s);
        return centre;
    }
    void tap_square(int s) { tap_ui(square_point(s)); }
    // A press on `from`, a drag over to `to` and a release there (`to` -1: off the board).
    void drag(int from, int to) {
        const Vec2 a = main().layer.to_window(square_point(from));
        const Vec2 b = to >= 0 ? main().layer.to_window(square_point(to)) : Vec2{2.0f, 2.0f};
        window().inject(InputEvent::press(a.x, a.y));
        step();
        for (int i = 1; i <= 6; ++i) {
            const float t = float(i) / 6.0f;
            window().inject(InputEvent::motion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, true));
            step();
        }
        window().inject(InputEvent::release(b.x, b.y));
        step();
    }
    // Plays a UCI move by two taps (a fourth letter picks the promotion piece).
    void play(const std::string& uci) {
        tap_square(Chess::parse_square(uci.substr(0, 2)));
        tap_square(Chess::parse_square(uci.substr(2, 2)));
        if (uci.size() > 4) {
            const std::string name = std::string("Promote") + char(std::toupper(uci[4]));
            EXPECT_TRUE(tap(name)) << uci;
        }
        settle();
    }
    void type(const std::string& text) {
        window().type_text(text);
        step();
    }
    void key(EventType type) {
        window().inject(InputEvent::of(type));
        step();
    }

    // ---- Time ----
    // Until the board's animations and swing have ended.
    bool moving() {
        const float target = board().white_bottom ? 0.0f : 180.0f;
        return board().is_animating() || std::abs(board().yaw() - target) > 0.01f;
    }
    void settle(double at_most = 3.0) {
        for (double t = 0; t < at_most && moving(); t += STEP) step(1, STEP);
        step(1, STEP);
    }
    // The buttons of the open dialogs, in order.
    std::vector<std::string> dialog_buttons() {
        std::vector<std::string> out;
        for (auto& n : button_names())
            if (n.rfind("Dialog_", 0) == 0) out.push_back(n);
        return out;
    }
    // Until a person is to move and may (the computer has answered), or the game ends.
    bool wait_for_human(double at_most = 20.0) {
        for (double t = 0; t < at_most; t += STEP) {
            if (game().is_over()) return false;
            if (screen_obj() && gs().can_input() && !moving()) return true;
            step(1, STEP);
        }
        ADD_FAILURE() << "the computer didn't answer";
        return false;
    }

    // ---- Looks ----
    // "" when the board shows the game's position exactly (each piece on its
    // square's centre), else a description of the first difference.
    std::string board_mismatch() {
        for (int s = 0; s < 64; ++s) {
            const int want = game().pos.board[s];
            if (board().piece_at(s) != want)
                return Chess::square_name(s) + " shows " + std::to_string(board().piece_at(s)) + ", not " +
                       std::to_string(want);
            Node* n = board().piece_node(s);
            if ((n != nullptr) != (want != 0))
                return Chess::square_name(s) + ": holder " + (n ? "present" : "missing");
            if (n) {
                const Vec3 c = BoardView::square_center(s);
                if (std::abs(n->position.x - c.x) > 1e-3f || std::abs(n->position.z - c.z) > 1e-3f)
                    return Chess::square_name(s) + ": piece off its square";
            }
        }
        return "";
    }
    // Title, body and the other texts of an open dialog, in order.
    static std::vector<std::string> texts(Dialog* d) {
        std::vector<std::string> out;
        if (!d) return out;
        collect(d->content, out);
        return out;
    }
    static void collect(Control* c, std::vector<std::string>& out) {
        for (auto& child : c->children()) {
            if (auto* l = dynamic_cast<Label*>(child.get())) out.push_back(l->text());
            collect(child.get(), out);
        }
    }
    static std::string title(Dialog* d) {
        auto t = texts(d);
        return t.empty() ? "" : t[0];
    }
    static std::string body(Dialog* d) {
        auto t = texts(d);
        return t.size() < 2 ? "" : t[1];
    }
    int end_sounds() { return audio().count("victory") + audio().count("defeat") + audio().count("draw"); }
    int move_sounds() {
        return audio().count("move") + audio().count("capture") + audio().count("castle") +
               audio().count("promote");
    }
};

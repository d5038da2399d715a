/*
 * Walks the running game through a fixed list of screens and situations, saving a picture of each
 * one it can reach and a line of notes about each step. A callback registered with App builds one
 * UiTour over the live Main and App; its constructor chooses the output and data directories, and
 * start() then runs the plan in a single call. A step's setup function drives the program with
 * helpers such as press, local_game and ai_game. If it returns false the step is noted as skipped;
 * otherwise time is run on by hand and the picture is taken. Steps share the same Main and App and
 * run in order, so several build on what an earlier one left behind. At the end the notes are
 * written, temporary data is removed and the program is left.
 */
#include "ui_tour.h"

#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "ai/difficulty.h"
#include "app/app.h"
#include "common/clock.h"
#include "core/chess.h"
#include "main/main.h"
#include "persist/archive_store.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_root.h"
#include "platform/window/window.h"
#include "review/openings.h"
#include "ui/game_screen.h"
#include "ui/review_screen.h"
#include "ui/screen.h"
#include "view/board_view.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view OUT_ARG = "--ui-tour-out=";
constexpr std::string_view DATA_ARG = "--data-dir=";

// Keeps the tour alive after the callback that creates it has returned. Handing out a reference
// lets install() put the tour in place.
std::unique_ptr<UiTour>& running_tour() {
    static std::unique_ptr<UiTour> tour;
    return tour;
}

// A control of the current UI by name that is shown, or null.
Control* shown(Main& m, const std::string& name) {
    // With no UI yet the lookup is skipped. A control that exists but is hidden gives null as
    // well, so callers can treat "not there" and "not shown" alike.
    Control* c = m.ui ? m.ui->find(name) : nullptr;
    return c && c->is_visible_in_tree() ? c : nullptr;
}

bool has_dialog(Main& m, const std::string& name) {
    return shown(m, name) != nullptr;
}

// A missing key and a value that isn't a string both give an empty string, so the typed get can't
// throw.
std::string text_of(const Dict& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The review of archived game `id`, analysed as the screen does (a slice per frame)
// until complete; null, with `why` set, when it does not open.
ReviewScreen* analysed_review(UiTour& t, const char* id, std::string& why) {
    // The game is named before the screen is shown, because the screen picks it up as it opens.
    ReviewScreen::open_next(id);
    t.main.show_screen(ScreenKey::REVIEW);
    auto* r = dynamic_cast<ReviewScreen*>(t.main.screen);
    if (!r || !r->has_game()) {
        why = "the sample game did not open";
        return nullptr;
    }
    // settle(1/60) runs exactly one frame: its loop starts at 0, and one step of 1/30 is already
    // past 1/60. So this allows at most 20000 frames, which keeps a stuck analysis from hanging
    // the tour. When the limit is reached r is still returned, and a caller that needs the full
    // analysis must ask done() again.
    for (int i = 0; i < 20000 && !r->analyser().done(); ++i) t.settle(1.0 / 60.0);
    return r;
}

// Archived games for the Games list and the review: a few real games, both modes.
void add_archive_samples(App& app) {
    struct Sample {
        const char* id;
        const char* mode;
        const char* level;
        const char* moves;
        const char* result;
        const char* reason;
    };
    const Sample samples[] = {
        {"tour-1", "ai", "easy", "f2f3 e7e5 g2g4 d8h4", "0-1", "checkmate"},
        {"tour-2", "local", "", "e2e4 e7e5 g1f3 d8g5 f3g5 f8c5 g5f7 e8f8 f7h8 c5f2 e1f2 b8c6 d1h5 g8f6 h5f7",
         "1-0", "checkmate"},
        {"tour-3", "ai", "hard",
         "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4 f6d5 g5e7 "
         "d8e7",
         "0-1", "resignation"},
    };
    // The games end three, two and one days ago, oldest first, so the last one added is also the
    // newest.
    int64_t when = Clock::unix_time() - 86400 * 3;
    for (const Sample& s : samples) {
        ChessGame g;
        std::istringstream in(s.moves);
        for (std::string m; in >> m;) g.play_uci(m);
        // The moves of the first two samples end in mate on the board. Those of the third leave
        // the game open, so White's resignation has to be played here to bring it to its end.
        if (!g.is_over() && std::string(s.reason) == "resignation") g.resign(Chess::WHITE);
        // Local games are filed under "local" with the sides as player names; the others are filed
        // under their level, with the player as White against the computer.
        const bool local = std::string(s.mode) == "local";
        const std::string computer = "Computer (" + Difficulty::label(s.level) + ")";
        // The start lies 600 seconds before the end, so that the two times agree with "seconds".
        const Dict summary{{"id", s.id},       {"mode", s.mode},   {"category", local ? "local" : s.level},
                           {"color", "white"}, {"seconds", 600},   {"started_at", when - 600},
                           {"ended_at", when}, {"assisted", false}};
        Dict e = ArchiveStore::make_entry(summary, g, local ? "White" : "Player", local ? "Black" : computer);
        const OpeningName o = Openings::shared().name_game(g);
        // For a game with no known opening both keys are left out instead of being stored empty.
        if (o.known()) {
            e["eco"] = o.eco;
            e["opening"] = o.name;
        }
        app.archive().add(e);
        when += 86400;
    }
    // One save after the loop covers all three games.
    app.archive().save();
}

// Finished games for the statistics pages: every level, both sides, undo or not,
// and two-player games, so that no tile shows only zeros.
void record_sample_games(App& app) {
    // In the "local" rows outcome names the side that won, or a draw; in the rows against the
    // computer it is a win, loss or draw for the player, whose side is color.
    struct Sample {
        const char* category;
        const char* outcome;
        const char* color;
        int moves;
        int seconds;
        bool assisted;
    };
    const Sample samples[] = {
        {"easy", "win", "white", 31, 412, false},     {"easy", "win", "black", 44, 655, true},
        {"easy", "loss", "white", 27, 380, false},    {"medium", "win", "white", 52, 1290, false},
        {"medium", "draw", "black", 61, 1710, false}, {"medium", "loss", "black", 38, 905, true},
        {"hard", "loss", "white", 35, 1130, false},   {"hard", "win", "black", 70, 3725, false},
        {"local", "white", "white", 40, 980, false},  {"local", "black", "white", 29, 610, true},
        {"local", "draw", "white", 55, 1402, false},
    };
    // A fixed start makes these times the same on every run. t is raised before it is stored, so
    // the first game ends at 1767003600 and each later one an hour after the one before.
    int64_t t = 1767000000;
    int n = 0;
    for (const Sample& s : samples) {
        Dict summary = Dict::object();
        summary["id"] = "tour-" + std::to_string(++n);
        summary["category"] = s.category;
        summary["outcome"] = s.outcome;
        summary["color"] = s.color;
        summary["moves"] = s.moves;
        summary["seconds"] = s.seconds;
        summary["assisted"] = s.assisted;
        summary["ended_at"] = t += 3600;
        app.record_game(summary);
    }
}

// The order of the add calls is the order of the walk, and the name becomes the picture's file
// name. Mind the dependencies when moving steps: 05 scrolls the page 04 opened, the 07 steps press
// chips on the page from 06, 10 and 11 start from 09, 13 needs the saved game from 12, and 42 to
// 46, apart from 45, need the archive filled by 41. The required flag isn't read during the walk;
// it is there for whoever checks the result.
std::vector<UiTour::Step> make_plan() {
    using T = UiTour;
    std::vector<T::Step> p;
    // A setup returns false when its state can't be reached and may say why. settle is the time
    // run between a successful setup and the picture.
    auto add = [&p](std::string name, bool required, std::function<bool(T&, std::string&)> setup,
                    double settle = 0.3) {
        p.push_back({std::move(name), required, std::move(setup), settle});
    };

    // ---- The menu pages ----
    add("01_menu", true, [](T& t, std::string&) {
        t.main.show_screen(ScreenKey::MENU);
        return t.main.screen_name() == "menu";
    });
    add("02_no_saved_game", true, [](T& t, std::string& why) {
        // With the saved game cleared there is nothing to continue, which is what brings up the
        // dialog.
        SavedGame::clear();
        t.main.continue_game();
        if (has_dialog(t.main, "NoSavedGameDialog")) return true;
        why = "no \"No Saved Game\" dialog";
        return false;
    });
    add("03_new_game", true, [](T& t, std::string&) {
        t.main.show_screen(ScreenKey::NEW_GAME);
        return t.main.screen_name() == "new_game";
    });
    add("03_new_game_rating", true, [](T& t, std::string&) {
        // Works on the page the step before left open. The && chain stops at the first control
        // that isn't shown, so the rating isn't pressed up unless its chip could be chosen.
        return t.press("Chip_rating") && t.press("RatingUp") && t.press("RatingUp");
    });
    add("04_settings", true, [](T& t, std::string&) {
        t.main.show_screen(ScreenKey::SETTINGS);
        return t.main.screen_name() == "settings";
    });
    add("05_settings_end", true, [](T& t, std::string&) { return t.scroll_to_end("SettingsScroll"); });
    add("06_stats_overall", true, [](T& t, std::string&) {
        // The games are recorded before the page is shown, so that it opens with them counted.
        record_sample_games(t.app);
        t.main.show_screen(ScreenKey::STATS);
        return t.main.screen_name() == "stats";
    });
    // tab is captured as a pointer. That holds after the loop because it points at a string
    // literal, which lives as long as the program.
    for (const char* tab : {"easy", "medium", "hard", "rated", "local"})
        add(std::string("07_stats_") + tab, true,
            [tab](T& t, std::string&) { return t.press(std::string("Chip_") + tab); });
    // Returns to the overall page first, as the last 07 step left another tab chosen. The step
    // stops at the confirmation and doesn't accept it.
    add("08_stats_reset", true, [](T& t, std::string&) {
        if (!t.press("Chip_overall") || !t.press("Reset")) return false;
        return shown(t.main, "Dialog_Delete") != nullptr;
    });
    add("09_about", true, [](T& t, std::string&) {
        t.main.show_screen(ScreenKey::ABOUT);
        return t.main.screen_name() == "about";
    });
    add("10_licenses", true, [](T& t, std::string&) { return t.press("Licenses"); });
    add("11_licenses_end", true, [](T& t, std::string&) { return t.scroll_to_end("LicensesScroll"); });
    add("12_menu_continue", true, [](T& t, std::string& why) {
        t.main.show_screen(ScreenKey::MENU);
        if (!t.local_game({"e2e4", "e7e5", "g1f3"})) {
            why = "the game did not start";
            return false;
        }
        // Leaving a game under way for the menu is what saves it, and the Continue button is the
        // sign that it was saved. The next step relies on this saved game.
        t.main.show_screen(ScreenKey::MENU);
        if (shown(t.main, "Continue")) return true;
        why = "no saved game after leaving the game";
        return false;
    });
    add("13_replace_confirm", true, [](T& t, std::string& why) {
        // The saved game from the step before makes the program ask first instead of starting at
        // once.
        t.main.start_ai_game("easy", Chess::WHITE);
        if (shown(t.main, "Dialog_Start_New_Game")) return true;
        why = "no \"Start a New Game?\" confirmation";
        return false;
    });

    // ---- The game (once its screen is built) ----
    const std::vector<std::string> opening = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "d2d3", "f8c5"};
    // Here the steps stop being required: one that can't be reached is skipped and the walk goes
    // on. opening is captured by copy because the steps outlive this function inside plan()'s
    // static list; a reference would dangle.
    add("20_game", false, [opening](T& t, std::string& why) {
        if (!t.local_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        return true;
    });
    add("21_game_selection", false, [opening](T& t, std::string& why) {
        if (!t.local_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        // After eight half-moves White is to move and has a knight on f3, so the press selects a
        // piece that can move. The signal is emitted directly, so no screen position of the square
        // is needed.
        t.main.board->square_pressed.emit(Chess::parse_square("f3"));
        return true;
    });
    add("22_game_check", false, [](T& t, std::string& why) {
        // With Black's f-pawn gone from f7, the queen on h5 checks the king on e8. It isn't mate,
        // since g7-g6 blocks, so the game goes on with the check showing.
        if (!t.local_game({"e2e4", "f7f5", "d1h5"}) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        return true;
    });
    add("23_promotion", false, [](T& t, std::string& why) {
        if (!t.local_game({"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6"}) ||
            !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        // The moves have brought a white pawn to b7, with Black's rook still on a8. The first
        // press picks the pawn, the second its target, and as the capture reaches the last rank a
        // piece has to be chosen.
        t.main.board->square_pressed.emit(Chess::parse_square("b7"));
        t.main.board->square_pressed.emit(Chess::parse_square("a8"));
        if (shown(t.main, "PromotionDialog") || shown(t.main, "Promotion")) return true;
        why = "no promotion chooser after b7-a8";
        return false;
    });
    add("24_game_menu", false, [opening](T& t, std::string& why) {
        // The opening has an even number of half-moves, so it is the player's turn and the
        // computer has no move to make while the menu opens.
        if (!t.ai_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        t.main.handle_event(InputEvent::of(EventType::KEY_ESCAPE));
        // The menu lies over the game, so the screen name stays "game"; the paused session is what
        // shows that it opened.
        if (t.main.screen_name() == "game" && t.main.session.paused) return true;
        why = "back on the game screen opened no game menu";
        return false;
    });
    // The last check of the four result steps: a picture is worth taking only if the game has
    // really ended. It has no state of its own, so each step can hold a copy.
    auto result = [](T& t, std::string& why) {
        if (t.main.session.game.is_over()) return true;
        why = "the game did not end";
        return false;
    };
    // The result steps run 1.2 seconds, about 36 frames, before the picture, where most others run
    // 0.3.
    add(
        "25_result_win", false,
        [result](T& t, std::string& why) {
            if (!t.ai_game({"e2e4", "f7f6", "d2d4", "g7g5"}) || !t.game_screen_ready()) {
                why = "the game screen shows nothing yet";
                return false;
            }
            // Queen to h5 is mate here, as Black's f- and g-pawns have left the king open. The
            // move is made in the live session, so the game ends on the game screen and not in the
            // record it was continued from.
            t.main.session.submit_human_move(t.main.session.game.pos.move_from_uci("d1h5"));
            return result(t, why);
        },
        1.2);
    add(
        "26_result_loss", false,
        [result](T& t, std::string& why) {
            if (!t.ai_game({"e2e4", "e7e5"}) || !t.game_screen_ready()) {
                why = "the game screen shows nothing yet";
                return false;
            }
            // After one move each it is the player's turn, and giving up ends the game as a loss
            // at once.
            t.main.session.resign();
            return result(t, why);
        },
        1.2);
    add(
        "27_result_draw", false,
        [result](T& t, std::string& why) {
            // The shortest stalemate known.
            if (!t.local_game({"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6",
                               "c7d7", "e8f7", "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"}) ||
                !t.game_screen_ready()) {
                why = "the game screen shows nothing yet";
                return false;
            }
            return result(t, why);
        },
        1.2);
    add(
        "28_result_two_players", false,
        [result](T& t, std::string& why) {
            // Here the moves themselves end the game: the queen on h4 mates White, so nothing is
            // left to do but check.
            if (!t.local_game({"f2f3", "e7e5", "g2g4", "d8h4"}) || !t.game_screen_ready()) {
                why = "the game screen shows nothing yet";
                return false;
            }
            return result(t, why);
        },
        1.2);
    add("29_typed_move_error", false, [](T& t, std::string& why) {
        if (!t.local_game({"e2e4", "e7e5"}) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        // A move that isn't legal here, typed and entered: the line shows it refused.
        for (char c : std::string("Ke3")) t.main.handle_event(InputEvent::text(uint32_t(c)));
        // Enter hands in the typed text. The king on e1 can't get to e3, two ranks up, so the move
        // must be refused.
        t.main.handle_event(InputEvent::of(EventType::KEY_ENTER));
        auto* game = dynamic_cast<GameScreen*>(t.main.screen);
        if (game && game->typed_error()) return true;
        why = "the typed-move line shows no refusal";
        return false;
    });

    // ---- The keyboard, moves ahead, looking back, a notched screen ----
    auto key = [](T& t, EventType type, bool shift = false) {
        // Layout follows each key at once, so that the next key and the check after it work on
        // current positions.
        t.main.handle_event(InputEvent::key(type, shift));
        t.main.layer.layout();
    };
    add("30_focus_ring_menu", false, [key](T& t, std::string& why) {
        t.main.show_screen(ScreenKey::MENU);
        key(t, EventType::KEY_TAB);
        key(t, EventType::KEY_DOWN);
        if (t.main.layer.focused()) return true;
        why = "Tab put the ring on nothing";
        return false;
    });
    add("31_focus_ring_game_menu", false, [key, opening](T& t, std::string& why) {
        if (!t.local_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        t.main.handle_event(InputEvent::of(EventType::KEY_ESCAPE));
        // Time has to pass between Escape and the Tabs, so that the keys meet the opened menu and
        // not the board beneath it.
        t.settle(0.3);
        key(t, EventType::KEY_TAB);
        key(t, EventType::KEY_TAB);
        if (t.main.layer.focused()) return true;
        why = "Tab put the ring on nothing";
        return false;
    });
    add(
        "32_premove", false,
        [](T& t, std::string& why) {
            if (!t.ai_game({"e2e4", "e7e5"}) || !t.game_screen_ready()) {
                why = "the game screen shows nothing yet";
                return false;
            }
            // A move ahead while the computer thinks about its answer to d4.
            t.main.session.submit_human_move(t.main.session.game.pos.move_from_uci("d2d4"));
            // d2-d4 has given the turn to Black and no frame has been run since, so these two
            // presses come while it is the computer's move and are queued instead of played.
            t.main.board->square_pressed.emit(Chess::parse_square("g1"));
            t.main.board->square_pressed.emit(Chess::parse_square("f3"));
            auto* game = dynamic_cast<GameScreen*>(t.main.screen);
            if (game && game->has_premove()) return true;
            why = "no move ahead was queued";
            return false;
        },
        0.3);
    add("33_look_back", false, [key, opening](T& t, std::string& why) {
        if (!t.local_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        // Each Left goes one half-move further back. look_back() is below zero while the current
        // position is shown, so zero or more proves that the keys worked.
        for (int i = 0; i < 3; ++i) key(t, EventType::KEY_LEFT);
        auto* game = dynamic_cast<GameScreen*>(t.main.screen);
        if (game && game->look_back() >= 0) return true;
        why = "the arrows did not look back";
        return false;
    });
    add("34_game_with_insets", false, [opening](T& t, std::string& why) {
        // A phone's notch and home indicator (47 and 34 CSS px of 844 upright; held
        // sideways, 47 at either side and 21 at the bottom), scaled to this window.
        const int w = t.main.window().width(), h = t.main.window().height();
        // These values aren't taken back at the end of the step. The later steps run with the same
        // insets, until _finish() makes the whole window safe again.
        Os::set_window_size(w, h);
        Os::set_screen_size(w, h);
        if (w > h) {
            // Multiplying before dividing keeps the integer result from dropping to 0. A 1280x720
            // window gives side = 71 and bottom = 38, so the safe area is 1138x682, starting at x
            // = 71.
            const int side = w * 47 / 844, bottom = h * 21 / 390;
            Os::set_safe_area({side, 0, w - 2 * side, h - bottom});
        } else {
            // A square window is treated as upright too. At 720x1280 top is 71 and bottom 51,
            // which leaves a height of 1158.
            const int top = h * 47 / 844, bottom = h * 34 / 844;
            Os::set_safe_area({0, top, w, h - top - bottom});
        }
        if (!t.local_game(opening) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        return true;
    });
    // The archive and the review.
    add("40_games_empty", false, [](T& t, std::string&) {
        while (t.app.archive().size() > 0) t.app.archive().remove(text_of(t.app.archive().newest(0), "id"));
        // By now the loop above has removed the archived games, taking the newest until the size
        // is 0, so the page opens with nothing to list.
        t.main.show_screen(ScreenKey::GAMES);
        return t.main.screen_key() == ScreenKey::GAMES;
    });
    add("41_games_list", false, [](T& t, std::string&) {
        add_archive_samples(t.app);
        t.main.show_screen(ScreenKey::GAMES);
        return t.main.screen_key() == ScreenKey::GAMES;
    });
    // Presses the first row of the list that the step before left on the screen.
    add("42_games_row", false, [](T& t, std::string&) { return t.press("GameRow0"); });
    add(
        "43_review", false,
        [](T& t, std::string& why) {
            ReviewScreen* r = analysed_review(t, "tour-2", why);
            if (!r) return false;
            // The ply is chosen after the analysis has run, so the picture shows a position in a
            // reviewed game. done() is asked again because the frame limit may have ended the wait
            // early.
            r->show_ply(4);
            return r->analyser().done();
        },
        0.5);
    // Doesn't use analysed_review, because the picture must catch the analysis half-way. If it is
    // complete within the first 0.3 seconds there is nothing to show, and the step is skipped.
    add("44_review_analysing", false, [](T& t, std::string& why) {
        ReviewScreen::open_next("tour-3");
        t.main.show_screen(ScreenKey::REVIEW);
        auto* r = dynamic_cast<ReviewScreen*>(t.main.screen);
        if (!r || !r->has_game()) {
            why = "the sample game did not open";
            return false;
        }
        t.settle(0.3);
        return !r->analyser().done();
    });
    add("46_retry", false, [](T& t, std::string& why) {
        ReviewScreen* r = analysed_review(t, "tour-2", why);
        if (!r) return false;
        r->retry_next();
        if (r->retrying()) return true;
        why = "nothing to retry";
        return false;
    });
    add("45_opening_name", false, [](T& t, std::string& why) {
        if (!t.local_game({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}) || !t.game_screen_ready()) {
            why = "the game screen shows nothing yet";
            return false;
        }
        auto* game = dynamic_cast<GameScreen*>(t.main.screen);
        // Where the panel with the moves isn't visible, the button that opens it is triggered
        // through its signal. Where it is already visible a press isn't needed and might close it.
        if (game && !game->history_panel->visible()) game->moves_button->pressed.emit();
        return true;
    });
    return p;
}

}  // namespace

// ---- Plan and attachment ----

const std::vector<UiTour::Step>& UiTour::plan() {
    // Built on the first call and then kept, so every caller sees the same steps and references to
    // them stay valid.
    static const std::vector<Step> steps = make_plan();
    return steps;
}

// Just registers a callback; nothing is walked yet. find_main is asked when App runs the callback,
// since the root may not exist at the time of registering. An empty function and a null result
// both end with a message and no tour.
void UiTour::install(std::function<Main*()> find_main) {
    App::register_ui_tour([find_main = std::move(find_main)](App& app) {
        Main* m = find_main ? find_main() : nullptr;
        if (!m) {
            std::fprintf(stderr, "ui tour: no root node to walk; not started\n");
            return;
        }
        running_tour() = std::make_unique<UiTour>(*m, app, Os::user_args());
        running_tour()->start();
    });
}

// Settles where pictures and data go before a step can run. With --data-dir the given directory is
// used as it stands, so the steps add statistics there and empty its archive.
UiTour::UiTour(Main& main_node, App& the_app, const std::vector<std::string>& user_args)
    : main(main_node), app(the_app) {
    bool data_given = false;
    for (const std::string& a : user_args) {
        // An option with nothing after the = is ignored, so "--ui-tour-out=" falls through to the
        // default below.
        if (a.starts_with(OUT_ARG) && a.size() > OUT_ARG.size()) _out_dir = a.substr(OUT_ARG.size());
        if (a.starts_with(DATA_ARG) && a.size() > DATA_ARG.size()) data_given = true;
    }
    if (!data_given) {
        // The tour plays games and resets statistics: never in the player's own data.
        std::error_code ec;
        const fs::path tmp = fs::temp_directory_path(ec);
        std::string templ = ec ? std::string() : (tmp / "torvane-tour-XXXXXX").string();
        // mkdtemp creates the directory and writes its real name over the Xs, so templ must be a
        // writable string and holds the final path afterwards. An empty templ stands for a failed
        // lookup of the temporary directory.
        if (templ.empty() || !::mkdtemp(templ.data())) {
            _no_data = true;  // start() refuses
        } else {
            _temp_data = templ;
            // Moving the storage doesn't touch what is already in memory, so settings and
            // statistics are reset by hand. Otherwise the pictures would show the player's own,
            // and a later save would carry them over.
            Storage::set_base_dir(_temp_data);
            app.settings.data = SettingsStore::defaults();
            app.stats.games = Dict::array();
            if (app.audio) app.audio->apply(app.settings);
            app.settings_changed.emit("");  // the board follows the fresh settings
        }
    }
    // The default lies inside the data directory only when that was given. A temporary one is
    // deleted at the end and would take the pictures with it, so then a folder under the working
    // directory is used.
    if (_out_dir.empty()) _out_dir = data_given ? Storage::path("ui-tour") : std::string("ui-tour");
}

UiTour::~UiTour() = default;

// ---- The walk ----

void UiTour::start() {
    // Quick to write rather than small: the pictures are looked at and thrown away.
    stbi_write_png_compression_level = 2;
    std::error_code ec;
    // An error isn't thrown here; if the folder can't be made, the pictures fail to write and are
    // counted as failed.
    fs::create_directories(_out_dir, ec);
    std::printf("ui tour: %zu steps into %s\n", plan().size(), _out_dir.c_str());
    std::fflush(stdout);
    // Goes through _finish() even though no step has run, so that the notes are written and the
    // counted failure ends the program with status 1.
    if (_no_data) {
        _note(
            "failed: can't make a temporary data directory, and the tour never plays in the "
            "player's own (give one with --data-dir=DIR)");
        ++_failed;
        _finish();
        return;
    }
    // The whole walk runs here, at the end of one update: time is advanced by hand
    // without drawing, and each picture costs a single drawn frame.
    for (const Step& step : plan()) {
        std::string why;
        // A setup that returns false is skipped, which doesn't count as a failure here even for a
        // required step. The walk goes on, so one missing screen doesn't cost the rest.
        if (!step.setup(*this, why)) {
            _note("skipped " + step.name + ": " + (why.empty() ? std::string("not possible here") : why));
            ++_skipped;
            continue;
        }
        settle(step.settle);
        _shoot(step);
    }
    _finish();
}

// Runs fixed frames until the time is used up, so any positive time gives at least one frame, and
// 0 gives the layout alone. The layout at the end puts controls in their final places for the
// picture or the next press.
void UiTour::settle(double seconds) {
    constexpr double FRAME = 1.0 / 30.0;
    for (double t = 0.0; t < seconds; t += FRAME) main.process(FRAME);
    main.layer.layout();
}

// The frame is drawn right before the screenshot, as nothing has been drawn since the setup
// changed the state. A picture that can't be written is a failure, unlike a step that couldn't be
// reached.
void UiTour::_shoot(const Step& step) {
    const std::string path = (fs::path(_out_dir) / (step.name + ".png")).string();
    main.draw();
    if (main.window().screenshot(path)) {
        _note("shot " + step.name);
        ++_shots;
    } else {
        _note("failed " + step.name + ": can't write " + path);
        ++_failed;
    }
}

// The order matters: notes first, then the screen is left, then the temporary data goes, and the
// program ends last.
void UiTour::_finish() {
    std::ofstream(fs::path(_out_dir) / "tour.txt") << [this] {
        std::string all;
        for (const std::string& line : _manifest) all += line + "\n";
        return all;
    }();
    std::printf("ui tour: %d pictures, %d skipped, %d failed\n", _shots, _skipped, _failed);
    const Os::Size window = Os::window_size();
    // Takes back the insets of the notched-screen step; harmless if that step didn't run.
    Os::set_safe_area({0, 0, window.width, window.height});
    std::fflush(stdout);
    // Leaving a game writes a saved one, so the last screen is closed while the data directory
    // still exists.
    main.show_screen(ScreenKey::MENU);
    // Empty when the data directory was given, so a directory the user named isn't deleted.
    if (!_temp_data.empty()) {
        std::error_code ec;
        fs::remove_all(_temp_data, ec);
        _temp_data.clear();
    }
    if (_failed > 0) {
        // The program's objects are in the middle of an update: leave at once.
        std::fflush(nullptr);
        // _Exit runs no destructors and needn't flush streams, which is why the output is flushed
        // just above and the temporary data was removed before this point.
        std::_Exit(1);
    }
    // Without a failure the program ends in its usual way. If no quit handler is set, it stays
    // open on the menu.
    if (main.on_quit) main.on_quit();
}

// The line is kept for tour.txt and also printed and flushed at once, so progress can be followed
// and isn't lost if a later step crashes. The form "skipped NAME: why" is read back by the
// checker, so keep it.
void UiTour::_note(const std::string& line) {
    _manifest.push_back(line);
    std::printf("ui tour: %s\n", line.c_str());
    std::fflush(stdout);
}

// ---- Helpers ----

bool UiTour::press(const std::string& name) {
    // Positions must be current before the control is looked up and its rectangle used. The return
    // value tells whether a press was sent, not whether the control acted on it.
    main.layer.layout();
    Control* c = shown(main, name);
    if (!c) return false;
    // Walks from the control outwards, so that with nested scrollers each one brings it into its
    // own view. The layout after each scroll moves the control before the next one measures it.
    for (Control* p = c->parent(); p; p = p->parent())
        if (auto* scroll = dynamic_cast<ScrollContainer*>(p)) {
            scroll->ensure_visible(c);
            main.layer.layout();
        }
    PointerEvent e;
    // The centre is taken after the scrolling, as that may have moved the control. Press and
    // release at the same point make a click and not a drag.
    e.position = c->rect().center();
    e.kind = PointerEvent::PRESS;
    main.layer.feed_pointer(e);
    e.kind = PointerEvent::RELEASE;
    main.layer.feed_pointer(e);
    return true;
}

bool UiTour::scroll_to_end(const std::string& name) {
    main.layer.layout();
    // The cast gives null for a control that is missing, hidden or of another type, so one test
    // covers all three.
    auto* scroll = dynamic_cast<ScrollContainer*>(shown(main, name));
    if (!scroll) return false;
    scroll->set_scroll(scroll->max_scroll());
    return true;
}

// Each move is read against the position the moves before it have made, so the list can't be
// translated ahead. It stops at the first one that can't be read (0) or is refused, leaving the
// earlier ones played. An empty list succeeds.
bool UiTour::play(const std::vector<std::string>& uci) {
    for (const std::string& m : uci) {
        const int32_t move = main.session.game.pos.move_from_uci(m);
        if (!move || !main.session.submit_human_move(move)) return false;
    }
    return true;
}

bool UiTour::local_game(const std::vector<std::string>& uci) {
    // Leaving a game under way saves it, so the menu comes first and the clearing after it. The
    // other way round a saved game would be back when the new one starts, and a confirmation could
    // stand in its way.
    main.show_screen(ScreenKey::MENU);
    SavedGame::clear();
    main.start_local_game();
    if (main.screen_name() != "game") return false;
    return play(uci);
}

// This way both sides' moves can be given, with no wait for the computer and no answer of its own
// choosing. After an even number of half-moves it is the player's turn.
bool UiTour::ai_game(const std::vector<std::string>& uci) {
    // Played as a two-player game, then continued against the computer from there.
    main.show_screen(ScreenKey::MENU);
    SavedGame::clear();
    // A session of its own, so the moves don't touch the one on the screen.
    GameSession scratch;
    scratch.start_local_game();
    for (const std::string& m : uci) {
        const int32_t move = scratch.game.pos.move_from_uci(m);
        if (!move || !scratch.submit_human_move(move)) return false;
    }
    // The record is taken while the session is still running, before stop().
    Dict record = scratch.to_dict();
    scratch.stop();
    // These three fields turn the two-player record into a game against the computer at the easy
    // level, with the player as White; the moves stay as they were.
    record["mode"] = GameSession::MODE_AI;
    record["difficulty"] = "easy";
    record["human_color"] = Chess::WHITE;
    // The record must be stored before continue_game(), which picks it up as the saved game.
    if (!SavedGame::save_record(record, false)) return false;
    main.continue_game();
    return main.screen_name() == "game";
}

bool UiTour::game_screen_ready() const {
    // A game screen without children counts as not built, so the steps skip it instead of taking
    // an empty picture.
    return main.screen_name() == "game" && main.screen && !main.screen->children().empty();
}

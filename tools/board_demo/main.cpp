// board_demo: the 3D board on its own, for looking at it and for screenshots.
//   board_demo [--fen "<FEN>"] [--overhead] [--black] [--select e2] [--targets e3,e4]
//              [--captures d5] [--last e2e4] [--check e1|auto] [--move e2e4]
//              [--move-time 0.1] [--rect x,y,w,h] [--size 1280x720]
//              [--screenshot out.png] [--frames 3] [--no-coords]
// Without --targets, a selected piece's targets are its legal moves; "--check auto"
// (the default) marks the king of the side to move when it is in check.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/chess.h"
#include "core/position.h"
#include "platform/scene/renderer.h"
#include "platform/window/window.h"
#include "view/board_view.h"

namespace {

// Splits on commas and keeps the order and any repeats. Items that don't parse to a square are
// dropped without a message, so "e3,zz,e4" yields two squares and an empty text yields an empty
// list.
std::vector<int> square_list(const std::string& text) {
    std::vector<int> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        int sq = Chess::parse_square(item);
        if (sq >= 0) out.push_back(sq);
    }
    return out;
}

// Returns the exit code 2 so that main can end with `return usage(...)`; a screenshot that can't
// be written ends with 1 instead.
int usage(const char* why) {
    std::fprintf(stderr, "board_demo: %s\n", why);
    std::fprintf(
        stderr,
        "usage: board_demo [--fen FEN] [--overhead] [--black] [--select SQ] [--targets SQ,..]\n"
        "       [--captures SQ,..] [--last UCI] [--check SQ|auto|none] [--move UCI] [--move-time S]\n"
        "       [--rect X,Y,W,H] [--size WxH] [--screenshot PNG] [--frames N] [--no-coords]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string fen = Chess::START_FEN, select, targets, captures, last, check = "auto", move, shot,
                rect_text;
    bool overhead = false, black = false, coords = true, explicit_targets = false;
    int width = 1280, height = 720, frames = 3;
    // Negative means not given, which keeps "--move-time 0" apart from no option at all.
    double move_time = -1.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument, whatever it looks like, and moves `i` past it. For an option at
        // the very end it returns false and leaves `out` alone; the && then fails, the chain runs
        // on to its last else, and the option is reported as incomplete.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--overhead")
            overhead = true;
        else if (a == "--black")
            black = true;
        else if (a == "--no-coords")
            coords = false;
        else if (a == "--fen" && value(fen)) {
        } else if (a == "--select" && value(select)) {
        } else if (a == "--targets" && value(targets))
            explicit_targets = true;
        else if (a == "--captures" && value(captures))
            explicit_targets = true;
        else if (a == "--last" && value(last)) {
        } else if (a == "--check" && value(check)) {
        } else if (a == "--move" && value(move)) {
        } else if (a == "--screenshot" && value(shot)) {
        } else if (a == "--rect" && value(rect_text)) {
        } else if (a == "--move-time" && value(v))
            move_time = std::atof(v.c_str());
        else if (a == "--frames" && value(v))
            frames = std::atoi(v.c_str());
        else if (a == "--size" && value(v)) {
            if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return usage("bad --size");
        } else
            return usage(("unknown or incomplete argument " + a).c_str());
    }
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return usage("size out of range");
    // atoi turns text that is no number into 0, which is refused here too. At least one frame is
    // therefore drawn before the statistics are read.
    if (frames < 1 || frames > 100000) return usage("frames out of range");
    auto parsed = ChessPosition::from_fen(fen);
    if (!parsed) return usage("the FEN does not parse");
    ChessPosition pos = *parsed;

    WindowConfig wc;
    wc.width = width;
    wc.height = height;
    wc.title = "Torvane board";
    wc.vsync = false;
    auto window = open_glfw_window(wc);
    if (!window) return usage("no window (is there a display?)");
    auto renderer = make_renderer(*window);
    if (!renderer) return usage("the renderer failed to start");

    Scene scene;
    auto* view = scene.root().add<BoardView>();
    view->set_camera_mode(overhead ? "top" : "angled");
    view->set_orientation(!black);
    view->set_show_coordinates(coords);
    if (!rect_text.empty()) {
        Rect2 r;
        if (std::sscanf(rect_text.c_str(), "%f,%f,%f,%f", &r.x, &r.y, &r.w, &r.h) != 4)
            return usage("bad --rect");
        view->fit_to_rect(r);
    }
    // The size comes from the window itself, which need not have granted the one asked for.
    view->attach(scene, {float(window->width()), float(window->height())});
    view->sync(pos);

    if (!last.empty()) {
        // The last move is usually not legal in the position shown: take its squares.
        const int from = last.size() >= 4 ? Chess::parse_square(last.substr(0, 2)) : -1;
        // Only the first four characters count, so a promotion letter as in "e7e8q" is ignored;
        // anything shorter becomes -1 and is refused.
        const int to = last.size() >= 4 ? Chess::parse_square(last.substr(2, 2)) : -1;
        if (from < 0 || to < 0) return usage("bad --last");
        view->set_last_move(Chess::encode_move(from, to));
    }
    if (check == "auto") {
        view->set_check(pos.in_check() ? pos.king_sq[pos.side] : -1);
    } else if (check != "none") {
        view->set_check(Chess::parse_square(check));
    }
    // Without a valid selected square, --targets and --captures have no effect.
    const int sel = Chess::parse_square(select);
    if (sel >= 0) {
        std::vector<std::pair<int, bool>> list;
        // Either list given replaces the legal moves altogether. The bool marks a capture.
        if (explicit_targets) {
            for (int s : square_list(targets)) list.push_back({s, false});
            for (int s : square_list(captures)) list.push_back({s, true});
        } else {
            for (int32_t m : pos.legal_moves()) {
                if (Chess::move_from(m) != sel) continue;
                const int to = Chess::move_to(m);
                bool seen = false;
                // A promoting pawn has several legal moves to one square, one for each piece it
                // can become; the square is listed once.
                for (auto& t : list) seen = seen || t.first == to;
                if (!seen) list.push_back({to, Chess::is_capture(m)});
            }
        }
        view->set_selection(sel, list);
    }
    if (!move.empty()) {
        int32_t m = pos.move_from_uci(move);
        if (m == 0) return usage("--move is not legal in the position");
        const int from = Chess::move_from(m);
        // --move overrides --select, and further down it overrides --last as well.
        view->set_selection(-1, {});
        // `pos` is still the position before the move, so the target square holds what is taken.
        // En passant is the exception: the pawn stands one rank behind the target, so for White's
        // e5d6 it is read from d5, 8 squares lower.
        const int captured = (m & Chess::FLAG_EP) ? pos.board[Chess::move_to(m) + (pos.side == 0 ? -8 : 8)]
                                                  : pos.board[Chess::move_to(m)];
        view->animate_move(m, captured, view->piece_at(from));
        view->set_last_move(m);
    }

    std::vector<InputEvent> events;
    // A fixed step, not measured time, so the same options show the same moments. The last of
    // three frames is at 2/60 s; with --move-time 0.1 it is at 0.1 + 2/60, about 0.133 s, so use
    // --frames 1 to capture exactly 0.1 s.
    const double dt = 1.0 / 60.0;
    for (int f = 0; f < frames; ++f) {
        events.clear();
        window->poll_events(events);
        for (const auto& e : events) {
            if (e.type == EventType::RESIZED) view->set_viewport_size({float(e.width), float(e.height)});
            if (e.type == EventType::POINTER_PRESS) view->pointer_pressed({e.x, e.y});
            if (e.type == EventType::POINTER_MOTION) view->pointer_moved({e.x, e.y});
            if (e.type == EventType::POINTER_RELEASE) view->pointer_released({e.x, e.y});
        }
        // With --move-time the first frame jumps to that moment of the move.
        scene.process(f == 0 && move_time >= 0.0 ? move_time : (f == 0 ? 0.0 : dt));
        renderer->draw(scene, window->width(), window->height());
        // Taken after the last draw but before the swap, since the back buffer's content is
        // undefined once swapped.
        if (f == frames - 1 && !shot.empty() && !window->screenshot(shot)) {
            std::fprintf(stderr, "board_demo: can't write %s\n", shot.c_str());
            return 1;
        }
        window->swap_buffers();
    }
    RenderStats st = renderer->stats();
    std::printf("draw calls %d, triangles %d, shadow casters %d\n", st.draw_calls, st.triangles,
                st.shadow_casters);
    return 0;
}

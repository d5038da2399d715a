// torvane: the game. Opens the window, starts App and then the root node Main,
// and runs the frame loop until the window is closed (or the back request on the
// main menu quits). In a browser the loop belongs to the page and the app starts
// once the stored files are loaded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "main/main.h"
#include "platform/os/data_dir.h"
#include "platform/os/os_services.h"
#include "platform/scene/texture.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"
#include "ui/ui_theme.h"
#ifdef TORVANE_WITH_UI_TOUR
#include "ui_tour/ui_tour.h"
#endif

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

const char* const USAGE =
    "usage: torvane [options]\n"
    "  --data-dir=DIR       keep settings, statistics and the saved game in DIR\n"
    "                       (the last one counts; default: the system's data folder)\n"
    "  --ui-tour            attach the interface tour, when the build carries it\n"
    "  --size=WxH           the window's first size in window units (default 1280x720)\n"
    "  --frames=N           stop after N frames (with --screenshot: write the last one)\n"
    "  --screenshot=PATH    write the last frame as PNG (needs --frames)\n"
    "  --fixed-delta=S      every frame lasts S seconds (repeatable runs)\n"
    "  --startup-report     print how long the start took, up to the first drawn frame\n"
    "  --help               show this and exit\n";

struct Options {
    LoopOptions loop;
    int width = 1280, height = 720;
    bool startup_report = false;
    bool help = false;
};

// An argument as a warning names it: a very long one is cut, so that it cannot fill
// the terminal.
std::string shown(const std::string& arg) {
    return arg.size() <= 80 ? arg : arg.substr(0, 77) + "...";
}

// Takes the program's own arguments out of `args`; warns about the ones nobody
// knows and ignores them. The rest (--data-dir=, --ui-tour) are App's.
Options parse_args(std::vector<std::string> args) {
    Options o;
    if (!parse_loop_args(args, o.loop))
        std::fprintf(
            stderr,
            "torvane: warning: a --frames, --screenshot or --fixed-delta value is missing or bad; ignored\n");
    for (const std::string& a : args) {
        int w = 0, h = 0;
        char tail = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--startup-report") {
            o.startup_report = true;
        } else if (a.starts_with("--data-dir=") || a == "--ui-tour" || a.starts_with("--ui-tour-out=")) {
            // App's.
        } else if (a.starts_with("--size=")) {
            if (std::sscanf(a.c_str(), "--size=%dx%d%c", &w, &h, &tail) == 2 && w >= 64 && h >= 64 &&
                w <= 8192 && h <= 8192) {
                o.width = w;
                o.height = h;
            } else {
                std::fprintf(stderr, "torvane: warning: bad window size '%s' (WxH, 64 to 8192); ignored\n",
                             shown(a).c_str());
            }
        } else {
            std::fprintf(stderr, "torvane: warning: unknown argument '%s' ignored (see --help)\n",
                         shown(a).c_str());
        }
    }
    return o;
}

#ifndef __EMSCRIPTEN__
// The window's icon from the packaged images (largest first; the system picks).
void set_window_icon(Window& window) {
    std::vector<std::shared_ptr<Texture>> images;
    for (const char* name : {"icons/icon_512.png", "icons/icon_64.png"}) {
        const std::string path = UiTheme::asset_path(name);
        if (auto t = path.empty() ? nullptr : Texture::load(path)) images.push_back(t);
    }
    std::vector<Window::IconImage> list;
    for (auto& t : images) list.push_back({t->width(), t->height(), t->pixels().data()});
    window.set_icon(list);
}

const char* const NO_DISPLAY_HINT =
    "to look at it without a screen run it under 'xvfb-run -a', or play in a browser with "
    "'bash scripts/run.sh --web'";

// Opens the window with GLFW's own complaints held back: without a display the
// player gets one clear line instead of a dump of library errors.
std::unique_ptr<Window> open_window(const WindowConfig& config) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        std::fprintf(stderr, "torvane: no display to open a window on (DISPLAY is not set); %s\n",
                     NO_DISPLAY_HINT);
        return nullptr;
    }
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* held = std::tmpfile();
    if (saved >= 0 && held) dup2(fileno(held), STDERR_FILENO);
    std::unique_ptr<Window> window = open_glfw_window(config);
    std::fflush(stderr);
    if (saved >= 0 && held) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (!window) {
        std::fprintf(stderr, "torvane: can't open a window with OpenGL ES 3 on display '%s'; %s\n",
                     x11 && *x11 ? x11 : (wayland ? wayland : ""), NO_DISPLAY_HINT);
    } else if (held) {
        // Warnings of a window that did open are worth seeing: pass them on.
        std::rewind(held);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, held)) > 0) std::fwrite(buf, 1, n, stderr);
    }
    if (held) std::fclose(held);
    return window;
}
#else
std::unique_ptr<Window> open_window(const WindowConfig& config) {
    return open_glfw_window(config);
}
#endif

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// What lives for the whole run (in a browser past the end of main()).
struct Program {
    Options options;
    std::unique_ptr<Window> window;
    std::unique_ptr<AppLoop> loop;
    std::unique_ptr<App> app;
    std::unique_ptr<Main> main;
    Clock::time_point started;
    double window_ms = 0, app_ms = 0, main_ms = 0;
    bool first_frame_done = false;

    void start_app() {
        const auto t_app = Clock::now();
        app = std::make_unique<App>();
        app->start();
        app_ms = ms_since(t_app);
        const auto t_main = Clock::now();
        main = std::make_unique<Main>(*window);
        main->on_quit = [this] { loop->quit(0); };
        main_ms = ms_since(t_main);
    }

    void frame(double delta) {
        if (!main) {  // the browser is still loading the stored files
            loop->skip_present();
            return;
        }
        const auto t_frame = Clock::now();
        main->loop_frame(*loop, delta);
        if (first_frame_done) return;
        first_frame_done = true;
        double submit_ms = 0, finish_ms = 0, total = 0;
        if (options.startup_report) {
            submit_ms = ms_since(t_frame);
            const auto t_finish = Clock::now();
            window->finish_gl();
            finish_ms = ms_since(t_finish);
            total = ms_since(started);
        }
        // What the first frame can do without.
        const auto t_later = Clock::now();
#ifndef __EMSCRIPTEN__
        set_window_icon(*window);
#else
        // The music is the page's largest file: it comes after the menu is on screen.
        const std::string music = app->audio ? app->audio->missing_music_path() : "";
        if (!music.empty())
            Os::fetch_file("music_theme.ogg", music, [](bool ok) {
                if (ok && App::get() && App::get()->audio) App::get()->audio->music_arrived();
            });
#endif
        if (options.startup_report) {
            std::printf(
                "startup: first menu frame drawn %.1f ms after start: window and GL context %.1f ms, "
                "app start (settings, statistics, sound) %.1f ms, root node and menu %.1f ms, first frame "
                "%.1f ms (commands %.1f, waiting for the GL driver %.1f); all but the window and context "
                "%.1f ms; after the frame: window icon %.1f ms\n",
                total, window_ms, app_ms, main_ms, submit_ms + finish_ms, submit_ms, finish_ms,
                total - window_ms, ms_since(t_later));
            std::fflush(stdout);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    static Program p;
    p.started = Clock::now();
    Os::set_user_args(argc, argv);
    p.options = parse_args(Os::user_args());
    if (p.options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }

    WindowConfig config;
    config.title = App::app_name();
    config.width = p.options.width;
    config.height = p.options.height;
    const auto t_window = Clock::now();
    p.window = open_window(config);
    if (!p.window) return 1;
    p.window_ms = ms_since(t_window);

    p.loop = std::make_unique<AppLoop>(*p.window, p.options.loop);
    p.loop->on_event = [](const InputEvent& e) {
        if (p.main) p.main->handle_event(e);
    };
    p.loop->on_frame = [](double delta) { p.frame(delta); };
    p.loop->next_due = [] { return p.main ? p.main->next_due() : 0.0; };
#ifdef TORVANE_WITH_UI_TOUR
    UiTour::install([] { return p.main.get(); });
#endif
    DataDir::prepare([] { p.start_app(); });
    const int code = p.loop->run();
    // Natively the loop has ended: the root node goes before App and the window.
    p.main.reset();
    p.app.reset();
    p.loop.reset();
    p.window.reset();
    return code;
}

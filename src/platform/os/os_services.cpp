#include "platform/os/os_services.h"

#include <map>
#include <optional>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <GLFW/glfw3.h>
#endif

#if defined(__EMSCRIPTEN__)
// Every page query tolerates a host without a browser (node runs the tests).
// clang-format off
EM_JS(int, torvane_user_agent_flags, (), {
    var ua = (typeof navigator !== "undefined" && navigator.userAgent) ? navigator.userAgent : "";
    return /Android/i.test(ua) ? 1 : 0;
});
EM_JS(void, torvane_vibrate, (int ms), {
    if (typeof navigator !== "undefined" && navigator.vibrate) navigator.vibrate(ms);
});
// The page's copy (window.torvaneCopy: the clipboard, its fallbacks) answers later
// through torvane_page_answer; 0 when there is no page at all (the program runs
// under node for its tests): the process's own clipboard then holds the text, as
// natively.
EM_JS(int, torvane_write_clipboard, (const char* text, int id), {
    if (typeof window === "undefined") return 0;
    var s = UTF8ToString(text);
    var done = function(ok) { setTimeout(function() { Module["_torvane_page_answer"](id, ok ? 1 : 0); }, 0); };
    if (window.torvaneCopy) {
        window.torvaneCopy(s, done);
    } else if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(s).then(function() { done(true); }, function() { done(false); });
    } else {
        done(false);
    }
    return 1;
});
EM_JS(void, torvane_fetch_file, (const char* url, const char* path, int id), {
    var u = UTF8ToString(url), p = UTF8ToString(path);
    var done = function(ok) { Module["_torvane_page_answer"](id, ok ? 1 : 0); };
    if (typeof fetch !== "function" || typeof window === "undefined") return setTimeout(function() { done(false); }, 0);
    fetch(u).then(function(res) {
        if (!res.ok) throw new Error("HTTP " + res.status);
        return res.arrayBuffer();
    }).then(function(buf) {
        var dir = p.substring(0, p.lastIndexOf("/"));
        if (dir) try { FS.mkdirTree(dir); } catch (e) {}
        FS.writeFile(p, new Uint8Array(buf));
        done(true);
    }).catch(function(e) {
        console.warn("fetch " + u + ": " + e);
        done(false);
    });
});
EM_JS(int, torvane_window_dim, (int which), {
    if (typeof window === "undefined") return 0;
    var dpr = window.devicePixelRatio || 1;
    return Math.round((which ? window.innerHeight : window.innerWidth) * dpr);
});
// The insets the page may not draw under, from CSS env(safe-area-inset-*), in
// the canvas's pixels (the window's; fewer than the device's where the canvas's
// pixel ratio is held below the page's): top, right, bottom, left by index; 0
// where none is reported.
EM_JS(int, torvane_safe_inset, (int side), {
    if (typeof document === "undefined" || !document.body) return 0;
    var names = ["top", "right", "bottom", "left"];
    var probe = document.createElement("div");
    probe.style.cssText = "position:fixed;visibility:hidden;padding:env(safe-area-inset-" + names[side] + ")";
    document.body.appendChild(probe);
    var px = parseFloat(getComputedStyle(probe).paddingTop) || 0;
    document.body.removeChild(probe);
    var c = Module["canvas"];
    var ratio = c && c.clientWidth > 0 ? c.width / c.clientWidth : (window.devicePixelRatio || 1);
    return Math.round(px * ratio);
});
// clang-format on
#endif

namespace Os {
namespace {
std::vector<std::string> g_args;
std::optional<DeviceFacts> g_override;
int g_vibrations = 0;
std::string g_clipboard;
#if defined(__EMSCRIPTEN__)
// What waits for the page's answer (a copy, a download), by the id the page is given.
std::map<int, std::function<void(bool)>> g_waiting;
int g_next_id = 1;
int wait_for_page(std::function<void(bool)> done) {
    const int id = g_next_id++;
    if (done) g_waiting.emplace(id, std::move(done));
    return id;
}
#endif
std::optional<Size> g_window, g_screen;
std::optional<Rect> g_safe_area;

DeviceFacts native_facts() {
    static const DeviceFacts f = [] {
        DeviceFacts d;
#if defined(__EMSCRIPTEN__)
        d.web = true;
        d.android_browser = torvane_user_agent_flags() & 1;
#endif
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
        d.mobile = true;
#endif
        return d;
    }();
    return f;
}

DeviceFacts facts() {
    return g_override ? *g_override : native_facts();
}
}  // namespace

// ---- The device ----

bool is_mobile() {
    return facts().mobile;
}
bool is_web() {
    return facts().web;
}
bool is_android_browser() {
    return facts().android_browser;
}

bool can_vibrate() {
    return is_mobile() || is_android_browser();
}

// ---- Command line ----

void set_user_args(const std::vector<std::string>& args) {
    g_args = args;
}
void set_user_args(int argc, const char* const* argv) {
    g_args.clear();
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}
const std::vector<std::string>& user_args() {
    return g_args;
}

// ---- Services ----

void vibrate(int ms) {
    if (ms <= 0) return;
    ++g_vibrations;
#if defined(__EMSCRIPTEN__)
    if (!g_override) torvane_vibrate(ms);
#endif
    // Natively there is no vibrator on a desktop; a phone port hooks in here.
}

namespace {
std::string g_announcement;
uint64_t g_announcements = 0;
}  // namespace

void announce(const std::string& text) {
    g_announcement = text;
    ++g_announcements;
}

const std::string& last_announcement() {
    return g_announcement;
}

uint64_t announcement_count() {
    return g_announcements;
}

#if defined(__EMSCRIPTEN__)
// The page's answer to what wait_for_page gave it the id of.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_page_answer(int id, int ok) {
    auto it = g_waiting.find(id);
    if (it == g_waiting.end()) return;
    std::function<void(bool)> done = std::move(it->second);
    g_waiting.erase(it);
    done(ok != 0);
}
#endif

void set_clipboard(const std::string& text, std::function<void(bool copied)> done) {
    g_clipboard = text;
#if defined(__EMSCRIPTEN__)
    const int id = wait_for_page(std::move(done));
    if (!torvane_write_clipboard(text.c_str(), id)) torvane_page_answer(id, 1);
#else
    // No window is needed in GLFW 3.3; before glfwInit this only reports an error.
    glfwSetClipboardString(nullptr, text.c_str());
    if (done) done(true);
#endif
}

const std::string& last_clipboard_text() {
    return g_clipboard;
}

void fetch_file(const std::string& url, const std::string& path, std::function<void(bool ok)> done) {
#if defined(__EMSCRIPTEN__)
    const int id = wait_for_page(std::move(done));
    torvane_fetch_file(url.c_str(), path.c_str(), id);
#else
    (void)url, (void)path;
    if (done) done(false);
#endif
}

void run_script(const std::string& script) {
#if defined(__EMSCRIPTEN__)
    // Under node (the unit tests) there is no page to run it in.
    static const bool has_page = EM_ASM_INT({ return typeof window != "undefined" ? 1 : 0; }) != 0;
    if (has_page) emscripten_run_script(script.c_str());
#else
    (void)script;
#endif
}

// ---- Display ----

Size window_size() {
    if (g_window) return *g_window;
#if defined(__EMSCRIPTEN__)
    return {torvane_window_dim(0), torvane_window_dim(1)};
#else
    return {};
#endif
}

Size screen_size() {
    if (g_screen) return *g_screen;
    // A page's screen is its viewport: the safe-area insets are measured in it.
    return window_size();
}

Rect safe_area() {
    Size screen = screen_size();
    if (g_safe_area) return *g_safe_area;
#if defined(__EMSCRIPTEN__)
    int top = torvane_safe_inset(0), right = torvane_safe_inset(1);
    int bottom = torvane_safe_inset(2), left = torvane_safe_inset(3);
    return {left, top, screen.width - left - right, screen.height - top - bottom};
#else
    return {0, 0, screen.width, screen.height};
#endif
}

void set_window_size(int width, int height) {
    g_window = Size{width, height};
}
void set_screen_size(int width, int height) {
    g_screen = Size{width, height};
}
void set_safe_area(const Rect& area) {
    g_safe_area = area;
}

// ---- Tests ----

void override_device_for_test(const DeviceFacts& f) {
    g_override = f;
}
void clear_device_override() {
    g_override.reset();
}
int vibrations_requested() {
    return g_vibrations;
}

// ---- Quit signals ----

#ifndef __EMSCRIPTEN__
namespace {
volatile sig_atomic_t g_quit_signal = 0;
constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

void on_quit_signal(int sig) {
    g_quit_signal = sig;
    // The next one ends the process as the system would.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : QUIT_SIGNALS) ::sigaction(s, &dfl, nullptr);
}
}  // namespace
#endif

void catch_quit_signals(bool on) {
#ifndef __EMSCRIPTEN__
    struct sigaction sa {};
    sa.sa_handler = on ? &on_quit_signal : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : QUIT_SIGNALS) ::sigaction(s, &sa, nullptr);
    g_quit_signal = 0;
#else
    (void)on;
#endif
}

bool take_quit_signal() {
#ifndef __EMSCRIPTEN__
    if (!g_quit_signal) return false;
    g_quit_signal = 0;
    return true;
#else
    return false;
#endif
}

}  // namespace Os

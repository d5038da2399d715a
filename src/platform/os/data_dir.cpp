#include "platform/os/data_dir.h"

#include <cstdlib>
#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> g_ready;

#if !defined(__EMSCRIPTEN__)
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}
#endif

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
std::string home_dir() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_data_dir_loaded(int failed) {
    if (failed) emscripten_log(EM_LOG_WARN, "data directory: loading the stored files failed");
    auto ready = std::move(g_ready);
    g_ready = nullptr;
    if (ready) ready();
}

// clang-format off
// Mounts IndexedDB storage at the directory and loads it; the load calls back into
// torvane_data_dir_loaded. Without IndexedDB (node, some private modes) the directory
// is a plain one, made by the first save, and the callback comes at once.
EM_JS(void, torvane_mount_data_dir, (const char* dir_c), {
    var dir = UTF8ToString(dir_c);
    if (typeof indexedDB === "undefined" || typeof IDBFS === "undefined") {
        _torvane_data_dir_loaded(0);
        return;
    }
    try { FS.mkdir(dir); } catch (e) {}
    try { FS.mount(IDBFS, {}, dir); } catch (e) { console.warn("data directory: " + e); }
    Module.torvaneSync = { busy: false, again: false };
    FS.syncfs(true, function(err) {
        if (err) console.warn("data directory: " + err);
        _torvane_data_dir_loaded(err ? 1 : 0);
    });
});
// One write-back at a time; a request made meanwhile runs once the current one ends.
EM_JS(void, torvane_flush_data_dir, (), {
    var s = Module.torvaneSync;
    if (!s) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    var run = function() {
        s.again = false;
        FS.syncfs(false, function(err) {
            if (err) console.warn("data directory: " + err);
            if (s.again) run(); else s.busy = false;
        });
    };
    run();
});
// clang-format on
#endif

namespace DataDir {

std::string default_dir() {
#if defined(__EMSCRIPTEN__)
    return "/userdata";
#elif defined(_WIN32)
    std::string appdata = env("APPDATA");
    return appdata.empty() ? std::string("torvane-data") : appdata + "\\Torvane";
#elif defined(__APPLE__)
    std::string home = home_dir();
    return home.empty() ? std::string("torvane-data") : home + "/Library/Application Support/Torvane";
#else
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/torvane";
    std::string home = home_dir();
    return home.empty() ? std::string("torvane-data") : home + "/.local/share/torvane";
#endif
}

void prepare(std::function<void()> ready) {
#if defined(__EMSCRIPTEN__)
    g_ready = std::move(ready);
    torvane_mount_data_dir(default_dir().c_str());
#else
    if (ready) ready();
#endif
}

void flush() {
#if defined(__EMSCRIPTEN__)
    torvane_flush_data_dir();
#endif
}

}  // namespace DataDir

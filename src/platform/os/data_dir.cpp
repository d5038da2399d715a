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
namespace {
bool g_held_elsewhere = false;
std::function<void(DataDir::Storage)> g_report;
std::function<void()> g_lost;

void report(DataDir::Storage state) {
    if (g_report) g_report(state);
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void torvane_data_dir_loaded(int failed, int held_elsewhere) {
    if (failed) emscripten_log(EM_LOG_WARN, "data directory: loading the stored files failed");
    g_held_elsewhere = held_elsewhere != 0;
    auto ready = std::move(g_ready);
    g_ready = nullptr;
    if (ready) ready();
    // Told once the app is up to hear it.
    if (failed) report(failed == 2 ? DataDir::Storage::MISSING : DataDir::Storage::FAILING);
}

// Each write-back's outcome: 0 written, 1 failed, 2 over the site's quota.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_data_dir_synced(int outcome) {
    report(outcome == 0   ? DataDir::Storage::OK
           : outcome == 2 ? DataDir::Storage::FULL
                          : DataDir::Storage::FAILING);
}

// Another tab of the game took the storage over.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_data_dir_lost() {
    g_held_elsewhere = true;
    if (g_lost) g_lost();
}

// clang-format off
// Mounts IndexedDB storage at the directory and loads it; the load calls back into
// torvane_data_dir_loaded. One tab at a time owns the storage (the Web Locks API):
// a second tab loads it to show but writes nothing, until it takes over (which
// reloads it with the lock taken from the first). Without IndexedDB (node, some
// private modes) the directory is a plain one, made by the first save, and the
// callback comes at once (with the failure noted, in a page).
//
// A write-back to IndexedDB takes a while and a reload cuts it short, so when the
// page is hidden or left the documents are also copied, synchronously, to
// localStorage; the next load puts back every copy newer than what IndexedDB gave
// (a removed document as a removal), and drops the copies once they are written
// back.
EM_JS(void, torvane_mount_data_dir, (const char* dir_c), {
    var dir = UTF8ToString(dir_c);
    var page = typeof window !== "undefined";
    var KEY = "torvane-doc:";
    var store = null;
    try { store = page ? window.localStorage : null; } catch (e) {}
    var docName = function(n) { return /^[a-z_]+\.json$/.test(n); };
    var snapshot = function() {
        if (!store) return;
        try {
            var names = {};
            FS.readdir(dir).forEach(function(n) { if (docName(n)) names[n] = true; });
            for (var i = 0; i < store.length; ++i) {
                var k = store.key(i);
                if (k && k.indexOf(KEY) === 0) names[k.substring(KEY.length)] = true;
            }
            Object.keys(names).forEach(function(n) {
                var path = dir + "/" + n, entry;
                try {
                    var text = FS.readFile(path, { encoding: "utf8" });
                    if (text.length > 1000000) return;  // the history stays with IndexedDB alone
                    entry = { t: Date.now(), text: text };
                } catch (e) {
                    entry = { t: Date.now(), gone: true };
                }
                store.setItem(KEY + n, JSON.stringify(entry));
            });
        } catch (e) { console.warn("data directory: " + e); }
    };
    var restore = function() {
        if (!store) return false;
        var restored = false;
        for (var i = store.length - 1; i >= 0; --i) {
            var k = store.key(i);
            if (!k || k.indexOf(KEY) !== 0) continue;
            var n = k.substring(KEY.length), path = dir + "/" + n;
            try {
                var entry = JSON.parse(store.getItem(k));
                var mtime = 0;
                try { mtime = FS.stat(path).mtime.getTime(); } catch (e) {}
                if (!docName(n) || !entry || entry.t <= mtime) continue;
                if (entry.gone) { if (mtime) FS.unlink(path); } else FS.writeFile(path, entry.text);
                restored = true;
            } catch (e) { console.warn("data directory: " + e); }
        }
        return restored;
    };
    var dropCopies = function() {
        if (!store) return;
        for (var i = store.length - 1; i >= 0; --i) {
            var k = store.key(i);
            if (k && k.indexOf(KEY) === 0) store.removeItem(k);
        }
    };
    var mount = function(heldElsewhere) {
        if (typeof indexedDB === "undefined" || typeof IDBFS === "undefined") {
            _torvane_data_dir_loaded(page ? 2 : 0, heldElsewhere);
            return;
        }
        try { FS.mkdir(dir); } catch (e) {}
        try { FS.mount(IDBFS, {}, dir); } catch (e) { console.warn("data directory: " + e); }
        Module.torvaneSync = { busy: false, again: false, owner: !heldElsewhere, drop: dropCopies };
        FS.syncfs(true, function(err) {
            if (err) console.warn("data directory: " + err);
            var restored = !err && !heldElsewhere && restore();
            _torvane_data_dir_loaded(err ? 1 : 0, heldElsewhere);
            if (restored) _torvane_data_dir_flush_now();
        });
    };
    if (page) {
        var leave = function() {
            var s = Module.torvaneSync;
            if (!s || !s.owner) return;
            snapshot();
            _torvane_data_dir_flush_now();
        };
        window.addEventListener("pagehide", leave);
        document.addEventListener("visibilitychange", function() {
            if (document.visibilityState === "hidden") leave();
        });
    }
    var locks = page && navigator.locks;
    if (!locks) { mount(0); return; }
    var steal = false;
    try { steal = sessionStorage.getItem("torvane-take-over") === "1"; sessionStorage.removeItem("torvane-take-over"); } catch (e) {}
    locks.request("torvane-data", steal ? { steal: true } : { ifAvailable: true }, function(lock) {
        if (!lock) { mount(1); return; }
        mount(0);
        return new Promise(function() {});  // held for the page's life
    }).catch(function(e) {
        // Taken over by another tab: this one writes no more.
        var s = Module.torvaneSync;
        if (s) s.owner = false;
        _torvane_data_dir_lost();
    });
});
// One write-back at a time; a request made meanwhile runs once the current one ends.
// Only the tab that owns the storage writes back.
EM_JS(void, torvane_flush_data_dir, (), {
    var s = Module.torvaneSync;
    if (!s || !s.owner) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    // A write-back that fails is tried once more before it counts: IndexedDB now and
    // then refuses one transaction that the next takes.
    var run = function(again) {
        s.again = false;
        FS.syncfs(false, function(err) {
            if (err) console.warn("data directory: " + err);
            if (err && !again) { setTimeout(function() { run(true); }, 250); return; }
            var quota = err && /quota/i.test(String(err.name || "") + String(err.message || "") + String(err));
            _torvane_data_dir_synced(err ? (quota ? 2 : 1) : 0);
            if (!err && !s.again && s.drop) s.drop();
            if (s.again) run(false); else s.busy = false;
        });
    };
    run(false);
});
// Takes the storage over from the tab that holds it: reloads with the lock stolen.
EM_JS(void, torvane_take_over_data_dir, (), {
    try { sessionStorage.setItem("torvane-take-over", "1"); } catch (e) {}
    location.reload();
});
// clang-format on

// The page's own write-back request (hidden, left, or a restore at load).
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_data_dir_flush_now() {
    torvane_flush_data_dir();
}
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

bool held_elsewhere() {
#if defined(__EMSCRIPTEN__)
    return g_held_elsewhere;
#else
    return false;
#endif
}

void set_storage_report(std::function<void(Storage state)> report) {
#if defined(__EMSCRIPTEN__)
    g_report = std::move(report);
#else
    (void)report;
#endif
}

void set_on_lost(std::function<void()> lost) {
#if defined(__EMSCRIPTEN__)
    g_lost = std::move(lost);
#else
    (void)lost;
#endif
}

void take_over() {
#if defined(__EMSCRIPTEN__)
    torvane_take_over_data_dir();
#endif
}

}  // namespace DataDir

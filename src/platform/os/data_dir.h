// The per-user data directory where the app keeps its documents, by each system's
// convention, and (in a browser) the persistent storage behind it: an IndexedDB
// file system mounted at /userdata that must be loaded before the first read and
// written back after every change.
#pragma once

#include <functional>
#include <string>

namespace DataDir {

// Linux: $XDG_DATA_HOME/torvane, else ~/.local/share/torvane. macOS:
// ~/Library/Application Support/Torvane. Windows: %APPDATA%\Torvane. Browser:
// /userdata. A relative "torvane-data" when the system gives no home.
std::string default_dir();

// Makes the directory's content readable, then calls `ready` once: at once
// natively; in a browser after the stored files have been loaded into the mount
// (asynchronously, so `ready` runs after prepare has returned).
void prepare(std::function<void()> ready);

// Writes the directory back to the browser's persistent storage (coalescing
// overlapping requests); nothing natively, where writes go to the disk directly.
void flush();

// ---- The browser's storage (nothing natively) ----
// What a write-back to the browser's storage came to, told as it happens.
enum class Storage {
    OK,       // written back
    FAILING,  // the load or a write-back failed
    FULL,     // over the site's quota
    MISSING,  // the page has no persistent storage at all (no IndexedDB)
};
void set_storage_report(std::function<void(Storage state)> report);
// Another tab of the game owns the storage (found at load, or taken over later:
// then `lost` is called). Such a tab writes nothing back.
bool held_elsewhere();
void set_on_lost(std::function<void()> lost);
// Takes the storage over from the tab holding it: reloads this page.
void take_over();

}  // namespace DataDir

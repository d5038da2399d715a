// The app's versioned JSON documents in one directory: written through a temporary
// file with the previous document kept as a backup, read with a fall-back to that
// backup, and set aside (".corrupt", ".newer") instead of overwritten when unreadable.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/dict.h"

// Static operations only; the state is the directory, fixed at start, the lock on
// it, and the writes handed over to the writer thread or waiting to be tried again.
//
// Files of document N: N (current), N.bak (before the last successful save), N.tmp
// (left only by an interrupted or failed save), N.corrupt (the last main file that
// was no JSON object), N.newer (the last main file written by a newer app).
class Storage {
public:
    // Turns a document found at `version` (below the current one) into the current
    // form; a value that is not an object rejects the document.
    using Migrate = std::function<Dict(Dict document, int64_t version)>;

    // A larger file, or anything but a regular file (a directory, a FIFO, a device),
    // is no document: loading sets such a main file aside as ".corrupt".
    static constexpr int64_t MAX_DOC_BYTES = int64_t(16) << 20;

    // ---- The directory ----
    // Waits for the writes handed over, then forgets those still failing: they were
    // the old directory's.
    static void set_base_dir(std::string dir);
    static const std::string& base_dir();
    // base_dir joined with `name`; just `name` while no directory is set.
    static std::string path(std::string_view name);

    // ---- Documents on disk ----
    // The document brought to `current_version`, or a copy of `defaults`. A file
    // larger than `max_bytes` is no document.
    static Dict load_doc(std::string_view name, int64_t current_version, const Dict& defaults,
                         const Migrate& migrate = nullptr, int64_t max_bytes = MAX_DOC_BYTES);
    // Loading first waits for the writes handed over.
    //
    // Writes `data` with "version" = `version`. Written directly: true only once the
    // new document is in place and flushed to the disk. With background writes:
    // true once handed over. A write that fails is told to SaveHealth and tried
    // again before the next one and every few seconds, until it works or a newer
    // write or removal of the same document replaces it.
    static bool save_doc(std::string_view name, const Dict& data, int64_t version);
    // Removes N, N.bak and N.tmp; N.corrupt and N.newer stay. With `after` given,
    // the removal waits while the last write of the document `after` has failed
    // (and is tried again behind it), so that it never removes something before
    // what replaces it is on the disk.
    static void delete_doc(std::string_view name, std::string_view after = {});
    // Whether the main file exists (a backup alone does not count).
    static bool exists(std::string_view name);

    // ---- Writing off the frame ----
    // With background writes on, saves and removals are handed to one writer thread
    // that does them in the order given, each as carefully as a direct call (the
    // temporary file flushed to the disk, then the renames, then the directory
    // flushed); a save waiting behind another save of the same document replaces
    // it. Off by default, and always in a browser (its files are in memory and are
    // written back asynchronously). Turning it off waits for the writes handed over.
    static void set_background_writes(bool on);
    // Waits until every write handed over so far has been done or has failed.
    static void flush();
    // Whether some write failed and waits to be tried again; tries them now.
    static bool has_failed_writes();
    static void retry_failed_writes();

    // ---- One process per directory ----
    // The lock file in base_dir, held while the app runs (flock).
    static constexpr const char* LOCK_NAME = "torvane.lock";
    enum class Lock {
        HELD,         // this process holds it
        IN_USE,       // another process holds it
        UNAVAILABLE,  // no lock file can be had (no directory, no permission)
    };
    // Creates base_dir when missing and takes the lock without waiting.
    static Lock lock_dir();
    static void unlock_dir();
    // While blocked (another process holds the directory) nothing is written, set
    // aside or removed: the documents are only read.
    static void set_writes_blocked(bool blocked);
    static bool writes_blocked();
    // Changes with every set_base_dir: caches of what was read compare it.
    static uint64_t generation();

    // ---- Documents in memory ----
    // Deeper nesting makes a document unreadable (no document of the app comes near).
    static constexpr int MAX_DEPTH = 64;
    // What one candidate file's text amounts to.
    struct Reading {
        enum Kind { CORRUPT, NEWER, REJECTED, OK };
        Kind kind = CORRUPT;
        Dict document;  // set when kind is OK, "version" = the current version
    };
    static Reading read_text(std::string_view text, int64_t current_version, const Migrate& migrate);
    // The on-disk form: JSON indented with one space per level.
    static std::string to_text(const Dict& document);

    // ---- Hooks ----
    // Called after every change on disk (save, delete, setting aside), e.g. to flush
    // a browser's file system to its persistent store. None by default.
    static void set_after_write(std::function<void()> hook);
    // Where warning lines ("can't write PATH: REASON") go; standard error when none.
    static void set_log(std::function<void(const std::string& line)> sink);

    // ---- Tests ----
    // Makes one kind of file operation fail as the system would (with EIO), for the
    // paths for which `fails` answers true, with `error` as errno. Tests run as
    // root, where permission bits do not stop writes, so failures are injected
    // here. Pass nullptr to clear.
    enum class Op { OPEN_TEMP, WRITE_TEMP, OPEN_DIR, RENAME, REMOVE };
    static void set_fault_for_test(std::function<bool(Op op, const std::string& path)> fails,
                                   int error = 5 /* EIO */);

    // ---- The writer's steps (on the disk at once; the writer's thread calls them) ----
    static bool _write_now(const std::string& name, const Dict& document);
    static bool _delete_now(const std::string& name);

private:
    static void _set_aside(const std::string& name, const char* suffix);
    // 0 once base_dir is a directory (made with its parents when missing), else the
    // error of making it (ENOTDIR when something else stands there).
    static int _ensure_dir();
};

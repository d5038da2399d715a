// The app's versioned JSON documents in one directory: written through a temporary
// file with the previous document kept as a backup, read with a fall-back to that
// backup, and set aside (".corrupt", ".newer") instead of overwritten when unreadable.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/dict.h"

// Static operations only; the one piece of state is the directory, fixed at start.
//
// Files of document N: N (current), N.bak (before the last successful save), N.tmp
// (left only by an interrupted or failed save), N.corrupt (the last main file that
// was no JSON object), N.newer (the last main file written by a newer app).
class Storage {
public:
    // Turns a document found at `version` (below the current one) into the current
    // form; a value that is not an object rejects the document.
    using Migrate = std::function<Dict(Dict document, int64_t version)>;

    // ---- The directory ----
    static void set_base_dir(std::string dir);
    static const std::string& base_dir();
    // base_dir joined with `name`; just `name` while no directory is set.
    static std::string path(std::string_view name);

    // ---- Documents on disk ----
    // The document brought to `current_version`, or a copy of `defaults`.
    static Dict load_doc(std::string_view name, int64_t current_version, const Dict& defaults,
                         const Migrate& migrate = nullptr);
    // Writes `data` with "version" = `version`. True only once the new document is
    // in place and flushed to the disk.
    static bool save_doc(std::string_view name, const Dict& data, int64_t version);
    // Removes N, N.bak and N.tmp; N.corrupt and N.newer stay.
    static void delete_doc(std::string_view name);
    // Whether the main file exists (a backup alone does not count).
    static bool exists(std::string_view name);

    // ---- Documents in memory ----
    // Deeper nesting makes a document unreadable (no document of the app comes near).
    static constexpr int MAX_DEPTH = 64;
    // A larger file, or anything but a regular file (a directory, a FIFO, a device),
    // is no document: loading sets such a main file aside as ".corrupt".
    static constexpr int64_t MAX_DOC_BYTES = int64_t(16) << 20;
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
    // paths for which `fails` answers true. Tests run as root, where permission bits
    // do not stop writes, so failures are injected here. Pass nullptr to clear.
    enum class Op { OPEN_TEMP, WRITE_TEMP, OPEN_DIR, RENAME, REMOVE };
    static void set_fault_for_test(std::function<bool(Op op, const std::string& path)> fails);

private:
    static void _set_aside(const std::string& name, const char* suffix);
    static bool _ensure_dir();
};

// Whether the documents reach the disk, told to the player in plain words: each
// kind of failure once while saving fails, and then that saving works again. The
// storage reports the outcome of every write (from whichever thread writes); the
// interface takes the notices one by one on its own thread.
#pragma once

#include <optional>
#include <string>

class SaveHealth {
public:
    // What stops the writes, as the player can act on it.
    enum class Problem {
        DISK_FULL,      // no space left (or over the quota)
        READ_ONLY,      // the folder is on a read-only file system
        NO_PERMISSION,  // the folder or a document may not be written
        NO_FOLDER,      // the data folder can't be created
        NOT_A_FOLDER,   // the data folder's path leads to a file
        DISK_ERROR,     // anything else the system reports
        NO_STORAGE,     // a browser that keeps no storage for the page
        STORAGE_FULL,   // the browser's storage for the site is full
        STORAGE_ERROR,  // the browser's storage fails
    };
    // `making_folder`: the error came from creating the data folder.
    static Problem classify(int error, bool making_folder);

    // ---- Reports (any thread) ----
    // A document was written and is on the disk.
    static void report_success();
    // A write failed: `folder` is the data folder, `error` the system's error number.
    static void report_failure(Problem problem, const std::string& folder, int error);

    // ---- For the player (the interface's thread) ----
    struct Notice {
        bool failing = false;  // true: saving fails; false: saving works again
        std::string text;      // the whole message, in plain words
    };
    // The oldest notice not yet taken: a failure of a kind not told since saving
    // last worked, or the news that it works again after failing.
    static std::optional<Notice> take_notice();
    // Whether the last write failed.
    static bool failing();
    // Forgets everything (a new start of the app, tests).
    static void reset();
    // Whether a document written is a document saved (true by default). In a browser
    // the files are in memory and only the write-back to its storage counts: then
    // report_success comes from there.
    static void set_writes_are_saves(bool on);
    static bool writes_are_saves();

    // The sentence for a problem, e.g. "Your games can't be saved: the disk is full."
    static std::string describe(Problem problem, int error);
};

/*
 * Turns the outcomes of writes into a queue of messages that another thread can drain. A failure
 * marks saving as failing and queues a notice if its kind is new; a success ends that run, queues
 * the good news if there was a failure, and makes each kind tellable again. classify and describe
 * touch no shared state.
 */
#include "persist/save_health.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace {

// Guards all the state below. It is not recursive, so a function holding it must not call another
// that locks it; describe takes no lock and may be called from report_failure.
std::mutex g_health_mu;
std::deque<SaveHealth::Notice> g_notices;
std::set<SaveHealth::Problem> g_told;  // kinds told since saving last worked
bool g_failing = false;
// Unlike the rest of this state, it is left as it is by reset.
bool g_writes_are_saves = true;

}  // namespace

SaveHealth::Problem SaveHealth::classify(int error, bool making_folder) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return Problem::DISK_FULL;
        case EROFS:
            return Problem::READ_ONLY;
        case EACCES:
        case EPERM:
            // The same error has two meanings: EACCES while creating the folder is NO_FOLDER,
            // while writing a document NO_PERMISSION.
            return making_folder ? Problem::NO_FOLDER : Problem::NO_PERMISSION;
        case ENOTDIR:
        case EEXIST:
            return making_folder ? Problem::NOT_A_FOLDER : Problem::DISK_ERROR;
        default:
            return making_folder ? Problem::NO_FOLDER : Problem::DISK_ERROR;
    }
}

std::string SaveHealth::describe(Problem problem, int error) {
    const std::string head = "Your games can't be saved: ";
    switch (problem) {
        case Problem::DISK_FULL:
            return head + "the disk is full.";
        case Problem::READ_ONLY:
            return head + "the data folder is on a read-only disk.";
        case Problem::NO_PERMISSION:
            return head + "the data folder may not be written to (permission denied).";
        case Problem::NO_FOLDER:
            return head + "the data folder can't be created (" + std::strerror(error) + ").";
        case Problem::NOT_A_FOLDER:
            return head + "the data folder's path leads to a file, not a folder.";
        case Problem::NO_STORAGE:
            return head +
                   "this browser keeps no data for the page (private browsing, or site data turned off).";
        case Problem::STORAGE_FULL:
            return head + "the browser's storage for this site is full.";
        case Problem::STORAGE_ERROR:
            return head + "the browser's storage isn't working.";
        case Problem::DISK_ERROR:
            // Leaves the switch for the general sentence below, which also ends the function for a
            // value outside the enum.
            break;
    }
    return head + "the disk reports an error (" + std::strerror(error) + ").";
}

void SaveHealth::report_success() {
    std::lock_guard<std::mutex> lock(g_health_mu);
    // Ordinary saves stay silent. Disk full twice, a success, then disk full again gives three
    // notices: failure, works again, failure.
    if (g_failing) g_notices.push_back({false, "Saving works again: your games are safe."});
    g_failing = false;
    g_told.clear();
}

void SaveHealth::report_failure(Problem problem, const std::string& folder, int error) {
    std::lock_guard<std::mutex> lock(g_health_mu);
    g_failing = true;
    // insert answers false for a kind already told. g_failing is set before this return, so a
    // repeated failure still counts.
    if (!g_told.insert(problem).second) return;
    g_notices.push_back({true, describe(problem, error) + "\n\nData folder: " + folder +
                                   "\n\nYour game and settings are kept while Torvane runs, and saving is "
                                   "tried again as you play."});
}

std::optional<SaveHealth::Notice> SaveHealth::take_notice() {
    std::lock_guard<std::mutex> lock(g_health_mu);
    if (g_notices.empty()) return std::nullopt;
    // The text is moved out first because pop_front destroys the element.
    Notice n = std::move(g_notices.front());
    g_notices.pop_front();
    return n;
}

bool SaveHealth::failing() {
    std::lock_guard<std::mutex> lock(g_health_mu);
    return g_failing;
}

void SaveHealth::set_writes_are_saves(bool on) {
    std::lock_guard<std::mutex> lock(g_health_mu);
    g_writes_are_saves = on;
}

bool SaveHealth::writes_are_saves() {
    std::lock_guard<std::mutex> lock(g_health_mu);
    return g_writes_are_saves;
}

void SaveHealth::reset() {
    std::lock_guard<std::mutex> lock(g_health_mu);
    g_notices.clear();
    g_told.clear();
    g_failing = false;
}

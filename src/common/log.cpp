// Warning lines, once-only keys and the test sink (log.h).
#include "common/log.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace {
// Guards the sink pointer, the recorded lines as they are added, and the set of keys already
// warned about.
std::mutex g_mutex;
WarningSink* g_sink = nullptr;

// A function-local static is built on first use, so a warning raised during another file's static
// initialization still finds a constructed set. Callers hold g_mutex.
std::set<std::pair<std::string, std::string>>& warned_keys() {
    static std::set<std::pair<std::string, std::string>> keys;
    return keys;
}
}  // namespace

void warn(std::string_view tag, std::string_view text) {
    std::string line;
    if (!tag.empty()) line.append(tag).append(": ");
    line.append(text);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink)
        g_sink->_lines.push_back(std::move(line));
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool warn_once(std::string_view tag, std::string_view key, std::string_view text) {
    {
        // The inner scope releases the lock before warn() takes the same non-recursive mutex;
        // holding it across that call would deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!warned_keys().emplace(std::string(tag), std::string(key)).second) return false;
    }
    warn(tag, text);
    return true;
}

void forget_warnings(std::string_view tag) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::erase_if(warned_keys(), [tag](const auto& key) { return key.first == tag; });
}

WarningSink::WarningSink() {
    std::lock_guard<std::mutex> lock(g_mutex);
    _outer = g_sink;
    g_sink = this;
}

WarningSink::~WarningSink() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Restores the sink that was active at construction, so nested sinks must be destroyed in
    // reverse order of creation.
    g_sink = _outer;
}

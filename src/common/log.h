// Warnings: one line each for problems the program recovers from (a missing texture,
// a file that can't be written). Lines go to standard error, or to a test's sink.
// Every warning goes through here. Not warnings, and so written to standard error
// directly: a program's own messages to the person who started it (torvane's notes on
// its arguments and its no-display line in src/main/entry.cpp, torvane-engine's
// replies in src/cli).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writes "TAG: text" (the text alone when the tag is empty) as one line.
void warn(std::string_view tag, std::string_view text);

// Like warn, but only the first time for this tag and key (e.g. a file's path).
// True when the line was written.
bool warn_once(std::string_view tag, std::string_view key, std::string_view text);
// Forgets the keys warned about under `tag`, so that they warn again (a cache that
// starts over, tests).
void forget_warnings(std::string_view tag);

// Tests: while one lives, warning lines are recorded here instead of written to
// standard error. Sinks nest; the newest one records.
class WarningSink {
public:
    WarningSink();
    ~WarningSink();
    WarningSink(const WarningSink&) = delete;
    WarningSink& operator=(const WarningSink&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }

private:
    friend void warn(std::string_view tag, std::string_view text);
    std::vector<std::string> _lines;
    WarningSink* _outer = nullptr;
};

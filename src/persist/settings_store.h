// The user's settings: a fixed set of keys with their defaults, held in memory and
// kept in the document "settings.json". Values of the wrong kind fall back to the
// default one key at a time; values are not range-checked here.
#pragma once

#include <string_view>

#include "common/dict.h"

class SettingsStore {
public:
    static constexpr const char* DOC_NAME = "settings.json";
    static constexpr int64_t DOC_VERSION = 1;

    // The current values: after a load every key of defaults() and possibly
    // "version", nothing else.
    Dict data = defaults();

    // ---- The keys ----
    // Every setting with its default, in their documented order.
    static const Dict& defaults();
    static bool is_setting(std::string_view key);

    // ---- Loading and saving ----
    void load();
    // Takes over a document as read from disk: repairs it (below) into data.
    void adopt(Dict document);
    // Wrong-kinded or missing settings become their defaults (any number serves for
    // a real, only a JSON boolean for a bool, only a string for a text); keys that
    // are no setting, except "version", are dropped.
    static Dict repair(Dict document);
    bool save() const;

    // ---- Values ----
    // The current value; the default when data lacks it; null for no setting.
    Dict get_value(std::string_view key) const;
    // Unchecked; written by the next save.
    void set_value(std::string_view key, Dict value);
};

/*
 * Keeps the user's settings as one JSON object whose keys and kinds are set by a single table of
 * defaults. Loading takes the document from Storage and rebuilds it against that table before it
 * becomes the current data. Reads fall back to the same table, while changes stay in memory until
 * a save hands the whole object to Storage.
 */
#include "persist/settings_store.h"

#include <string>
#include <utility>

#include "persist/storage.h"

const Dict& SettingsStore::defaults() {
    // The kind of each default decides what repair accepts for its key, so a volume must be
    // written as a real (0.8) to have whole numbers converted.
    static const Dict d = {
        {"master_volume", 0.8},
        {"music_volume", 0.5},
        {"sfx_volume", 0.8},
        {"music_enabled", true},
        {"sfx_enabled", true},
        {"animations", true},
        {"show_legal_moves", true},
        {"show_last_move", true},
        {"show_coordinates", true},
        {"camera", "angled"},
        {"auto_rotate_local", false},
        {"vibration", true},
        {"last_difficulty", "medium"},
        {"last_color", "white"},
        {"computer_moves_at_once", false},
        {"premoves", true},
    };
    return d;
}

bool SettingsStore::is_setting(std::string_view key) {
    return defaults().contains(key);
}

void SettingsStore::load() {
    // Version 0 documents are taken as they are: the keys have not changed since.
    auto unchanged = [](Dict doc, int64_t) { return doc; };
    adopt(Storage::load_doc(DOC_NAME, DOC_VERSION, defaults(), unchanged));
}

void SettingsStore::adopt(Dict document) {
    data = repair(std::move(document));
}

Dict SettingsStore::repair(Dict document) {
    // An array or null becomes an empty object, so each lookup below misses and the result is all
    // defaults.
    if (!document.is_object()) document = Dict::object();
    Dict out = Dict::object();
    for (const auto& [key, fallback] : defaults().items()) {
        auto it = document.find(key);
        bool same_kind = false;
        if (it != document.end()) {
            if (fallback.is_number())
                same_kind = it->is_number();
            else if (fallback.is_boolean())
                same_kind = it->is_boolean();
            else
                same_kind = it->is_string();
        }
        // For example, a stored master_volume of 1 becomes 1.0, but premoves stored as 1 is no
        // boolean and returns to true.
        if (!same_kind)
            out[key] = fallback;
        else if (fallback.is_number_float())
            out[key] = it->get<double>();  // a whole number read for a volume is still a real
        else
            out[key] = std::move(*it);
    }
    auto version = document.find("version");
    if (version != document.end()) out["version"] = std::move(*version);
    return out;
}

bool SettingsStore::save() const {
    return Storage::save_doc(DOC_NAME, data, DOC_VERSION);
}

Dict SettingsStore::get_value(std::string_view key) const {
    // The key is checked before data, so "version" gives null even when data holds it.
    if (!is_setting(key)) return nullptr;
    if (data.is_object()) {
        auto it = data.find(key);
        if (it != data.end()) return *it;
    }
    // The check above guarantees that this lookup finds an entry.
    return *defaults().find(key);
}

void SettingsStore::set_value(std::string_view key, Dict value) {
    if (!data.is_object()) data = Dict::object();
    data[std::string(key)] = std::move(value);
}

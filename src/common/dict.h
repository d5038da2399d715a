// The string-keyed record type passed between subsystems and stored on disk.
// Readers look keys up by name; writers keep the documented key order, which
// ordered_json preserves. Parse with parse_dict: it never throws.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

using Dict = nlohmann::ordered_json;

// Parses JSON text without exceptions. Returns a discarded value (is_discarded())
// when the text is not valid JSON.
inline Dict parse_dict(std::string_view text) {
    return Dict::parse(text.begin(), text.end(), nullptr, false);
}

// Reading typed fields out of stored records without trusting them. Documents come
// from disk and may hold any JSON: these helpers answer a default for a missing key
// or a value of another kind, and never throw or overflow.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/dict.h"

namespace DocFields {

// A JSON number as an integer, truncated toward zero and clamped to the int64
// range; `fallback` for anything that is not a number.
inline int64_t to_int(const Dict& value, int64_t fallback = 0) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            uint64_t u = value.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        return value.get<int64_t>();
    }
    if (!value.is_number_float()) return fallback;
    double d = std::trunc(value.get<double>());
    if (std::isnan(d)) return fallback;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// The value stored under `key` of an object; a null value when `obj` is no object
// or lacks the key.
inline const Dict& field(const Dict& obj, std::string_view key) {
    static const Dict none;
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

inline int64_t int_field(const Dict& obj, std::string_view key, int64_t fallback = 0) {
    return to_int(field(obj, key), fallback);
}

// A string value; `fallback` for any other kind (a number is not read as text).
inline std::string text_field(const Dict& obj, std::string_view key, std::string_view fallback = "") {
    const Dict& v = field(obj, key);
    return v.is_string() ? v.get<std::string>() : std::string(fallback);
}

// A JSON boolean; `fallback` for any other kind (1 and "true" are no booleans).
inline bool bool_field(const Dict& obj, std::string_view key, bool fallback = false) {
    const Dict& v = field(obj, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

}  // namespace DocFields

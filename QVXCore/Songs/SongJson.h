#pragma once

#include "QVXCore/Support/Json.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Strict member readers for the song records: a number is a JSON number
// (never a Boolean), an integer a whole number that fits 64 bits.
namespace tavrel::SongJson {

// A record that cannot be read: a required member missing, null or of
// another type, or a value that is not an object.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& key) : std::runtime_error("The record has no usable \u201c" + key + "\u201d.") {}
};

inline const Json::Value* member(const Json::Value& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::optional<double> number(const Json::Value& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

inline std::optional<std::int64_t> integer(const Json::Value& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Lenient: none when missing, null or of another type.
inline std::optional<double> number(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    return value ? number(*value) : std::nullopt;
}
inline std::optional<std::int64_t> integer(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    return value ? integer(*value) : std::nullopt;
}
inline std::optional<std::string> string(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}
inline std::optional<bool> boolean(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// Required: throws DecodeError when missing, null or of another type.
inline void requireObject(const Json::Value& value, const char* what) {
    if (!value.is_object()) throw DecodeError(what);
}
inline std::string requiredString(const Json::Value& object, const char* key) {
    if (auto value = string(object, key)) return *value;
    throw DecodeError(key);
}
inline double requiredNumber(const Json::Value& object, const char* key) {
    if (auto value = number(object, key)) return *value;
    throw DecodeError(key);
}
inline std::int64_t requiredInteger(const Json::Value& object, const char* key) {
    if (auto value = integer(object, key)) return *value;
    throw DecodeError(key);
}

// Absent or null gives none; present with another type throws.
inline std::optional<std::string> optionalString(const Json::Value& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw DecodeError(key);
    return value->get<std::string>();
}

// A finite number for writing; JSON has no form for the others.
inline bool writable(double value) { return std::isfinite(value); }

}  // namespace tavrel::SongJson

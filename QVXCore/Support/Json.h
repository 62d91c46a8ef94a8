#pragma once

#include "Platform/System/Clock.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::Json {

using Value = nlohmann::json;

// The encoding rules of every stored and exchanged file:
// - absent optionals are omitted, never written as null (setOptional);
// - dates are seconds since 2001-01-01 00:00:00 UTC as a number unless the
//   owner says otherwise (toReferenceSeconds / fromReferenceSeconds);
// - whole numbers are written without ".0", other doubles as the shortest
//   text that reads back to the same value (dump);
// - keys sorted (nlohmann's object is ordered by key);
// - an enum case with payloads is {"case":{"_0":value, ...}} (enumCase).

// Serialises with the rules above. `pretty` indents by two spaces. Invalid
// UTF-8 inside strings is replaced by U+FFFD; never throws.
std::string dump(const Value& value, bool pretty = false);
// Parses; none on malformed input (or nesting deeper than 512). Never throws.
std::optional<Value> parse(std::string_view text);

template <class T>
void setOptional(Value& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// A member as T, none when missing, null or of another type.
template <class T>
std::optional<T> get(const Value& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A member that may be absent (or null) but, when present, must be a T:
// decoding a record fails on a wrong type rather than dropping the value.
template <class T>
std::optional<T> optionalMember(const Value& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->template get<T>();
}

template <class T>
void readOptional(const Value& object, const char* key, std::optional<T>& out) {
    out = optionalMember<T>(object, key);
}

// Reference date of stored dates: 2001-01-01 00:00:00 UTC.
double toReferenceSeconds(platform::WallTime time);
platform::WallTime fromReferenceSeconds(double seconds);

// {"case": {"_0": p0, "_1": p1, ...}}, or {"case": {}} without payloads.
Value enumCase(const std::string& name, std::initializer_list<Value> payloads = {});

}  // namespace tavrel::Json

#pragma once

#include "QVXCore/Support/Json.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Reads the members of a stored settings object strictly: a wrong type, or a
// missing or null required key, spoils the whole decode (ok() turns false).
// A null optional key reads as missing.
class StrictJsonReader {
public:
    explicit StrictJsonReader(const Json::Value& json) : json_(json) {}

    bool ok() const { return ok_; }

    const Json::Value* member(const char* key, bool required) {
        auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) {
            if (required) ok_ = false;
            return nullptr;
        }
        return &*it;
    }

    std::optional<std::string> text(const char* key, bool required = true) {
        const auto* value = member(key, required);
        if (!value) return std::nullopt;
        if (!value->is_string()) return fail<std::string>();
        return value->get<std::string>();
    }

    std::optional<std::vector<std::string>> texts(const char* key, bool required = true) {
        const auto* value = member(key, required);
        if (!value) return std::nullopt;
        if (!value->is_array()) return fail<std::vector<std::string>>();
        std::vector<std::string> out;
        for (const auto& item : *value) {
            if (!item.is_string()) return fail<std::vector<std::string>>();
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    std::optional<bool> flag(const char* key, bool required = true) {
        const auto* value = member(key, required);
        if (!value) return std::nullopt;
        if (!value->is_boolean()) return fail<bool>();
        return value->get<bool>();
    }

    std::optional<long long> integer(const char* key, bool required = true) {
        const auto* value = member(key, required);
        if (!value) return std::nullopt;
        if (value->is_number_unsigned()) {
            const auto big = value->get<unsigned long long>();
            if (big > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return fail<long long>();
            return static_cast<long long>(big);
        }
        if (!value->is_number_integer()) return fail<long long>();
        return value->get<long long>();
    }

    std::optional<int> smallInteger(const char* key, bool required = true) {
        const auto value = integer(key, required);
        if (!value) return std::nullopt;
        if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            return fail<int>();
        return static_cast<int>(*value);
    }

    std::optional<double> number(const char* key, bool required = true) {
        const auto* value = member(key, required);
        if (!value) return std::nullopt;
        if (!value->is_number()) return fail<double>();
        return value->get<double>();
    }

    template <class Enum>
    std::optional<Enum> textCase(const char* key, bool required = true) {
        const auto raw = text(key, required);
        if (!raw) return std::nullopt;
        auto value = Enum::fromRawValue(*raw);
        if (!value) ok_ = false;
        return value;
    }

    template <class Enum>
    std::optional<Enum> integerCase(const char* key, bool required = true) {
        const auto raw = integer(key, required);
        if (!raw) return std::nullopt;
        auto value = Enum::fromRawValue(*raw);
        if (!value) ok_ = false;
        return value;
    }

private:
    template <class T>
    std::optional<T> fail() {
        ok_ = false;
        return std::nullopt;
    }

    const Json::Value& json_;
    bool ok_ = true;
};

}  // namespace tavrel

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A property list as a plain value: read from bytes (XML or binary, through
// the checks of Plist.h) and written as XML. Nothing of libplist leaks out.
namespace tavrel::Plist {

class Value {
public:
    // Members in stored order; a repeated key keeps its first value on lookup.
    using Dictionary = std::vector<std::pair<std::string, Value>>;
    using Array = std::vector<Value>;
    struct Date {
        double seconds = 0;  // since 2001-01-01 00:00:00 UTC
        bool operator==(const Date&) const = default;
    };
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    using Storage = std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Date, Data>;

    Value() : storage_(Dictionary{}) {}
    Value(Dictionary value) : storage_(std::move(value)) {}
    Value(Array value) : storage_(std::move(value)) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(const char* value) : storage_(std::string(value)) {}
    Value(std::int64_t value) : storage_(value) {}
    Value(int value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) : storage_(value) {}
    Value(bool value) : storage_(value) {}
    Value(Date value) : storage_(value) {}
    Value(Data value) : storage_(std::move(value)) {}

    // The list in the bytes; none when Plist::parse refuses them. Strings that
    // are not UTF-8 and node kinds outside the eight (UIDs, null) are left
    // out of their container; such a top level gives none.
    static std::optional<Value> read(std::string_view bytes);

    // A complete XML property list (declaration, doctype, <plist>). Strings
    // are written as given; characters XML 1.0 cannot hold are dropped.
    std::string xml() const;
    // The binary form; for building test bundles. Strings stop at U+0000.
    std::string binary() const;

    const Storage& storage() const { return storage_; }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const std::string* text() const { return std::get_if<std::string>(&storage_); }
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;  // an integer counts too
    std::optional<bool> boolean() const;

    // A dictionary's member; null when this is no dictionary or lacks the key.
    const Value* find(std::string_view key) const;
    // A dictionary member's text; none when missing or not a text.
    std::optional<std::string> text(std::string_view key) const;

    bool operator==(const Value&) const = default;

private:
    Storage storage_;
};

}  // namespace tavrel::Plist

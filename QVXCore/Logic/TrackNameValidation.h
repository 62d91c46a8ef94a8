#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A track name the rename executor is willing to write into Logic: trimmed
// of white space and line breaks, 1 to 80 user-perceived characters, with no
// line feed, carriage return, tab or control or format character inside.
// Only make() creates one, so holding a ValidatedName means it passed.
class ValidatedName {
public:
    static constexpr std::size_t maxCharacters = 80;

    // None when the trimmed text is empty, too long or holds a character
    // Logic's name field would not take as typed.
    static std::optional<ValidatedName> make(std::string_view raw);

    // The refusal for a name that fails the check, quoting it as passed in:
    // "\"   \" is not a name this will type."
    static std::string refusal(std::string_view raw);

    const std::string& value() const { return value_; }

    // Canonical equivalence, as every name comparison of the renames.
    bool operator==(const ValidatedName& other) const;

private:
    explicit ValidatedName(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

}  // namespace tavrel

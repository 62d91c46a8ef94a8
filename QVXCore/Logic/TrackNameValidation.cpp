#include "QVXCore/Logic/TrackNameValidation.h"

#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tavrel {

namespace {

// Line breaks and tabs would end or move the editor; control and format
// characters (Cc, Cf) are not something a person types into a name.
bool holdsUntypeable(std::string_view text) {
    const char* data = text.data();
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return true;  // not UTF-8
        if (c == '\n' || c == '\r' || c == '\t') return true;
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return true;
    }
    return false;
}

}  // namespace

std::optional<ValidatedName> ValidatedName::make(std::string_view raw) {
    std::string name = Text::trimmed(raw, Text::Trim::whiteSpace);
    if (name.empty() || Text::characterCount(name) > maxCharacters) return std::nullopt;
    if (holdsUntypeable(name)) return std::nullopt;
    return ValidatedName(std::move(name));
}

std::string ValidatedName::refusal(std::string_view raw) {
    return "\"" + std::string(raw) + "\" is not a name this will type.";
}

bool ValidatedName::operator==(const ValidatedName& other) const {
    return Text::canonicallyEqual(value_, other.value_);
}

}  // namespace tavrel

#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace tavrel::ShareRecipients {

namespace {

UChar32 firstCodePoint(std::string_view character) {
    int32_t at = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), at, static_cast<int32_t>(character.size()), c);
    return c;
}

bool letterOrNumber(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    if (c < 0) return false;
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isSeparator(std::string_view character) {
    return character == "," || character == ";" || character == " " || character == "\n" || character == "\t";
}

bool isQuote(std::string_view character) {
    return character == "<" || character == ">" || character == "\"" || character == "'";
}

}  // namespace

bool isAddress(std::string_view text) {
    auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.empty() || domain.find('.') == std::string_view::npos) return false;
    if (domain.front() == '.' || domain.back() == '.') return false;
    if (text.find("..") != std::string_view::npos) return false;
    static constexpr std::string_view localExtras = "!#$%&*+/=?^_`{|}~.-";
    for (auto character : Text::characters(local))
        if (!letterOrNumber(character) &&
            !(character.size() == 1 && localExtras.find(character[0]) != std::string_view::npos))
            return false;
    for (auto character : Text::characters(domain))
        if (!letterOrNumber(character) && character != "." && character != "-") return false;
    return true;
}

Parsed parse(std::string_view text) {
    Parsed parsed;
    std::vector<std::vector<std::string_view>> pieces(1);
    for (auto character : Text::characters(text)) {
        if (isSeparator(character))
            pieces.emplace_back();
        else
            pieces.back().push_back(character);
    }
    for (auto& piece : pieces) {
        auto begin = piece.begin();
        auto end = piece.end();
        while (begin != end && isQuote(*begin)) ++begin;
        while (end != begin && isQuote(*(end - 1))) --end;
        if (begin == end) continue;
        std::string typed;
        for (auto it = begin; it != end; ++it) typed += *it;
        const std::string lower = Text::lowercased(typed);
        if (isAddress(lower)) {
            if (std::ranges::none_of(parsed.valid, [&](const std::string& kept) { return Text::canonicallyEqual(kept, lower); }))
                parsed.valid.push_back(lower);
        } else {
            parsed.invalid.push_back(typed);
        }
    }
    return parsed;
}

}  // namespace tavrel::ShareRecipients

#include "QVXCore/Logic/LogicTitle.h"

#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tavrel::LogicTitle {

namespace {

// Space separators and tabs only: a title with a line break keeps it.
bool isSpaceOrTab(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

std::string_view trimmedSpaces(std::string_view text) {
    const char* data = text.data();
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(data, next, length, c);
        if (c < 0 || !isSpaceOrTab(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(data, begin, previous, c);
        if (c < 0 || !isSpaceOrTab(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::string normalised(std::string_view title) {
    std::string text(trimmedSpaces(title));
    replaceAll(text, "\u2026", "");
    if (text.ends_with("...")) text.resize(text.size() - 3);
    replaceAll(text, "\u2019", "'");
    return Text::lowercased(trimmedSpaces(text));
}

bool same(std::string_view a, std::string_view b) { return normalised(a) == normalised(b); }

}  // namespace tavrel::LogicTitle

#include "QVXCore/Naming/TextReveal.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "QVXCore/Support/Text.h"

namespace tavrel::TextReveal {

namespace {

// Break iterators are not for concurrent use: one per thread.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// The text's user-perceived characters as views into it.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    icu::BreakIterator* breaks = characterBreaks();
    if (U_SUCCESS(status) && utext && breaks) {
        breaks->setText(utext, status);
        if (U_SUCCESS(status)) {
            int32_t start = breaks->first();
            for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
                result.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
                start = end;
            }
        }
        // Leave the iterator on an empty text rather than on the caller's bytes.
        static const icu::UnicodeString empty;
        breaks->setText(empty);
    }
    if (utext) utext_close(utext);
    if (!result.empty()) return result;

    // Without ICU's break data, fall back to code points.
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        (void)c;
        result.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return result;
}

}  // namespace

const std::array<char, 64>& glyphs() {
    static const std::array<char, 64> pool = [] {
        std::array<char, 64> made{};
        std::size_t i = 0;
        for (char c = 'A'; c <= 'Z'; ++c)
            if (c != 'I' && c != 'O') made[i++] = c;
        for (char c = 'a'; c <= 'z'; ++c)
            if (c != 'i' && c != 'l' && c != 'o') made[i++] = c;
        for (char c = '0'; c <= '9'; ++c) made[i++] = c;
        for (char c : {'#', '*', '+', '=', '/', '<', '>'}) made[i++] = c;
        return made;
    }();
    return pool;
}

std::string frame(std::string_view text, std::int64_t tick, double progress) {
    if (std::isnan(progress) || progress >= 1) return std::string(text);
    const auto parts = characters(text);
    const std::size_t n = parts.size();
    std::size_t revealed = 0;
    if (progress > 0) revealed = std::min(n, static_cast<std::size_t>(static_cast<double>(n) * progress));

    const auto& pool = glyphs();
    // Unsigned, so the running value wraps for any tick instead of
    // overflowing; the same bits as two's-complement wrap-around.
    std::uint64_t f = static_cast<std::uint64_t>(tick) * 104729u + 31u;
    constexpr std::uint64_t signBit = std::uint64_t(1) << 63;

    std::string result;
    result.reserve(text.size());  // a glyph is one byte, no character is shorter
    for (std::size_t i = 0; i < n; ++i) {
        if (i < revealed || parts[i] == " ")
            result += parts[i];
        else
            result += pool[(f & ~signBit) % pool.size()];
        f += 7919u;
    }
    return result;
}

std::size_t sharedPrefixCount(std::string_view a, std::string_view b) {
    const auto left = characters(a);
    const auto right = characters(b);
    std::size_t count = 0;
    while (count < left.size() && count < right.size() &&
           (left[count] == right[count] || Text::canonicallyEqual(left[count], right[count])))
        ++count;
    return count;
}

}  // namespace tavrel::TextReveal

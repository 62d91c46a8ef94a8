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
    const auto parts = Text::characters(text);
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
    const auto left = Text::characters(a);
    const auto right = Text::characters(b);
    std::size_t count = 0;
    while (count < left.size() && count < right.size() &&
           (left[count] == right[count] || Text::canonicallyEqual(left[count], right[count])))
        ++count;
    return count;
}

}  // namespace tavrel::TextReveal

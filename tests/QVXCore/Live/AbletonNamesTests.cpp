// Numbered names from a pattern that starts with "#" marks.

#include "QVXCore/Live/AbletonNames.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

TEST(AbletonNames, NumberedFillsTheLeadingHashes) {
    const struct {
        const char* pattern;
        std::int64_t number;
        const char* expected;
    } cases[] = {
        {"## Vox", 3, "03 Vox"},
        {"## Vox", 123, "123 Vox"},  // never cut
        {"#", 7, "7"},
        {"###", 0, "000"},
        {"Vox ##", 3, "Vox ##"},
        {"Vox #1", 3, "Vox #1"},
        {"", 3, ""},
        {"#-#", 5, "5-#"},
        {"##\u00E9t\u00E9", 4, "04\u00E9t\u00E9"},
        // A "#" with a combining mark, or the keycap sequence, is another character.
        {"#\u0301# Vox", 3, "#\u0301# Vox"},
        {"##\uFE0F\u20E3 Vox", 3, "3#\uFE0F\u20E3 Vox"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbletonNames::numbered(c.pattern, c.number), c.expected) << c.pattern;
}

}  // namespace
}  // namespace tavrel::test

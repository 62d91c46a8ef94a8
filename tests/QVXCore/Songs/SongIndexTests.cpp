#include "QVXCore/Songs/SongIndex.h"

#include <gtest/gtest.h>

using namespace tavrel;

TEST(SongIndex, NormalizesTitlesForComparing) {
    struct Case {
        const char* title;
        const char* normalized;
    };
    const std::vector<Case> cases = {
        {"My_Song - Final", "my song final"},
        {" -_\t", ""},
        {"ÉTÉ\tMix", "été mix"},
        {"Two\nLines", "two\nlines"},
    };
    for (const auto& c : cases) EXPECT_EQ(SongIndex::normalizedTitle(c.title), c.normalized) << c.title;
}

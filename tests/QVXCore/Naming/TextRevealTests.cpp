#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "QVXCore/Naming/TextReveal.h"
#include "QVXCore/Support/Text.h"

namespace tavrel {
namespace {

using TextReveal::frame;
using TextReveal::glyphs;

bool isGlyph(char c) {
    const auto& pool = glyphs();
    return std::find(pool.begin(), pool.end(), c) != pool.end();
}

TEST(TextReveal, GlyphPool) {
    const std::string pool(glyphs().begin(), glyphs().end());
    EXPECT_EQ(pool,
              "ABCDEFGHJKLMNPQRSTUVWXYZ"
              "abcdefghjkmnpqrstuvwxyz"
              "0123456789"
              "#*+=/<>");
    EXPECT_EQ(std::set<char>(pool.begin(), pool.end()).size(), 64u);
}

TEST(TextReveal, Frames) {
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    struct Row {
        const char* what;
        std::string text;
        std::int64_t tick;
        double progress;
        std::string frame;
    };
    const Row rows[] = {
        {"pool positions 31, 14, 61, 44", "abcd", 0, 0, "hQ/x"},
        {"negative tick: sign bit cleared", "abcd", -1, 0, "G6pV"},
        {"negative progress reveals nothing", "abcd", 0, -0.5, "hQ/x"},
        {"minus infinity reveals nothing", "abcd", 0, -inf, "hQ/x"},
        {"spaces stay and still advance", "a b", 0, 0, "h /"},
        {"half of ten", "abcdefghij", 1, 0.5, "abcdenUB1h"},
        {"0.99 of ten", "abcdefghij", 1, 0.99, "abcdefghih"},
        {"tick one", "abcdefghij", 1, 0, "9sYF5nUB1h"},
        {"progress 1", "abcdefghij", 1, 1, "abcdefghij"},
        {"past the end", "abcdefghij", 7, 2.5, "abcdefghij"},
        {"infinity", "abcd", 7, inf, "abcd"},
        {"not a number", "abcd", 7, nan, "abcd"},
        {"empty", "", 3, 0.5, ""},
        {"empty, nothing revealed", "", 3, 0, ""},
        {"largest tick", "abcdef", int64Max, 0, "G6pVC2"},
        {"smallest tick", "abcdef", int64Min, 0, "hQ/xdL"},
        // The start value lands 100 below 2^64, so it wraps between the
        // first and second character.
        {"running value wraps", "abcdef", 5550456886351778309, 0, "eM*uaH"},
        {"no break space is not a space", "a\u00A0b", 0, 0, "hQ/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(frame(row.text, row.tick, row.progress), row.frame);
    }
}

TEST(TextReveal, UnrevealedPartIsGlyphsExceptSpaces) {
    const std::string text = "Lead Vox  Dbl 2";
    for (std::int64_t tick : {0, 1, 29, 30, 12345}) {
        auto out = frame(text, tick, 0);
        ASSERT_EQ(out.size(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ')
                EXPECT_EQ(out[i], ' ');
            else
                EXPECT_TRUE(isGlyph(out[i])) << out;
        }
        EXPECT_EQ(frame(text, tick, 0), out);  // same input, same frame
    }
    EXPECT_NE(frame(text, 0, 0), frame(text, 1, 0));
}

TEST(TextReveal, CountsUserPerceivedCharacters) {
    // e + combining acute, a family emoji, a flag and Hangul jamo: one character each.
    const std::string text = "Cafe\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7 \u1100\u1161";
    ASSERT_EQ(Text::characterCount(text), 10u);
    for (double progress : {0.0, 0.3, 0.5, 0.99}) {
        auto out = frame(text, 4, progress);
        EXPECT_EQ(Text::characterCount(out), 10u) << progress;
    }
    auto half = frame(text, 4, 0.5);  // five revealed
    EXPECT_TRUE(half.starts_with("Cafe\u0301 ")) << half;
    EXPECT_EQ(Text::characterCount(half), 10u);
    EXPECT_EQ(frame(text, 4, 0).find("\u0301"), std::string::npos);
}

TEST(TextReveal, SharedPrefixCount) {
    struct Row {
        std::string a, b;
        std::size_t count;
    };
    const Row rows[] = {
        {"Kick", "Kick", 4},
        {"Kick", "kick", 0},
        {"Kick", "Kicks", 4},
        {"Kick In", "Kick Out", 5},
        {"", "", 0},
        {"", "Snare", 0},
        {"Caf\u00E9", "Cafe\u0301", 4},  // canonically equal
        {"Cafe\u0301", "Cafe", 3},       // e with an accent is not e
        {"\U0001F468\u200D\U0001F469 Vox", "\U0001F468\u200D\U0001F469 Vx", 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextReveal::sharedPrefixCount(row.a, row.b), row.count) << row.a << " | " << row.b;
        EXPECT_EQ(TextReveal::sharedPrefixCount(row.b, row.a), row.count) << row.b << " | " << row.a;
    }
}

}  // namespace
}  // namespace tavrel

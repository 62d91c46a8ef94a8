#include "QVXCore/Support/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
namespace {

const std::string composed = "Caf\u00e9";     // é as one code point
const std::string decomposed = "Cafe\u0301";  // e + combining acute

TEST(TextNormalisation, CanonicallyEquivalentTextCompareEqual) {
    EXPECT_NE(composed, decomposed);
    EXPECT_EQ(Text::nfc(decomposed), composed);
    EXPECT_EQ(Text::nfc(composed), composed);
    EXPECT_TRUE(Text::canonicallyEqual(composed, decomposed));
    EXPECT_FALSE(Text::canonicallyEqual(composed, "Cafe"));
    // Hangul jamo compose as well.
    EXPECT_EQ(Text::nfc("\u1100\u1161"), "\uac00");
}

TEST(TextCharacters, CountsAndPrefixesUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string firstTwo;
    } cases[] = {
        {"", 0, ""},
        {"ab", 2, "ab"},
        {decomposed, 4, "Ca"},
        {"e\u0301\u0302x", 2, "e\u0301\u0302x"},                      // stacked marks
        {"\U0001F44D\U0001F3FD!", 2, "\U0001F44D\U0001F3FD!"},       // thumbs up with skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467ab", 3, "\U0001F468\u200D\U0001F469\u200D\U0001F467a"},
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2, "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"},  // flags
        {"\r\nx", 2, "\r\nx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(Text::prefixCharacters(c.text, 2), c.firstTwo) << c.text;
    }
    EXPECT_EQ(Text::prefixCharacters("\U0001F468\u200D\U0001F469\u200D\U0001F467ab", 1),
              "\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(Text::prefixCharacters("abc", 0), "");
    EXPECT_EQ(Text::prefixCharacters("abc", 10), "abc");
}

TEST(TextCase, MapsInTheRootLocale) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"Kick DRUM", "kick drum", "KICK DRUM"},
        {"\u0130stanbul", "i\u0307stanbul", "\u0130STANBUL"},  // İ keeps its dot as a mark
        {"stra\u00dfe", "stra\u00dfe", "STRASSE"},            // ß has no single capital
        {"\u03a3\u039f\u03a3", "\u03c3\u03bf\u03c2", "\u03a3\u039f\u03a3"},  // final sigma
        {"i", "i", "I"},                                           // no Turkish rules
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(Text::uppercased(c.text), c.upper) << c.text;
    }
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(Text::trimmed(" \t\n Lead Vox \r\n"), "Lead Vox");
    EXPECT_EQ(Text::trimmed("\u00a0\u3000\u2028Bass\u2003 \u0085"), "Bass");
    EXPECT_EQ(Text::trimmed("a \u00a0 b"), "a \u00a0 b");
    EXPECT_EQ(Text::trimmed(" \n\u2029 "), "");
    EXPECT_EQ(Text::trimmed("\u200bzero width\u200b"), "\u200bzero width\u200b");  // not white space
}

TEST(TextCollation, BrowserOrderComparesNumbersByValue) {
    std::vector<std::string> names = {"Take 10", "take 2", "Take 1", "\u00c9cho", "Echo", "Zed", "apple"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Text::compareForBrowser(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Echo", "\u00c9cho", "Take 1", "take 2", "Take 10", "Zed"}));
    EXPECT_EQ(Text::compareForBrowser(composed, decomposed), 0);
    EXPECT_LT(Text::compareForBrowser("Track 9", "Track 10"), 0);
}

TEST(TextRegex, SearchReportsByteOffsetsAndGroupsInUtf8Text) {
    const std::string text = "Gr\u00fc\u00dfe \U0001F3B5 Vox_03 \u00e9t\u00e9 Vox_12";
    Text::Regex regex(R"((\p{L}+)_(\d+))");

    auto first = regex.search(text);
    ASSERT_TRUE(first);
    const std::size_t at = text.find("Vox_03");
    EXPECT_EQ(first->begin, at);
    EXPECT_EQ(first->end, at + 6);
    ASSERT_EQ(first->groups.size(), 3u);
    EXPECT_EQ(first->groups[0], "Vox_03");
    EXPECT_EQ(first->groups[1], "Vox");
    EXPECT_EQ(first->groups[2], "03");

    auto second = regex.search(text, first->end);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->begin, text.find("Vox_12"));
    EXPECT_FALSE(regex.search(text, second->end));
    EXPECT_FALSE(regex.search(text, text.size() + 1));

    auto all = regex.searchAll(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].groups[2], "12");

    // Letters outside ASCII match \p{L}; a group that did not take part is none.
    Text::Regex words(R"((\p{L}+)(!)?)");
    auto word = words.search(text);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->groups[1], "Gr\u00fc\u00dfe");
    EXPECT_EQ(word->end, std::string("Gr\u00fc\u00dfe").size());
    EXPECT_EQ(word->groups[2], std::nullopt);
}

TEST(TextRegex, FullMatchCaseInsensitivityAndReplacement) {
    Text::Regex kick("kick\\s*\\d*", true);
    EXPECT_TRUE(kick.fullMatch("KICK 2"));
    EXPECT_TRUE(kick.fullMatch("Kick"));
    EXPECT_FALSE(kick.fullMatch("Kick 2 copy"));
    EXPECT_FALSE(Text::Regex("kick").fullMatch("KICK"));
    EXPECT_TRUE(Text::Regex("\u00e9t\u00e9", true).fullMatch("\u00c9T\u00c9"));

    Text::Regex numbered(R"((\w+) (\d+))");
    EXPECT_EQ(numbered.replaceAll("B\u00e4ss 1, Vox 22", "$2-$1"), "1-B\u00e4ss, 22-Vox");
    EXPECT_EQ(numbered.replaceAll("Vox 2", "\\$$1"), "$Vox");
    EXPECT_EQ(Text::Regex("x*").searchAll("ab").size(), 3u);  // empty matches advance

    EXPECT_THROW(Text::Regex("(unclosed"), std::invalid_argument);
}

TEST(TextRegex, OneCompiledPatternServesManyThreads) {
    const Text::Regex regex(R"(Take (\d+))");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string n = std::to_string(t * 1000 + i);
                auto match = regex.search("\u00e9 Take " + n + " end");
                if (!match || match->groups[1] != n || Text::characterCount("\u00e9" + n) != n.size() + 1)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(TextTrim, EachKindKeepsWhatItShould) {
    struct Case {
        const char* text;
        Text::Trim what;
        const char* expected;
    };
    const Case cases[] = {
        {" \t Kick \n", Text::Trim::whiteSpace, "Kick"},
        {" \t Kick \n", Text::Trim::spacesAndTabs, "Kick \n"},
        {"\u00a0Kick\u2003", Text::Trim::spacesAndTabs, "Kick"},
        {"\nKick\t", Text::Trim::blanks, "\nKick"},
        {"   ", Text::Trim::blanks, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::trimmed(c.text, c.what), c.expected) << c.text;
}

TEST(TextCharacters, SplitsIntoUserPerceivedCharacters) {
    const auto parts = Text::characters("e\u0301a\U0001F1E9\U0001F1EA");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "e\u0301");
    EXPECT_EQ(parts[2], "\U0001F1E9\U0001F1EA");
    EXPECT_TRUE(Text::characters("").empty());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(TextUTF8, TellsWellFormedFromBroken) {
    EXPECT_TRUE(Text::isValidUTF8(""));
    EXPECT_TRUE(Text::isValidUTF8("Kick \xE2\x80\x94 \xF0\x9F\xA5\x81"));
    EXPECT_FALSE(Text::isValidUTF8("\xC3"));            // cut short
    EXPECT_FALSE(Text::isValidUTF8("\xC0\xAF"));        // overlong
    EXPECT_FALSE(Text::isValidUTF8("\xED\xA0\x80"));    // a surrogate
}

}  // namespace
}  // namespace tavrel

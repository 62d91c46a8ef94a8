#include "QVXCore/Songs/Rhymes.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

constexpr std::string_view fixture =
    "read  R IY1 D\n"
    "read(2)  R EH1 D\n"
    "# a comment line\n"
    " leading  K AE1 T\n"
    "xq  X1 Q\n"
    "nospace\n"
    "abc  EY2 B IY2 S IY1 # abbrev\n"
    "co-op  K OW1 AA0 P\n"
    "cat  K AE1 T\n"
    "bat  B AE1 T\n"
    "hat  HH AE1 T\n"
    "cap  K AE1 P\n"
    "about  AH0 B AW1 T\n"
    "information  IH0 N F ER0 M EY1 SH AH0 N\n"
    "nation  N EY1 SH AH0 N\n"
    "station  S T EY1 SH AH0 N\n"
    "you  Y UW1\n"
    "blue  B L UW1\n"
    "true  T R UW1\n"
    "love  L AH1 V\n"
    "i  AY1\n"
    "night  N AY1 T\n"
    "light  L AY1 T\n"
    "day  D EY1\n"
    "say  S EY1\n"
    "table  T EY1 B AH0 L\n";

std::shared_ptr<const Rhymes> fixtureIndex(std::optional<std::vector<std::string>> ranks = std::vector<std::string>{}) {
    auto index = Rhymes::fromBytes(fixture, std::nullopt, ranks);
    EXPECT_TRUE(index.has_value());
    return *index;
}

std::vector<std::uint8_t> coded(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(*Rhymes::phoneCode(text.substr(i, end - i)));
        i = end + 1;
    }
    return out;
}

std::string tailText(std::string_view phones) {
    const auto tail = Rhymes::rhymeTail(coded(phones));
    if (!tail) return "none";
    // Write the tail back through an index of one word.
    std::string line = "w ";
    for (std::uint8_t p : *tail) line += " " + std::to_string(p);
    auto numbers = *tail;
    std::string text;
    static const char* names[] = {"", "AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY",
                                  "UH", "UW", "B", "CH", "D", "DH", "F", "G", "HH", "JH", "K", "L", "M", "N", "NG",
                                  "P", "R", "S", "SH", "T", "TH", "V", "W", "Y", "Z", "ZH"};
    for (std::uint8_t p : numbers) {
        if (!text.empty()) text += ' ';
        text += names[p & 0x3F];
        if (Rhymes::isVowel(p)) text += std::to_string(p >> 6);
    }
    return text;
}

TEST(RhymesIndexTest, LoaderReadsEntriesVariantsCommentsAndSkipsMalformedLines) {
    const auto index = fixtureIndex();
    EXPECT_EQ(index->pronunciations("read"), (std::vector<std::string>{"R IY1 D", "R EH1 D"}));
    EXPECT_FALSE(index->isKnown("read(2)"));
    for (const char* absent : {"leading", "xq", "nospace", "#"}) EXPECT_FALSE(index->isKnown(absent)) << absent;
    // A commented line keeps its entry but the word is no longer plain.
    EXPECT_EQ(index->pronunciations("abc"), (std::vector<std::string>{"EY2 B IY2 S IY1"}));
    EXPECT_EQ(index->flags("abc") & 1, 0);
    EXPECT_EQ(index->flags("co-op") & 1, 0);
    EXPECT_EQ(index->flags("cat") & 1, 1);
    EXPECT_EQ(index->flags("Cat’") & 1, 1);  // normalised before the probe
    EXPECT_EQ(index->webExport().find("abc"), std::string::npos);
    EXPECT_NE(index->webExport().find("read R IY1 D\nread R EH1 D\n"), std::string::npos);
}

TEST(RhymesIndexTest, PhoneTokensCode) {
    const struct {
        const char* token;
        std::optional<int> code;
    } cases[] = {{"AH0", 3}, {"AH1", 3 + 64}, {"AH2", 3 + 128}, {"ah1", std::nullopt}, {"ABC", std::nullopt},
                 {"A12", std::nullopt}, {"K1", 24}, {"K", 24}, {"ZH", 39}, {"X1", std::nullopt}, {"Q", std::nullopt},
                 {"", std::nullopt}, {"2", std::nullopt}};
    for (const auto& c : cases) {
        const auto code = Rhymes::phoneCode(c.token);
        EXPECT_EQ(code ? std::optional<int>(*code) : std::nullopt, c.code) << c.token;
    }
}

TEST(RhymesIndexTest, RhymeTailsStartAtTheLastStressedVowel) {
    const struct {
        const char* phones;
        const char* tail;
    } cases[] = {{"K AE1 T", "AE1 T"},
                 {"AH0 B AW1 T", "AW1 T"},
                 {"IH0 N F ER0 M EY1 SH AH0 N", "EY1 SH AH0 N"},
                 {"T AH0 B AH0 L", "AH0 L"},
                 {"S T R", "none"}};
    for (const auto& c : cases) EXPECT_EQ(tailText(c.phones), c.tail) << c.phones;
}

TEST(RhymesIndexTest, KeysSeparatePerfectFromNearAndHashLongTails) {
    const auto cat = coded("AE1 T"), bat = coded("AE1 T"), cap = coded("AE1 P");
    EXPECT_EQ(Rhymes::perfectKey(cat), Rhymes::perfectKey(bat));
    EXPECT_NE(Rhymes::perfectKey(cat), Rhymes::perfectKey(cap));
    EXPECT_EQ(Rhymes::nearKey(cat), Rhymes::nearKey(cap));
    EXPECT_EQ(Rhymes::trimmedNearKey(cat), Rhymes::nearKey(coded("AE1")));
    const auto eight = coded("AE1 T B AE0 T B AE0 T");
    const auto nine = coded("AE1 T B AE0 T B AE0 T S");
    EXPECT_EQ(Rhymes::perfectKey(eight) >> 63, 0u);
    EXPECT_EQ(Rhymes::perfectKey(eight), 0x0221100221100221ull);
    EXPECT_EQ(Rhymes::perfectKey(nine) >> 63, 1u);
    // Buckets hand back exactly the entries of one key.
    const std::vector<std::uint64_t> keys = {5, 0, 7, 5, 7, 5};
    const auto buckets = Rhymes::Buckets::build(keys);
    const auto five = buckets.entries(5);
    EXPECT_EQ(std::vector<std::int32_t>(five.begin(), five.end()), (std::vector<std::int32_t>{0, 3, 5}));
    EXPECT_TRUE(buckets.entries(0).empty());
    EXPECT_TRUE(buckets.entries(9).empty());
}

TEST(RhymesIndexTest, EmptyAndOversizedDictionaries) {
    const auto empty = Rhymes::fromBytes("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ((*empty)->wordCount(), 0u);
    EXPECT_TRUE((*empty)->lookup("cat", 10).isEmpty());
    // Numbers past the 32-bit range are refused with the read error.
    const auto tooMany = Rhymes::fromBytes(fixture, std::nullopt, std::nullopt, 5);
    ASSERT_FALSE(tooMany.has_value());
    EXPECT_EQ(tooMany.error(), std::make_error_code(std::errc::file_too_large));
    const auto missing = Rhymes::load("/nonexistent/cmudict.dict");
    EXPECT_FALSE(missing.has_value());
}

TEST(RhymesIndexTest, RankFileBesideTheDictionaryFirstLineWins) {
    test::TempDir dir;
    std::ofstream(dir / "cmudict.dict") << fixture;
    std::ofstream(dir / "en-rank.txt") << "hat\nCat\ncat\nhat\n";
    const auto index = Rhymes::load(dir / "cmudict.dict");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ((*index)->rank("hat"), 0);
    EXPECT_EQ((*index)->rank("cat"), 2);
    EXPECT_EQ((*index)->rank("bat"), Rhymes::unranked);
    // Shared: one load for every caller; a missing file stays absent.
    const auto first = Rhymes::shared(dir / "cmudict.dict").get();
    EXPECT_EQ(first, Rhymes::shared(dir / "cmudict.dict").get());
    EXPECT_EQ(Rhymes::shared(dir / "missing.dict").get(), nullptr);
}

TEST(RhymesLookupTest, LooksUpTheLastWordAndNeverOffersTheQuerysOwn) {
    const auto index = fixtureIndex();
    const auto result = index->lookup("  I love you\n", 10);
    EXPECT_EQ(result.query, "I love you");
    EXPECT_EQ(result.word, "you");
    EXPECT_TRUE(result.known);
    EXPECT_EQ(result.syllables, 3);
    ASSERT_EQ(result.rhymes.size(), 1u);
    EXPECT_EQ(result.rhymes[0].words, (std::vector<std::string>{"blue", "true"}));
    for (const auto& w : result.allRhymes()) EXPECT_TRUE(w != "you" && w != "love" && w != "i");

    const auto cat = index->lookup("cat", 10);
    EXPECT_EQ(cat.allRhymes(), (std::vector<std::string>{"bat", "hat"}));
    EXPECT_EQ(cat.near, (std::vector<std::string>{"cap"}));  // never a perfect rhyme again
    EXPECT_TRUE(index->lookup("cat", 0).rhymes.empty());
    EXPECT_TRUE(index->lookup("cat", -5).near.empty());

    const auto none = index->lookup("123 ?!", 10);
    EXPECT_EQ(none.word, "");
    EXPECT_EQ(none.syllables, 0);
    EXPECT_TRUE(none.isEmpty());
    const auto unknown = index->lookup("ocean", 10);
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(unknown.syllables, 2);
    EXPECT_TRUE(unknown.isEmpty());
}

TEST(RhymesLookupTest, WithRanksAnUnrankedWordIsNeverOffered) {
    const auto ranked = fixtureIndex(std::vector<std::string>{"hat", "cat", "cap"});
    EXPECT_EQ(ranked->lookup("cat", 10).allRhymes(), (std::vector<std::string>{"hat"}));
    const auto unranked = fixtureIndex(std::nullopt);
    EXPECT_EQ(unranked->lookup("cat", 10).allRhymes(), (std::vector<std::string>{"bat", "hat"}));
}

TEST(RhymesLookupTest, SyllablesFromSpelling) {
    const struct {
        const char* word;
        int syllables;
    } cases[] = {{"the", 1}, {"table", 2}, {"cake", 1}, {"free", 1}, {"rhythm", 1},
                 {"ale", 1}, {"ocean", 2}, {"123", 0}, {"whale", 1}, {"be", 1}};
    for (const auto& c : cases) EXPECT_EQ(Rhymes::estimatedSyllables(c.word), c.syllables) << c.word;
    const auto index = fixtureIndex();
    EXPECT_EQ(index->syllables("[Verse 2]"), 0);
    EXPECT_EQ(index->syllables("きゃっと love"), 4);  // き っ と (ゃ is small) and love
    EXPECT_EQ(index->wordSyllables("information"), 4);
}

TEST(RhymesLookupTest, SplitterKeepsApostrophesAndScriptsApart) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {{"Don’t stop", {"don't", "stop"}},
                 {"'twas night", {"twas", "night"}},
                 {"co-op", {"co", "op"}},
                 {"loveして", {"love", "して"}},
                 {"' '' 12", {}}};
    for (const auto& c : cases) EXPECT_EQ(Rhymes::splitWords(c.text), c.words) << c.text;
}

TEST(RhymesLookupTest, RhymeTestAndSchemeLetters) {
    const auto index = fixtureIndex();
    EXPECT_TRUE(index->areRhymes("cat", "Hat"));
    EXPECT_TRUE(index->areRhymes("cat", "cap"));  // a shared near key
    EXPECT_FALSE(index->areRhymes("cat", "day"));
    EXPECT_TRUE(index->areRhymes("glimmer", "shimmer"));  // by spelling
    EXPECT_FALSE(index->areRhymes("", "cat"));
    const std::vector<std::string> lines = {"All through the night", "Into the light", "Another day", "What can I say",
                                            "...", "[Verse 2]",         "Good night",     "",  "Say"};
    const std::vector<std::optional<std::string>> letters = {"A", "A", "B", "B", std::nullopt,
                                                             std::nullopt, "A", std::nullopt, "A"};
    EXPECT_EQ(index->scheme(lines), letters);
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/Songs/CJKRhymes.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

using Language = CJKRhymes::Language;

std::string joinedUnits(const std::vector<CJKRhymes::Unit>& units) {
    std::string out;
    for (const auto& u : units) out += (out.empty() ? "" : " ") + u.a + u.b;
    return out;
}

std::string joinedTexts(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

// Word lists written from small examples, in a fresh folder.
class CJKRhymesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "ja.txt") << "走る はしる\n木 き\nさくら -\n山 やま\n空 そら\nカラス -\n# \n#\n東京 とうきょう\n食べる たべる\n";
        std::ofstream(dir / "ko.txt") << "사랑\n가방\n바람\n자랑\n사랑 노래\n노래1\n방\n";
        std::ofstream(dir / "zh.txt") << "爱情 愛情 ai4 qing2\n心情 - xin1 qing2\n中国 中國 zhong1 guo2\n"
                                         "光明 - guang1 ming2\n开心 開心 kai1 xin1\n天 - tian1\n只有 - zhi3\n#\n东京 東京 dong1 jing1\n";
        std::ofstream(dir / "zh-chars.txt") << "中 zhong1\n心 xin1\n情 qing2\n用 yong4\n";
    }
    test::TempDir dir;
};

TEST_F(CJKRhymesTest, JapaneseMoraVowelsAndEndings) {
    const struct {
        const char* kana;
        const char* vowels;
    } cases[] = {{"きゃ", "a"},       {"とうきょう", "o o o o"}, {"せんせい", "e N e e"}, {"カー", "a a"},
                 {"きって", "i Q e"}, {"ゆうき", "u u i"},       {"ゃあ", "a"},          {"ー", ""}};
    for (const auto& c : cases) EXPECT_EQ(joinedTexts(CJKRhymes::kanaVowels(c.kana)), c.vowels) << c.kana;

    auto finder = CJKRhymes::create(dir.path());
    EXPECT_FALSE(finder->ending("走った", "").has_value());  // not loaded yet
    ASSERT_TRUE(finder->load(Language::ja));
    const auto run = finder->ending("走った", "");
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->word, "走った");
    EXPECT_EQ(run->reading, "はしった");
    EXPECT_EQ(joinedUnits(run->units), "a i Q a");
    // The walk stops at a kanji without a reading.
    const auto mountain = finder->ending("岳山", "やま");
    ASSERT_TRUE(mountain.has_value());
    EXPECT_EQ(mountain->word, "山");
    EXPECT_EQ(joinedUnits(mountain->units), "a a");
    EXPECT_FALSE(finder->ending("岳", "やま").has_value());
    // Readings after "#" still read; a one-mora word gives no entry.
    const auto table = CJKRhymes::parseJapanese("木 き\nさくら -\n#\n東京 とうきょう\nnospace\n");
    EXPECT_EQ(table.reading.at("東京"), "とうきょう");
    ASSERT_EQ(table.list.size(), 1u);
    EXPECT_EQ(table.list[0].word, "さくら");
    EXPECT_EQ(table.list[0].rank, 1);
}

TEST_F(CJKRhymesTest, JapaneseLookupNeedsTwoMatchingMorae) {
    auto finder = CJKRhymes::create(dir.path());
    ASSERT_TRUE(finder->load(Language::ja));
    const auto result = finder->lookup("はなや", "", 10);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->syllables, 3);
    // 山 (a a) rhymes; 空 and さくら share only the last mora; 東京 lies past "#".
    ASSERT_EQ(result->rhymes.size(), 1u);
    EXPECT_EQ(result->rhymes[0], (Rhymes::Lookup::Group{2, {"山"}, "2音"}));
    EXPECT_EQ(finder->rhymeKeys("はなや", ""), (std::vector<std::string>{"ja:aa"}));
    EXPECT_TRUE(finder->rhymeKeys("き", "").empty());
}

TEST_F(CJKRhymesTest, KoreanUnitsLookupAndKey) {
    const struct {
        const char* a;
        const char* b;
    } same[] = {{"개", "게"}, {"왜", "외"}, {"외", "웨"}};
    for (const auto& c : same) EXPECT_EQ(CJKRhymes::hangulUnit(c.a), CJKRhymes::hangulUnit(c.b)) << c.a;
    EXPECT_EQ(CJKRhymes::koreanFinal("닭"), CJKRhymes::koreanFinal("국"));
    EXPECT_EQ(CJKRhymes::koreanFinal("값"), "p");
    EXPECT_FALSE(CJKRhymes::hangulUnit("ㄱ").has_value());

    auto finder = CJKRhymes::create(dir.path());
    EXPECT_FALSE(finder->lookup("사랑", "", 10).has_value());
    ASSERT_TRUE(finder->load(Language::ko));
    const auto result = finder->lookup("사랑 ", "", 10);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->rhymes.size(), 2u);
    EXPECT_EQ(result->rhymes[0], (Rhymes::Lookup::Group{2, {"가방"}, "2음절"}));
    EXPECT_EQ(result->rhymes[1], (Rhymes::Lookup::Group{1, {"방"}, "1음절"}));
    EXPECT_EQ(result->near, (std::vector<std::string>{"바람"}));
    for (const auto& w : result->allRhymes()) EXPECT_FALSE(w.ends_with("랑")) << w;
    EXPECT_EQ(finder->rhymeKeys("사랑", ""), (std::vector<std::string>{"ko:0ng"}));
    EXPECT_EQ(CJKRhymes::parseKorean("사랑 노래\n노래1\nlove\n방\n").list.size(), 1u);
}

TEST_F(CJKRhymesTest, ChineseFinalsClassesAndTraditionalForms) {
    const struct {
        const char* syllable;
        const char* final;
    } finals[] = {{"zhi", "ir"}, {"si", "ii"},  {"ju", "v"},   {"lu:e", "ve"}, {"lüe", "ve"}, {"nue", "ve"},
                  {"yuan", "van"}, {"wei", "ui"}, {"er", "er"}, {"a", "a"},     {"ri", "ir"},  {"zhong1", "ong"},
                  {"n", "n"}};
    for (const auto& c : finals) EXPECT_EQ(CJKRhymes::pinyinFinal(c.syllable), c.final) << c.syllable;
    EXPECT_EQ(CJKRhymes::rhymeClass("zhong1"), CJKRhymes::rhymeClass("yong4"));
    EXPECT_EQ(CJKRhymes::rhymeClass("hm"), "");
    EXPECT_TRUE(CJKRhymes::isNearRhyme(Language::zh, {{"zhong", ""}}, {{"ren", ""}}));  // 心 near 中
    EXPECT_FALSE(CJKRhymes::isNearRhyme(Language::zh, {{"zhong", ""}}, {{"yan", ""}}));

    auto finder = CJKRhymes::create(dir.path());
    ASSERT_TRUE(finder->load(Language::zh));
    const auto love = finder->lookup("愛情", "", 10);
    ASSERT_TRUE(love.has_value());
    EXPECT_EQ(love->word, "愛情");
    // 光明 rhymes (zhong); 心情 ends in the same character and is not offered.
    EXPECT_EQ(love->allRhymes(), (std::vector<std::string>{"光明"}));
    const auto ending = finder->ending("愛情", "");
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->traditional);
    const auto heart = finder->lookup("中", "", 10);
    ASSERT_TRUE(heart.has_value());
    EXPECT_EQ(heart->near, (std::vector<std::string>{"开心"}));  // ren is near zhong
    const auto unknown = finder->ending("黑心", "");  // 黑 is in no list: only 心 is covered
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(joinedUnits(unknown->units), "ren");
    // Only two fields, or after "#": no candidate.
    const auto table = CJKRhymes::parseChinese("只有 - \n天 - tian1\n#\n山 - shan1\n", "");
    EXPECT_EQ(table.list.size(), 2u);
    EXPECT_EQ(table.byLast.at("yan"), (std::vector<int>{0}));
}

TEST_F(CJKRhymesTest, TraditionalQueriesOfferTraditionalCandidates) {
    std::ofstream(dir / "zh.txt") << "爱情 愛情 ai4 qing2\n国家 國家 guo2 jia1\n鲜明 鮮明 xian1 ming2\n";
    auto finder = CJKRhymes::create(dir.path());
    ASSERT_TRUE(finder->load(Language::zh));
    EXPECT_EQ(finder->lookup("愛情", "", 10)->allRhymes(), (std::vector<std::string>{"鮮明"}));
    EXPECT_EQ(finder->lookup("爱情", "", 10)->allRhymes(), (std::vector<std::string>{"鲜明"}));
}

TEST_F(CJKRhymesTest, LanguageOfAWordAndTrailingRuns) {
    const struct {
        const char* word;
        const char* context;
        std::optional<Language> language;
    } cases[] = {{"東京", "", Language::zh},     {"東京", "夜の街", Language::ja}, {"食べる", "", Language::ja},
                 {"사랑", "", Language::ko},     {"夢、", "", Language::zh},     {"夢 love", "", std::nullopt},
                 {"...", "", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(CJKRhymes::language(c.word, c.context), c.language) << c.word;
    EXPECT_EQ(CJKRhymes::trailingRun("I love 東京!"), "東京");
    EXPECT_EQ(CJKRhymes::syllableCount("きゃっと"), 3);
    EXPECT_EQ(CJKRhymes::syllableCount("사랑해"), 3);
    EXPECT_EQ(CJKRhymes::syllableCount("love"), 0);
}

TEST_F(CJKRhymesTest, LimitsAreClampedAndSchemesUseCJKKeys) {
    auto finder = CJKRhymes::create(dir.path());
    ASSERT_TRUE(finder->load(Language::ko));
    for (int limit : {-3, 0, std::numeric_limits<int>::max()}) {
        const auto result = finder->lookup("사랑", "", limit);
        ASSERT_TRUE(result.has_value()) << limit;
        EXPECT_EQ(result->word, "사랑");
        EXPECT_EQ(result->syllables, 2);
        if (limit <= 0) {
            EXPECT_TRUE(result->isEmpty()) << limit;
        }
    }
    const auto english = *Rhymes::fromBytes("night  N AY1 T\nlight  L AY1 T\n");
    const std::vector<std::string> lines = {"내 사랑", "night", "너의 자랑", "light", "가방"};
    const std::vector<std::optional<std::string>> withKeys = {"A", "B", "A", "B", "A"};
    EXPECT_EQ(english->scheme(lines, finder.get()), withKeys);
    const std::vector<std::optional<std::string>> without = {"A", "B", "C", "B", "D"};
    EXPECT_EQ(english->scheme(lines), without);
}

}  // namespace
}  // namespace tavrel

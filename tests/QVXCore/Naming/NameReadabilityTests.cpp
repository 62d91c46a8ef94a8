#include "QVXCore/Naming/NameReadability.h"

#include "QVXCore/Naming/ClassifierRules.h"
#include "QVXCore/Naming/WordLists.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// Points both word-list settings at the given paths for one test and makes
// the next readability call load from them; puts the defaults back after.
class ScopedWordLists {
public:
    ScopedWordLists(const fs::path& mainList, const fs::path& nameList) {
        EXPECT_TRUE(setSettingValue(WordLists::mainListKey, mainList.string()));
        EXPECT_TRUE(setSettingValue(WordLists::nameListKey, nameList.string()));
        NameReadability::resetForTests();
    }
    ~ScopedWordLists() {
        (void)SettingsStore::shared().remove(WordLists::mainListKey);
        (void)SettingsStore::shared().remove(WordLists::nameListKey);
        NameReadability::resetForTests();
    }
};

void writeGzip(const fs::path& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(file), Z_OK);
}

void writePlain(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(Files::writeAtomically(path, text));
}

std::size_t at(char a, char b, char c) {
    auto code = [](char letter) -> std::size_t { return letter == 0 ? 0 : static_cast<std::size_t>(letter - 'a' + 1); };
    return (code(a) * 27 + code(b)) * 27 + code(c);
}
std::size_t at(char a, char b) {
    auto code = [](char letter) -> std::size_t { return letter == 0 ? 0 : static_cast<std::size_t>(letter - 'a' + 1); };
    return code(a) * 27 + code(b);
}

bool systemListsPresent() { return fs::exists(WordLists::defaultMainList); }

TEST(NameReadabilityTests, WithoutWordListsVocabularyAndStudioWordsStillDecide) {
    test::TempDir dir;
    ScopedWordLists lists(dir / "missing-web2", dir / "missing-names");
    EXPECT_EQ(NameReadability::model(), nullptr);

    struct Case {
        const char* word;
        bool readable;
        bool gibberish;
    };
    const std::vector<Case> cases{
        {"vox", true, false},    // vocabulary
        {"di", true, false},     // studio word, though short
        {"Amapiano", true, false},
        {"ab", false, false},    // too short, in neither list
        {"kick2", false, false}, // not plain letters: unreadable, never gibberish
        {"café", false, false},
        {"lead vox", false, false},
        {"xqzt", true, false},   // without a model every plain word reads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NameReadability::isReadable(c.word), c.readable);
        EXPECT_EQ(NameReadability::looksLikeGibberish(c.word), c.gibberish);
    }
    for (const char* word : {"kick", "xqzt", "apple"}) EXPECT_FALSE(NameReadability::isDictionaryWord(word));
}

TEST(NameReadabilityTests, ModelKeepsPlainLowerCaseEntriesOfBothLists) {
    test::TempDir dir;
    // Capitals are folded; hyphens, apostrophes, accents, digits, spaces and
    // carriage returns keep an entry out.
    writePlain(dir / "web2", "Apple\nab\n\nco-op\nnaïve\nr2d2\nice cream\nzebra\r\nab\n");
    writeGzip(dir / "names.gz", "Aaron\nO'Neil\nZoe");
    ScopedWordLists lists(dir / "web2", dir / "names");

    auto model = NameReadability::model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->dictionary, (std::unordered_set<std::string>{"apple", "ab", "aaron", "zoe"}));

    // Counts come from the main list only: apple, ab, ab.
    EXPECT_EQ(model->contextCounts[at(0, 0)], 3);
    EXPECT_EQ(model->letterCounts[at(0, 0, 'a')], 3);
    EXPECT_EQ(model->letterCounts[at(0, 'a', 'b')], 2);
    EXPECT_EQ(model->letterCounts[at(0, 'a', 'p')], 1);
    EXPECT_EQ(model->letterCounts[at('a', 'b', 0)], 2);
    EXPECT_EQ(model->letterCounts[at('l', 'e', 0)], 1);
    EXPECT_EQ(model->letterCounts[at(0, 0, 'z')], 0);  // from the name list only

    EXPECT_TRUE(NameReadability::isDictionaryWord("APPLE"));
    EXPECT_TRUE(NameReadability::isDictionaryWord("aaron"));
    EXPECT_FALSE(NameReadability::isDictionaryWord("o'neil"));
}

TEST(NameReadabilityTests, ListsAreFoundPlainOrGzippedAndBadListsAreSkipped) {
    test::TempDir dir;
    writeGzip(dir / "web2.gz", "kettle\n");
    writePlain(dir / "names", "Bertha\n");
    {
        ScopedWordLists lists(dir / "web2", dir / "names");
        ASSERT_NE(NameReadability::model(), nullptr);
        EXPECT_TRUE(NameReadability::isDictionaryWord("kettle"));
        EXPECT_TRUE(NameReadability::isDictionaryWord("bertha"));
    }
    {
        // A missing name list only loses its names.
        ScopedWordLists lists(dir / "web2", dir / "no-names");
        ASSERT_NE(NameReadability::model(), nullptr);
        EXPECT_TRUE(NameReadability::isDictionaryWord("kettle"));
        EXPECT_FALSE(NameReadability::isDictionaryWord("bertha"));
    }
    {
        writePlain(dir / "latin1", std::string("caf\xe9\nkettle\n"));
        ScopedWordLists lists(dir / "latin1", dir / "names");
        EXPECT_EQ(NameReadability::model(), nullptr);
    }
    {
        // A damaged download: the gzip stream stops half-way.
        std::string whole;
        for (int i = 0; i < 2000; ++i) whole += "word" + std::to_string(i) + "\n";
        writeGzip(dir / "full.gz", whole);
        std::string bytes = *Files::read(dir / "full.gz");
        writePlain(dir / "cut.gz", bytes.substr(0, bytes.size() / 2));
        ScopedWordLists lists(dir / "cut", dir / "names");
        EXPECT_EQ(NameReadability::model(), nullptr);
    }
}

TEST(NameReadabilityTests, LetterScoreHasOneTermPerLetterPlusTheEnd) {
    const std::vector<double> letters(27 * 27 * 27, 0.0), contexts(27 * 27, 0.0);
    for (std::string word : {"a", "kick", "amapiano"}) {
        auto score = NameReadability::letterScore(word, letters, contexts);
        EXPECT_EQ(score.terms, static_cast<int>(word.size()) + 1) << word;
        EXPECT_DOUBLE_EQ(score.average, std::log(0.5 / 13.5)) << word;
    }

    // Outside input never reads outside the tables.
    auto odd = NameReadability::letterScore("Ab-c", letters, contexts);
    EXPECT_EQ(odd.terms, 5);
    EXPECT_EQ(NameReadability::letterScore("zz", {}, {}).terms, 3);

    auto model = NameReadability::buildModel(std::string("ab\nab\n"), std::nullopt);
    ASSERT_NE(model, nullptr);
    auto score = NameReadability::letterScore("ab", model->letterCounts, model->contextCounts);
    // Each of the three steps saw its letter both times its context occurred.
    EXPECT_DOUBLE_EQ(score.average, std::log(2.5 / 15.5));
    EXPECT_EQ(score.terms, 3);
}

TEST(NameReadabilityTests, SystemListsTellWordsFromGibberish) {
    if (!systemListsPresent()) GTEST_SKIP() << "system word list not installed";
    NameReadability::resetForTests();
    auto model = NameReadability::model();
    ASSERT_NE(model, nullptr);

    struct Case {
        const char* word;
        bool readable;
    };
    for (const auto& c : std::vector<Case>{
             {"chorus", true}, {"snare", true}, {"amapiano", true}, {"xqzt", false}, {"zzkqx", false}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NameReadability::isReadable(c.word), c.readable);
        EXPECT_EQ(NameReadability::looksLikeGibberish(c.word), !c.readable);
    }
    EXPECT_TRUE(NameReadability::isDictionaryWord("aaron"));
    EXPECT_TRUE(NameReadability::isReadable("aaron"));

    // A listed word reads even when its letters score like gibberish.
    std::string oddWord;
    for (const auto& word : model->dictionary) {
        if (word.size() >= 3 && !TrackClassifier::vocabulary().contains(word) &&
            NameReadability::letterScore(word, model->letterCounts, model->contextCounts).average < -4.0) {
            oddWord = word;
            break;
        }
    }
    ASSERT_FALSE(oddWord.empty());
    EXPECT_TRUE(NameReadability::isReadable(oddWord)) << oddWord;
}

TEST(NameReadabilityTests, FirstUseFromManyThreadsLoadsOneModel) {
    test::TempDir dir;
    writePlain(dir / "web2", "kettle\nlantern\n");
    ScopedWordLists lists(dir / "web2", dir / "names");

    std::vector<std::shared_ptr<const NameReadability::Model>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            (void)NameReadability::isReadable("lantern");
            seen[i] = NameReadability::model();
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const auto& model : seen) EXPECT_EQ(model, seen[0]);
}

}  // namespace
}  // namespace tavrel

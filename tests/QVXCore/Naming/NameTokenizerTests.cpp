#include "QVXCore/Naming/NameTokenizer.h"

#include "QVXCore/Naming/ClassifierRules.h"
#include "QVXCore/Naming/NameReadability.h"
#include "QVXCore/Naming/WordLists.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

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

TEST(NameTokenizerTests, WordsCutAtSeparatorsAndCharacterChanges) {
    struct Case {
        std::string name;
        Strings words;
    };
    const std::vector<Case> cases{
        {"KickDrum_01.wav", {"Kick", "Drum", "01", "wav"}},
        {"808Bass", {"808", "Bass"}},
        {"lead2nd", {"lead", "2", "nd"}},
        {"F#m", {"F#m"}},
        {"VOXDbl", {"VOXDbl"}},  // a run of capitals stays with what follows
        {"EbMajor", {"Eb", "Major"}},
        {"a/b\\c|d(e)[f]{g}+h,i j-k", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        {"Vox#02\tDbl's:x", {"Vox#02\tDbl's:x"}},  // not separators
        {"__--", {}},
        {"", {}},
        {"ÉchoLeft", {"Écho", "Left"}},  // Unicode case
        {"Vox٣", {"Vox", "٣"}},           // Unicode digits
        {"Cafe\u0301Bar", {"Café", "Bar"}},  // composed, and the accent stays on its letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameTokenizer::words(c.name), c.words);
    }
}

struct TokenCase {
    std::string name;
    Strings tokens;
    Strings discarded;
    std::optional<int> tempo;
    std::optional<std::string> key;
};

// Cases that come out the same with or without the dictionary.
const std::vector<TokenCase>& standardCases() {
    static const std::vector<TokenCase> cases{
        {"Lead Vox 128 F#m", {"lead", "vox"}, {"128", "F#m"}, 128, "F#m"},
        {"EbMajor Keys", {"keys"}, {"Eb", "Major"}, {}, "Eb major"},
        {"leadvox", {"lead", "vox"}, {}, {}, {}},
        {"Kick_In_01", {"kick", "in", "01"}, {}, {}, {}},
        {"BGV 2 Am 95bpm", {"bgv", "2"}, {"Am", "95", "bpm"}, 95, "Am"},
        {"Pad A minor 90", {"pad"}, {"A", "minor", "90"}, 90, "A minor"},
        {"c# MAJ Pad", {"pad"}, {"c#", "MAJ"}, {}, "c# maj"},
        {"808 Bass (Final) copy", {"808", "bass"}, {"Final", "copy"}, {}, {}},
        {"Kick JD", {"kick"}, {"JD"}, {}, {}},
        {"KICK", {"kick"}, {}, {}, {}},  // a protected word is no capital code
        {"kickk", {"kick"}, {"k"}, {}, {}},
        {"xkick", {"kick"}, {"x"}, {}, {}},  // the known word at the end
        {"kicking", {"kicking"}, {}, {}, {}},  // 'ing' after a known word is an ending, not stray letters
        {"kickfinal", {"kick"}, {"final"}, {}, {}},  // a filler remainder is dropped
        {"Kick 59 201", {"kick", "59", "201"}, {}, {}, {}},
        {"Kick 60", {"kick"}, {"60"}, 60, {}},
        {"Kick 200", {"kick"}, {"200"}, 200, {}},
        {"Drums 90 120", {"drums"}, {"90", "120"}, 120, {}},
        {"Dm7", {"7"}, {"Dm"}, {}, "Dm"},
        {"Kick 99999999999999999999", {"kick", "99999999999999999999"}, {}, {}, {}},  // beyond 64 bits
        {"Vox Stem Wet Print", {"vox"}, {"Stem", "Wet", "Print"}, {}, {}},
        {"A minor Keys Ebmaj", {"keys"}, {"A", "minor", "Ebmaj"}, {}, "Ebmaj"},  // the last key wins
        {"ÉCHO Pad", {"pad"}, {"ÉCHO"}, {}, {}},  // a capital code in any script
        {"Pad Ré", {"pad", "ré"}, {}, {}, {}},    // short non-ASCII words stay
        {"", {}, {}, {}, {}},
        {"__--", {}, {}, {}, {}},
    };
    return cases;
}

void expectTable(const std::vector<TokenCase>& cases, const NameTokenizer& tokenizer) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NameTokenizer::Result expected{c.tokens, c.discarded, c.tempo, c.key};
        EXPECT_EQ(tokenizer.tokenize(c.name), expected);
    }
}

TEST(NameTokenizerTests, StandardSetupWithoutWordLists) {
    test::TempDir dir;
    ScopedWordLists lists(dir / "none", dir / "none");
    expectTable(standardCases(), NameTokenizer::standard());
    expectTable(
        {
            // Without a dictionary no plain word is unreadable...
            {"Kick xqzt", {"kick", "xqzt"}, {}, {}, {}},
            // ...and nothing protects a real word from the split.
            {"Bassoon", {"bass", "oon"}, {}, {}, {}},
        },
        NameTokenizer::standard());
}

TEST(NameTokenizerTests, StandardSetupWithSystemWordLists) {
    if (!fs::exists(WordLists::defaultMainList)) GTEST_SKIP() << "system word list not installed";
    NameReadability::resetForTests();
    expectTable(standardCases(), NameTokenizer::standard());
    expectTable(
        {
            {"Kick xqzt", {"kick"}, {"xqzt"}, {}, {}},
            // A dictionary word is never split.
            {"Bassoon", {"bassoon"}, {}, {}, {}},
        },
        NameTokenizer::standard());
}

TEST(NameTokenizerTests, SetupSwitchesChangeTheRules) {
    const NameTokenizer noStrays{TrackClassifier::vocabulary(), false};
    expectTable({{"kickk", {"kickk"}, {}, {}, {}}, {"Kick xqzt", {"kick", "xqzt"}, {}, {}, {}}}, noStrays);

    const NameTokenizer unprotected{{}, true};
    expectTable({{"KICK Snare", {"snare"}, {"KICK"}, {}, {}}}, unprotected);
}

TEST(NameTokenizerTests, EqualNamesUnderCanonicalEquivalenceTokenizeAlike) {
    const auto& tokenizer = NameTokenizer::standard();
    EXPECT_EQ(tokenizer.tokenize("Cafe\u0301 Pad"), tokenizer.tokenize("Caf\u00e9 Pad"));
    EXPECT_EQ(tokenizer.tokenize("Cafe\u0301 Pad").tokens, (Strings{"café", "pad"}));
}

TEST(NameTokenizerTests, StrayLetterSplits) {
    test::TempDir dir;
    ScopedWordLists lists(dir / "none", dir / "none");
    using Split = NameTokenizer::StrayLetterSplit;
    struct Case {
        const char* word;
        std::optional<Split> split;
    };
    const std::vector<Case> cases{
        {"kickk", Split{"kick", "k", true}},
        {"leadvox", Split{"lead", "vox", true}},   // both readings leave a vocabulary word: the longer known word
        {"voxlead", Split{"lead", "vox", false}},
        {"snarekick", Split{"snare", "kick", true}},
        {"kicking", std::nullopt},  // a word ending after the known word
        {"kik", std::nullopt},      // too short
        {"kick2", std::nullopt},    // not plain letters
        {"amapiano", std::nullopt}, // a studio word
        {"zzzz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NameTokenizer::splitStrayLetters(c.word), c.split);
    }
}

TEST(NameTokenizerTests, StrayLetterWordsAreLongestFirstWithoutUnsplitWords) {
    const auto& list = NameTokenizer::strayLetterWords();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "electricguitar");
    EXPECT_EQ(list.back(), "vox");
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto& a = list[i - 1];
        const auto& b = list[i];
        EXPECT_TRUE(a.size() > b.size() || (a.size() == b.size() && a < b)) << a << " before " << b;
    }
    for (const char* kept : {"kick", "snare", "lead", "bassdrum"}) {
        EXPECT_NE(std::find(list.begin(), list.end(), kept), list.end()) << kept;
    }
    // Unsplit words, short words and words with digits never split a word.
    for (const char* left : {"keys", "stack", "open", "closed", "bass808", "808", "kik", "sub"}) {
        EXPECT_EQ(std::find(list.begin(), list.end(), left), list.end()) << left;
    }
}

}  // namespace
}  // namespace tavrel

// Key names, spellings and the key of a profile.

#include "QVXCore/Audio/MusicAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using namespace MusicAnalysis;

TEST(MusicNames, MajorProfileIsCMajorWithCMinorRunnerUp) {
    const auto key = keyOfProfile(std::vector<double>(majorProfile.begin(), majorProfile.end()));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name(), "C major");
    EXPECT_NEAR(key->strength, 1.0, 1e-12);
    EXPECT_EQ(key->runnerUpName(), "C minor");
    EXPECT_NEAR(key->margin, 0.2845, 5e-5);
    EXPECT_EQ(key->relativeName(), "A minor");
    EXPECT_NEAR(keyClarity(majorProfile), 1.0, 1e-12);
}

TEST(MusicNames, KeyNamesWrapAndSpellByMode) {
    struct Case {
        int tonic;
        bool minor;
        const char* name;
    };
    for (const Case& c : {Case{13, false, "Db major"}, Case{-1, true, "B minor"}, Case{1, true, "C# minor"},
                          Case{8, true, "G# minor"}, Case{-1, false, "B major"}, Case{6, false, "Gb major"},
                          Case{10, true, "Bb minor"}})
        EXPECT_EQ(keyName(c.tonic, c.minor), c.name) << c.tonic << c.minor;
    Key aMinor(9, true, 0.8, 0.1, std::nullopt, false);
    EXPECT_EQ(aMinor.relativeName(), "C major");
    EXPECT_EQ(aMinor.runnerUpName(), std::nullopt);
    EXPECT_EQ(relativeTonic(9, true), 0);
    EXPECT_EQ(relativeTonic(0, false), 9);
}

TEST(MusicNames, ScaleNotesUseTheKeysSpelling) {
    using Notes = std::vector<std::string>;
    EXPECT_EQ(scaleNotes(6, false), (Notes{"Gb", "Ab", "Bb", "B", "Db", "Eb", "F"}));
    EXPECT_EQ(scaleNotes(8, true), (Notes{"G#", "A#", "B", "C#", "D#", "E", "F#"}));
    EXPECT_EQ(scaleNotes(2, true), (Notes{"D", "E", "F", "G", "A", "Bb", "C"}));
    EXPECT_EQ(scaleNotes(-5, false), (Notes{"G", "A", "B", "C", "D", "E", "F#"}));
}

TEST(MusicNames, AccidentalsBecomeMusicSignsAfterANoteLetter) {
    struct Case {
        const char* text;
        const char* pretty;
    };
    for (const Case& c : {Case{"Bb minor", "B\u266D minor"}, Case{"F#", "F\u266F"}, Case{"#b start", "#b start"},
                          Case{"Abb", "A\u266D\u266D"}, Case{"ebb", "e\u266D\u266D"}, Case{"", ""},
                          Case{"x#", "x#"},
                          // A letter with an accent is another character: no sign after it.
                          Case{"e\u0301b", "e\u0301b"}})
        EXPECT_EQ(prettyAccidentals(c.text), c.pretty) << c.text;
}

}  // namespace
}  // namespace tavrel::test

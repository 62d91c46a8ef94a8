#include "QVXCore/Diagnostics/Redactor.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

const std::string kSalt = "00112233445566778899aabbccddeeff";

TEST(Redactor, NewSaltIsFreshLowerHex) {
    const auto a = Redactor::newSalt();
    const auto b = Redactor::newSalt();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(Redactor, DigestIsStableAndSalted) {
    const Redactor redactor(kSalt, false);
    // SHA-256 over salt, NUL, text; first four bytes.
    EXPECT_EQ(redactor.digest("Lead Vox"), "533f0a8f");
    EXPECT_EQ(Redactor(kSalt, true).digest("Lead Vox"), "533f0a8f");
    EXPECT_EQ(redactor.fingerprint(), "3f08100d");
    EXPECT_NE(Redactor("ffeeddccbbaa99887766554433221100", false).digest("Lead Vox"), "533f0a8f");
    // Hashed exactly as passed.
    EXPECT_NE(redactor.digest("Lead Vox "), redactor.digest("Lead Vox"));
    EXPECT_NE(redactor.digest("lead vox"), redactor.digest("Lead Vox"));
}

TEST(Redactor, TokensOfAnyTextAndOfFileNames) {
    const Redactor redactor(kSalt, false);
    // Worked out apart from this code: SHA-256 over salt, NUL, UTF-8 text.
    EXPECT_EQ(redactor.token(""), "be94cad7");
    EXPECT_EQ(redactor.token("\u5927\u98ce\u5439"), "14a00d00");
    EXPECT_EQ(redactor.token("Lead Vox"), redactor.digest("Lead Vox"));
    EXPECT_EQ(redactor.redactFileName("Audio Files/Kick 01.wav"), "<FILE:afc62658.wav>");
    EXPECT_EQ(redactor.redactPath("/Users/a/Song.logicx"), "<PATH:e118742d.logicx>");
    EXPECT_EQ(Redactor(kSalt, true).redactFileName("Audio Files/Kick 01.wav"), "Audio Files/Kick 01.wav");
}

TEST(Redactor, CharClasses) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "-"},
        {"-6.0 dB", "Aa0_#"},
        {"Lead Vox", "Aa_"},
        {"\u4E2D\u6587", "\u4E2D"},
        {"\u30AB\u30BF", "#"},
        {"\u00C9", "A"},
        {"\u01C5", "A"},  // title case counts as upper case
        {"a\nb", "a#"},
        {"\tx", "a_"},
    };
    for (const auto& [text, classes] : cases) EXPECT_EQ(Redactor::charClasses(text), classes) << text;
}

TEST(Redactor, RedactNameAndProject) {
    const Redactor r(kSalt, false);
    EXPECT_EQ(r.redactName(std::nullopt), std::nullopt);
    EXPECT_EQ(r.redactName(""), "");
    EXPECT_EQ(r.redactName("Lead Vx"), "<NAME:7:" + r.digest("Lead Vx") + ":Aa_>");
    // Characters are user-perceived: e + combining acute is one.
    EXPECT_EQ(r.redactName("Cafe\u0301"), "<NAME:4:" + r.digest("Cafe\u0301") + ":Aa#>");
    EXPECT_EQ(r.redactProject(std::nullopt), std::nullopt);
    EXPECT_EQ(r.redactProject(""), "");
    EXPECT_EQ(r.redactProject("Song"), "<PROJECT:" + r.digest("Song") + ">");
}

TEST(Redactor, RedactLabel) {
    const Redactor r(kSalt, false);
    auto name = [&](const std::string& text) { return *r.redactName(text); };
    const std::pair<std::string, std::string> cases[] = {
        {"Mute", "Mute"},
        {"mUTE", "mUTE"},
        {"Volume: -6.0dB", "Volume: -6.0dB"},
        {"Volume:", "Volume:"},
        {"Volume:   ", "Volume:   "},
        {"Volume: -6.0 dB", "Volume: " + name("-6.0 dB")},
        {"volume:   Lead  Vox  ", "volume: " + name("Lead  Vox")},
        {"Volume: thirteen-chars", "Volume: " + name("thirteen-chars")},
        {"Pan : left", name("Pan : left")},
        {"Track 1 \u201CLead Vox\u201D", "Track 1 \u201C" + name("Lead Vox") + "\u201D"},
        {"Track 1 \u201CLead Vox", name("Track 1 \u201CLead Vox")},
        {"Track 1 \"\"", name("Track 1 \"\"")},
        {"My Song", name("My Song")},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(r.redactLabel(label), expected) << label;
    EXPECT_EQ(r.redactLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(r.redactLabel(""), "");
    EXPECT_EQ(Redactor::interfaceLabels().size(), 44u);
}

TEST(Redactor, RedactPathAndAudioFile) {
    const Redactor r(kSalt, false);
    EXPECT_EQ(r.redactPath(""), "");
    EXPECT_EQ(r.redactPath("/Users/a/Song.logicx"), "<PATH:" + r.digest("/Users/a/Song.logicx") + ".logicx>");
    EXPECT_EQ(r.redactPath("/Users/a/Song.logicx/"), "<PATH:" + r.digest("/Users/a/Song.logicx/") + ".logicx>");
    EXPECT_EQ(r.redactPath("/Users/a/README"), "<PATH:" + r.digest("/Users/a/README") + ">");
    EXPECT_EQ(r.redactPath("/Users/a/.hidden"), "<PATH:" + r.digest("/Users/a/.hidden") + ">");
    EXPECT_NE(r.redactPath("/Users/a/Song.logicx"), r.redactPath("/Users/a/../a/Song.logicx"));

    const auto bare = r.redactAudioFile("Kick 01.WAV");
    EXPECT_EQ(bare, "<FILE:" + r.digest("Kick 01.WAV") + ".WAV>");
    EXPECT_EQ(r.redactAudioFile("/Users/a/Audio Files/Kick 01.WAV"), bare);
    EXPECT_EQ(r.redactAudioFile("Kick"), "<FILE:" + r.digest("Kick") + ">");
    EXPECT_EQ(r.redactAudioFile(""), "<FILE:" + r.digest("") + ">");
    EXPECT_EQ(Redactor(kSalt, true).redactAudioFile("/Users/a/Kick 01.wav"), "/Users/a/Kick 01.wav");
}

TEST(QuotedNameRange, FindsFirstOpeningAndLastClosingQuote) {
    struct Case {
        std::string text;
        std::optional<std::string> quoted;
    };
    const Case cases[] = {
        {"Track 1 \u201CLead Vox\u201D", "Lead Vox"},
        {"Track 1 \"Lead Vox\u201D", "Lead Vox"},
        {"A \u201Cx\u201D and \u201Cy\u201D", "x\u201D and \u201Cy"},
        {"12\" Vinyl \"Dub\"", " Vinyl \"Dub"},
        {"ends with\"", std::nullopt},
        {"no quotes", std::nullopt},
        {"open \u201Conly", std::nullopt},
        {"empty \u201C\u201D", std::nullopt},
        {"closing \u201D first", std::nullopt},
        // A quote with a combining mark is another character.
        {"\"\u0301abc\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto range = quotedNameRange(c.text);
        std::optional<std::string> quoted;
        if (range) quoted = c.text.substr(range->first, range->second - range->first);
        EXPECT_EQ(quoted, c.quoted) << c.text;
    }
}

TEST(ResolvedFilePath, ComparesStandardisedResolvedPaths) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    std::ofstream(dir / "real" / "song.wav") << "x";
    std::ofstream(dir / "real" / "other.wav") << "y";
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");

    const auto file = dir / "real" / "song.wav";
    EXPECT_FALSE(resolvedFilePath(file, std::nullopt));
    EXPECT_TRUE(resolvedFilePath(file, dir / "link" / "song.wav"));
    EXPECT_TRUE(resolvedFilePath(file, dir / "real" / "." / "song.wav"));
    EXPECT_TRUE(resolvedFilePath(file, dir / "link" / ".." / "real" / "song.wav"));
    EXPECT_FALSE(resolvedFilePath(file, dir / "real" / "other.wav"));
    EXPECT_FALSE(resolvedFilePath(file, dir / "real" / "Song.wav"));
}

}  // namespace
}  // namespace tavrel

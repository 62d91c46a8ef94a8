// Writing names from a pattern, the example name, marking the project's
// name, learning from a folder of names and from one rename, and the stored
// JSON form.

#include "QVXCore/Projects/FileNamePattern.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Case = FileNamePattern::Case;

FileNamePattern pattern(std::string prefix, std::string suffix, std::int64_t width, std::string separator,
                        Case trackCase, std::string space) {
    return FileNamePattern{std::move(prefix), std::move(suffix), width, std::move(separator), trackCase,
                           std::move(space)};
}

std::string describe(const std::optional<FileNamePattern>& p) {
    if (!p) return "no pattern";
    return "'" + p->prefix + "' '" + p->suffix + "' " + std::to_string(p->numberWidth) + " '" + p->numberSeparator +
           "' " + std::string(FileNamePattern::rawValue(p->trackCase)) + " '" + p->space + "'";
}

TEST(FileNamePatternTest, FileNameCasesTheTrackAloneThenNumbersJoinsAndTidies) {
    const struct {
        FileNamePattern pattern;
        std::string track;
        std::optional<std::string> project;
        std::int64_t number;
        std::string expected;
    } cases[] = {
        {pattern("", "", 0, "_", Case::asIs, "_"), "Lead Vox", std::nullopt, 4, "Lead_Vox"},
        {pattern("", "", 3, " ", Case::asIs, " "), "Lead Vox", std::nullopt, 7, "007 Lead Vox"},
        {pattern("", "", 2, " ", Case::asIs, " "), "Kick", std::nullopt, 123, "123 Kick"},
        {pattern("", "", -1, "-", Case::asIs, " "), "Kick", std::nullopt, 5, "Kick"},
        {pattern("", "", 0, "_", Case::title, " "), "lead  vox ", std::nullopt, 1, "Lead Vox"},
        {pattern("", "", 0, "_", Case::title, "_"), " mcQueen  ad libs", std::nullopt, 1, "McQueen_Ad_Libs"},
        {pattern("", "", 0, "_", Case::title, " "), "été vox", std::nullopt, 1, "Été Vox"},
        {pattern("", "", 0, "_", Case::upper, "_"), "Lead Vox", std::nullopt, 1, "LEAD_VOX"},
        {pattern("", "", 0, "_", Case::lower, ""), "ÉCHO Vox", std::nullopt, 1, "échovox"},
        {pattern("", "", 0, "_", Case::asIs, " "), "AC/DC: Live", std::nullopt, 1, "AC-DC- Live"},
        {pattern("", "", 0, "_", Case::asIs, "_"), "AC/DC: Live", std::nullopt, 1, "AC-DC-_Live"},
        {pattern("{project} - ", "", 0, "_", Case::asIs, " "), "Lead Vox", std::nullopt, 1, "- Lead Vox"},
        {pattern("{project} - ", "", 0, "_", Case::asIs, " "), "Lead Vox", "", 1, "- Lead Vox"},
        // Prefix, suffix and separator are written as they are: not cased, blanks kept.
        {pattern("{project}_mix ", " v2", 2, " ", Case::upper, "_"), "lead vox", "My Song", 1,
         "01 My Song_mix LEAD_VOX v2"},
        {pattern("", "_{project}_{project}", 0, "_", Case::lower, "_"), "Kick", "A/B", 1, "kick_A-B_A-B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pattern.fileName(c.track, c.project, c.number), c.expected) << c.track;
    }
}

TEST(FileNamePatternTest, AStoredWidthBeyondAnyFileNameIsCapped) {
    const auto huge = pattern("", "", std::int64_t(1) << 40, " ", Case::asIs, " ");
    EXPECT_EQ(huge.fileName("Kick", std::nullopt, 7),
              std::string(FileNamePattern::widestNumber - 1, '0') + "7 Kick");
    EXPECT_EQ(huge.sample().size(), FileNamePattern::widestNumber + std::string(" {Track}").size());
}

TEST(FileNamePatternTest, SampleShowsPlaceholdersUntouched) {
    const struct {
        FileNamePattern pattern;
        std::string expected;
    } cases[] = {
        {pattern("{project}_", "", 2, " ", Case::upper, "_"), "01 {project}_{TRACK}"},
        {pattern("", " {project} ", 0, "_", Case::asIs, " "), "{Track} {project} "},
        {pattern("Mix/", "", 3, ":", Case::lower, " "), "001:Mix/{track}"},
        {pattern("", "", 1, "", Case::title, " "), "1{Track}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pattern.sample(), c.expected);
}

TEST(FileNamePatternTest, MarkProjectFindsTheNameCaselessAcrossOneSeparator) {
    const struct {
        std::string text;
        std::optional<std::string> project;
        std::string expected;
    } cases[] = {
        {"MYSONG_", "My Song", "{project}_"},
        {"my-song_", "My Song", "{project}_"},
        {"My.Song_", "My Song", "{project}_"},
        {"My__Song_", "My Song", "My__Song_"},  // two separators between words are not the name
        {"_v2_my song_MY SONG", "my song", "_v2_{project}_{project}"},
        {"A+B (Live)_x", "A+B (Live)", "{project}_x"},
        {"AxB_", "A.B", "AxB_"},  // "." in the name is a separator, not "any character"
        {"Price $5_", "$5", "Price {project}_"},
        {"Song_", std::nullopt, "Song_"},
        {"Song_", "", "Song_"},
        {"Song_", " _-. ", "Song_"},  // no words left
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamePattern::markProject(c.text, c.project), c.expected) << c.text;
    }
}

TEST(FileNamePatternTest, LearnsFromAFolderOfNames) {
    const struct {
        std::vector<std::string> names;
        std::optional<std::string> project;
        std::optional<FileNamePattern> expected;
    } cases[] = {
        {{"01 Kick", "02 Snare", "03 Bass"}, std::nullopt, pattern("", "", 2, " ", Case::asIs, " ")},
        {{"1 kick", "2 snare", "10 bass"}, std::nullopt, pattern("", "", 1, " ", Case::lower, " ")},
        {{"7 kick", "8 snare"}, std::nullopt, pattern("", "", 1, " ", Case::lower, " ")},
        {{"  001-KICK ", "02-SNARE"}, std::nullopt, pattern("", "", 3, "-", Case::upper, " ")},
        {{"01_Kick", "02_Snare", "03 Bass"}, std::nullopt, pattern("", "", 2, "_", Case::asIs, " ")},
        {{"Song_Kick_v2", "Song_Snare_v2"}, "Song", pattern("{project}_", "_v2", 0, "_", Case::asIs, "_")},
        {{"Mix-Kick", "Mix-Snare"}, std::nullopt, pattern("Mix-", "", 0, "_", Case::asIs, "-")},
        {{"Kick", "Keys"}, std::nullopt, pattern("", "", 0, "_", Case::asIs, " ")},
        {{"01 Kick", "Snare Top"}, std::nullopt, pattern("", "", 0, "_", Case::asIs, " ")},
        {{"01 lead-vox", "02 bg-vox"}, std::nullopt, pattern("", "-vox", 2, " ", Case::lower, "-")},
        {{"01 lead_vox", "02 bg vox"}, std::nullopt, pattern("", "", 2, " ", Case::lower, " ")},
        {{"01 808", "02 909"}, std::nullopt, pattern("", "", 2, " ", Case::asIs, " ")},
        // No pattern: one distinct track part, one name, or a name that is only prefix and suffix.
        {{"01 Kick", "02 Kick"}, std::nullopt, std::nullopt},
        {{"Kick"}, std::nullopt, std::nullopt},
        {{"Kick", "   ", ""}, std::nullopt, std::nullopt},
        {{"Song_v2", "Song_Kick_v2", "Song_Snare_v2"}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto learned = FileNamePattern::names(c.names, c.project);
        EXPECT_EQ(learned, c.expected) << c.names.front() << ": " << describe(learned);
    }
}

TEST(FileNamePatternTest, LearnedPatternWritesTheNamesItCameFrom) {
    const auto learned = FileNamePattern::names({"Song_Kick_v2", "Song_Snare_v2"}, "Song");
    ASSERT_TRUE(learned);
    EXPECT_EQ(learned->fileName("Lead Vox", "Other", 3), "Other_Lead_Vox_v2");
    EXPECT_EQ(learned->sample(), "{project}_{Track}_v2");
}

TEST(FileNamePatternTest, LearnsFromOneRename) {
    const struct {
        std::string track;
        std::string typed;
        std::optional<std::string> project;
        std::optional<FileNamePattern> expected;
    } cases[] = {
        {"Lead Vox", "03_LEAD_VOX_Song", "Song", pattern("", "_{project}", 2, "_", Case::upper, "_")},
        {"Lead Vox", "leadvox", std::nullopt, pattern("", "", 0, "_", Case::lower, " ")},
        {"lead vox", "Lead-Vox", std::nullopt, pattern("", "", 0, "_", Case::title, "-")},
        {"Lead Vox", "  My Song - Lead Vox (mix)\t", "My Song",
         pattern("{project} - ", " (mix)", 0, "_", Case::asIs, " ")},
        {"Kick", "1234 Kick", std::nullopt, pattern("1234 ", "", 0, "_", Case::asIs, " ")},
        {"Kick", "7.Kick", std::nullopt, pattern("", "", 1, ".", Case::asIs, " ")},
        {"Lead Vox", "Vocal 1", std::nullopt, std::nullopt},
        {"", "03 Kick", std::nullopt, std::nullopt},
        {"   ", "03 Kick", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto learned = FileNamePattern::fromRename(c.track, c.typed, c.project);
        EXPECT_EQ(learned, c.expected) << c.typed << ": " << describe(learned);
    }
}

TEST(FileNamePatternTest, JsonKeepsEveryFieldAndRefusesAnythingLess) {
    const auto original = pattern("{project}_", " v2", 2, " ", Case::title, "_");
    const Json::Value json = original.toJson();
    EXPECT_EQ(json, *Json::parse(R"({"prefix":"{project}_","suffix":" v2","numberWidth":2,
                                    "numberSeparator":" ","trackCase":"title","space":"_"})"));
    EXPECT_TRUE(json["numberWidth"].is_number_integer());
    EXPECT_EQ(FileNamePattern::fromJson(json), original);
    EXPECT_EQ(FileNamePattern::fromJson(*Json::parse(Json::dump(json))), original);

    const struct {
        const char* key;
        Json::Value value;  // null: the key is removed
    } broken[] = {
        {"prefix", nullptr}, {"suffix", nullptr},  {"numberWidth", nullptr}, {"numberSeparator", nullptr},
        {"trackCase", nullptr}, {"space", nullptr}, {"numberWidth", 2.5},    {"numberWidth", "2"},
        {"prefix", 3},       {"trackCase", "Upper"}, {"trackCase", "snake"}, {"space", false},
    };
    for (const auto& b : broken) {
        Json::Value changed = json;
        if (b.value.is_null()) {
            changed.erase(b.key);
        } else {
            changed[b.key] = b.value;
        }
        EXPECT_EQ(FileNamePattern::fromJson(changed), std::nullopt) << b.key << " " << b.value.dump();
    }
    EXPECT_EQ(FileNamePattern::fromJson(Json::Value::array()), std::nullopt);
}

}  // namespace
}  // namespace tavrel

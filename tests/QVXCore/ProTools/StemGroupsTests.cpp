#include "QVXCore/ProTools/StemGroups.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Folder = std::optional<std::string>;

TEST(StemGroups, FolderForRoleTriesRoleWordsThenFamilyThenFallback) {
    struct Case {
        TrackRole role;
        Strings folders;
        Folder expected;
    };
    const std::vector<Case> cases{
        {TrackRole::vocalBacking, {"LEAD VOX", "BGV STACK", "VOX"}, "BGV STACK"},
        {TrackRole::vocalLead, {"VOX", "LEAD VERSE"}, "LEAD VERSE"},
        {TrackRole::kick, {"PERC", "DRUMS"}, "DRUMS"},
        {TrackRole::bass, {"LOW END", "808 STUFF"}, "808 STUFF"},
        {TrackRole::lead, {"Keys", "Music"}, "Music"},
        {TrackRole::unknown, {"Kick", "Stems"}, "Stems"},
        {TrackRole::unknown, {"Kick"}, std::nullopt},
        {TrackRole::keys, {"Keyshot", "My Keys"}, "My Keys"},
        {TrackRole::strings, {"Strings", "Str Section"}, "Strings"},
        {TrackRole::strings, {"Strings Section"}, "Strings Section"},
        {TrackRole::vocalLead, {"lead-vox_1"}, "lead-vox_1"},
        {TrackRole::guitar, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StemPrep::folderFor(c.role, c.folders), c.expected) << c.role.rawValue();
    // str is a whole word only: found in "Str Section", never inside "Strings".
    EXPECT_EQ(StemPrep::phraseForm("LEAD-VOX_1"), " lead vox 1 ");
    EXPECT_EQ(StemPrep::phraseForm("Strings").find(" str "), std::string::npos);
}

TEST(StemGroups, FolderForFileScoresTellingWords) {
    EXPECT_EQ(StemPrep::folderForFile(TrackRole::guitar, "/s/Acoustic Gtr.wav", {"ELEC GTR", "ACOUSTIC GTR"}),
              "ACOUSTIC GTR");
    // A tie falls back to the first folder holding the best word.
    EXPECT_EQ(StemPrep::folderForFile(TrackRole::guitar, "/s/Gtr Solo.wav", {"GTR A", "GTR B"}), "GTR A");
    // Only candidates score: "Acoustic Stuff" would not take a guitar.
    EXPECT_EQ(StemPrep::folderForFile(TrackRole::guitar, "/s/Acoustic Gtr.wav", {"Acoustic Stuff", "Guitars"}),
              "Guitars");
    // Short and numeric words do not tell.
    EXPECT_EQ(StemPrep::folderForFile(TrackRole::guitar, "/s/Gtr 01 A.wav", {"Gtr B", "Gtr 01 A"}), "Gtr B");
    EXPECT_EQ(StemPrep::folderForFile(TrackRole::guitar, "/s/Gtr.wav", {}), std::nullopt);
}

TEST(StemGroups, GroupsToMake) {
    using enum TrackRole::Case;
    EXPECT_EQ(StemPrep::groupsToMake({kick, snare, bass, vocalLead, unknown}, {"DRUMS", "Stems"}, {"Vox FX", "My Stuff"}),
              (Strings{"Bass", "Vocals", "Vox FX"}));
    EXPECT_EQ(StemPrep::groupsToMake({fx, bus, kick, guitar, unknown, vocalBacking, folder}, {}, {}),
              (Strings{"Drums", "Guitars", "BGV", "FX", "Other"}));
    // An extra the template already has is not made again (caseless).
    EXPECT_EQ(StemPrep::groupsToMake({}, {"PRINTS"}, {"Prints", "Needs Review"}), (Strings{"Needs Review"}));
    EXPECT_TRUE(StemPrep::groupsToMake({}, {}, {}).empty());
}

TEST(StemGroups, OrderGroupsByFirstStem) {
    const std::vector<StemPrep::Item> items{{"/a.wav", "A", TrackRole::vocalLead, "Vocals", false},
                                            {"/b.wav", "B", TrackRole::kick, "drums", false},
                                            {"/c.wav", "C", TrackRole::unknown, std::nullopt, false},
                                            {"/d.wav", "D", TrackRole::vocalLead, "Vocals", false}};
    EXPECT_EQ(StemPrep::orderGroups({"Drums", "Bass", "Vocals", "FX"}, items), (Strings{"Vocals", "Drums", "Bass", "FX"}));
}

TEST(StemGroups, NeighbourFolder) {
    using Rows = std::vector<StemPrep::FolderRow>;
    struct Case {
        Rows rows;
        fs::path file;
        Folder expected;
    };
    const std::vector<Case> cases{
        {{{"a", "Drums"}, {"b", "Needs Review"}, {"c", "Drums"}}, "b", "Drums"},
        {{{"a", "Keys"}, {"b", "Needs Review"}, {"c", "Bass"}}, "b", "Keys"},
        {{{"a", "Needs Review"}, {"b", "Needs Review"}}, "b", std::nullopt},
        {{{"a", "Needs Review"}, {"b", "Needs Review"}, {"c", "FX"}}, "b", "FX"},
        {{{"a", "Drums"}, {"b", "Bass"}, {"c", "Drums"}}, "b", "Drums"},
        {{{"a", "Drums"}, {"b", std::nullopt}, {"c", "Drums"}}, "b", "Drums"},
        {{{"a", "Drums"}, {"b", "Drums"}, {"c", "Drums"}}, "b", std::nullopt},
        {{{"a", "Drums"}, {"b", "Bass"}, {"c", "drums"}}, "b", std::nullopt},
        {{{"a", "Drums"}, {"b", "Bass"}}, "x", std::nullopt},
        {{{"b", "Needs Review"}}, "b", std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(StemPrep::neighbourFolder(cases[i].file, cases[i].rows), cases[i].expected) << "case " << i;
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/ProTools/StemNames.h"

#include "QVXCore/Naming/NamingTemplate.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using StemPrep::StemName;
using Files = std::vector<fs::path>;

NamingProfile profile(std::string format, bool keepMeaningfulNames) {
    NamingProfile p = NamingTemplate(NamingTemplate::producer).profile();
    p.format = std::move(format);
    p.preserveMeaningfulNames = keepMeaningfulNames;
    return p;
}

// The built-in styles keep meaningful names as they are.
const NamingProfile keeping = profile("{name}", true);
const NamingProfile renaming = profile("{name}", false);
const NamingProfile familyKeeping = profile("{FAMILY} {name}", true);
const NamingProfile familyOnly = profile("{FAMILY}", false);

Files under(std::initializer_list<const char*> names) {
    Files files;
    for (const char* name : names) files.push_back(fs::path("/stems") / name);
    return files;
}

TEST(StemNames, TrackInputsDropTheSharedPrefix) {
    const auto inputs = StemPrep::trackInputs(
        under({"Song - Kick.wav", "Song - Snare.wav", "Song - Bass.wav", "Other Kick.wav"}), "Song ");
    ASSERT_EQ(inputs.size(), 4u);
    const std::vector<std::string> expected{"Kick", "Snare", "Bass", "Other Kick"};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].trackNumber, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(inputs[i].currentName, expected[i]);
        EXPECT_FALSE(inputs[i].isFolder);
        EXPECT_TRUE(inputs[i].regionNames.empty());
        EXPECT_FALSE(inputs[i].writtenByApp);
    }
}

TEST(StemNames, FamilyNamesReplaceGenericSuggestions) {
    const Files files = under({"Kick.wav", "Top Loop.wav", "Bus A.wav", "Audio 14.wav"});
    // "{FAMILY}" alone reduces every name to its tag and a number.
    EXPECT_EQ(StemPrep::suggestedNames(files, familyOnly, {}),
              (StemPrep::Names{{files[0], {"DRM Kick", TrackRole::kick}},
                               {files[1], {"DRM Top Loop", TrackRole::drums}},
                               {files[2], {"BUS", TrackRole::bus}},  // routing keeps the engine's name
                               {files[3], {"Audio 14", TrackRole::unknown}}}));
    // A kept name becomes a family name of the name left after the prefix.
    const Files songs = under({"Song_Kick.wav", "Song_Snare.wav", "Song_Top Loop.wav"});
    const auto named = StemPrep::suggestedNames(songs, familyKeeping, {});
    EXPECT_EQ(named.at(songs[0]).name, "DRM Kick");
    EXPECT_EQ(named.at(songs[1]).name, "DRM Snare");
    EXPECT_EQ(named.at(songs[2]).name, "DRM Top Loop");
}

TEST(StemNames, WithoutTheFamilyTokenTheEngineNames) {
    const Files files = under({"Kick.wav", "Kick.aif", "Piano.wav"});
    EXPECT_EQ(StemPrep::suggestedNames(files, renaming, {}),
              (StemPrep::Names{{files[0], {"Kick", TrackRole::kick}},
                               {files[1], {"Kick 2", TrackRole::kick}},
                               {files[2], {"Keys", TrackRole::keys}}}));
    // The token is matched exactly, upper case.
    EXPECT_TRUE(StemPrep::usesFamilyNames(profile("{nn} {FAMILY}", false)));
    EXPECT_FALSE(StemPrep::usesFamilyNames(profile("{family} {name}", false)));
    EXPECT_FALSE(StemPrep::usesFamilyNames(profile("{FAMILY {name}", false)));
}

TEST(StemNames, HeardRolesReachTheEngineByPosition) {
    const Files files = under({"Kick.wav", "thing.wav"});
    AudioAnalysis heard;
    heard.role = TrackRole::keys;
    heard.confidence = 0.5;
    const auto named = StemPrep::suggestedNames(files, keeping, {{files[1], heard}});
    EXPECT_EQ(named.at(files[0]).role, TrackRole::kick);
    EXPECT_EQ(named.at(files[1]).role, TrackRole::keys);
    EXPECT_TRUE(StemPrep::suggestedNames(files, keeping, {}).at(files[1]).role == TrackRole::unknown);
}

TEST(StemNames, StandardFolderChoicesSetTheRole) {
    const Files files = under({"Keys 2.wav", "weird thing.wav", "Audio 14.wav", "Piano.wav"});
    const StemPrep::FolderChoices choices{{files[0], "Bass"},
                                          {files[1], "Bass"},
                                          {files[2], "Drums"},
                                          {"/stems/not listed.wav", "My Stuff"}};
    const auto result = StemPrep::namesAndGroups(files, keeping, choices, {});
    EXPECT_EQ(result.names.at(files[0]), (StemName{"Keys 2", TrackRole::bass}));
    EXPECT_EQ(result.names.at(files[1]), (StemName{"weird thing", TrackRole::bass}));
    EXPECT_EQ(result.names.at(files[2]), (StemName{"Audio 14", TrackRole::drums}));
    // Chosen standard folders replace the automatic group; a choice for a file
    // not in the plan adds nothing.
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(result.names.size(), files.size());

    const auto family = StemPrep::namesAndGroups(files, familyKeeping, {{files[0], "Bass"}}, {});
    EXPECT_EQ(family.names.at(files[0]), (StemName{"BASS Keys 2", TrackRole::bass}));
}

TEST(StemNames, OtherFolderChoicesBecomeTheGroup) {
    const Files files = under({"Piano.wav", "Pad.wav"});
    const auto result = StemPrep::namesAndGroups(files, keeping, {{files[0], "My Stuff"}, {files[1], "Vox FX"}}, {});
    EXPECT_EQ(result.groups, (StemPrep::Groups{{files[0], "My Stuff"}, {files[1], "Vox FX"}}));
    EXPECT_EQ(result.names.at(files[0]), (StemName{"Piano", TrackRole::keys}));
    EXPECT_EQ(result.names.at(files[1]), (StemName{"Pad", TrackRole::vocalLead}));
    const auto family = StemPrep::namesAndGroups(files, familyKeeping, {{files[1], "Vox FX"}}, {});
    EXPECT_EQ(family.names.at(files[1]), (StemName{"VOX Pad", TrackRole::vocalLead}));
}

TEST(StemNames, DryVocalsAreNamedAfterTheirWetTwin) {
    // The engine names the first "Vox" and the second "Vox 2".
    const Files dryFirst = under({"lead vox dry.wav", "lead vox wet.wav"});
    auto result = StemPrep::namesAndGroups(dryFirst, renaming, {}, {});
    EXPECT_EQ(result.groups, (StemPrep::Groups{{dryFirst[0], "Vox Dry"}}));
    EXPECT_EQ(result.names.at(dryFirst[0]).name, "Vox Dry");
    EXPECT_EQ(result.names.at(dryFirst[1]).name, "Vox");

    const Files wetFirst = under({"lead vox wet.wav", "lead vox dry.wav"});
    result = StemPrep::namesAndGroups(wetFirst, renaming, {}, {});
    EXPECT_EQ(result.names.at(wetFirst[1]).name, "Vox Dry");
    EXPECT_EQ(result.names.at(wetFirst[0]).name, "Vox");

    // Chosen without a twin; a name that already says dry stays.
    const Files alone = under({"Lead Vox.wav", "Vocal Dry.wav"});
    result = StemPrep::namesAndGroups(alone, keeping, {{alone[0], "Vox Dry"}, {alone[1], "Vox Dry"}}, {});
    EXPECT_EQ(result.names.at(alone[0]), (StemName{"Lead Vox Dry", TrackRole::vocalLead}));
    EXPECT_EQ(result.names.at(alone[1]).name, "Vocal Dry");
}

TEST(StemNames, UnsureFiles) {
    const Files files = under({"Kick.wav", "thing.wav", "Bass Gtr.wav", "Audio 14.wav", "other.wav"});
    AudioAnalysis keys;
    keys.role = TrackRole::keys;
    keys.confidence = 0.5;
    AudioAnalysis unknown;
    unknown.confidence = 0.1;
    // thing: keys heard at 0.5; Bass Gtr: guitar at 0.77; Audio 14 and other
    // stay unknown whatever their confidence.
    EXPECT_EQ(StemPrep::unsureFiles(files, keeping, {{files[1], keys}, {files[4], unknown}}),
              (std::set<fs::path>{files[1], files[2]}));
}

TEST(StemNames, TypedNamesAreTrimmed) {
    const std::vector<StemPrep::Item> items{{"/a.wav", "A", TrackRole::kick, "Drums", true},
                                            {"/b.wav", "B", TrackRole::bass, std::nullopt, false},
                                            {"/c.wav", "C", TrackRole::pad, std::nullopt, false},
                                            {"/d.wav", "D", TrackRole::pad, std::nullopt, false}};
    const auto named = StemPrep::applyNames(
        items, {{"/a.wav", " \tNew Kick  "}, {"/b.wav", "  \t "}, {"/c.wav", "Pad\n"}, {"/x.wav", "Ghost"}});
    auto expected = items;
    expected[0].name = "New Kick";
    expected[2].name = "Pad\n";
    EXPECT_EQ(named, expected);
}

TEST(StemNames, HearingComparesRoleAndConfidenceOnly) {
    AudioAnalysis a;
    a.role = TrackRole::pad;
    a.confidence = 0.6;
    AudioAnalysis b = a;
    b.evidence = {"bright"};
    b.peakDb = -3;
    EXPECT_TRUE(StemPrep::sameHearing(a, b));
    b.confidence = 0.61;
    EXPECT_FALSE(StemPrep::sameHearing(a, b));
    EXPECT_TRUE(StemPrep::sameHearing(StemPrep::Heard{{"/a.wav", a}}, StemPrep::Heard{{"/a.wav", a}}));
    EXPECT_FALSE(StemPrep::sameHearing(StemPrep::Heard{{"/a.wav", a}}, StemPrep::Heard{{"/b.wav", a}}));
    EXPECT_FALSE(StemPrep::sameHearing(StemPrep::Heard{{"/a.wav", a}}, StemPrep::Heard{}));
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/ProTools/StemWords.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(StemWords, WordsAreLowerCaseRunsOfLettersAndNumbers) {
    EXPECT_EQ(StemPrep::words("/in/01_Kick-In (Sub).WAV"), (Strings{"01", "kick", "in", "sub"}));
    EXPECT_EQ(StemPrep::words("kick01.wav"), (Strings{"kick01"}));
    EXPECT_EQ(StemPrep::words("kick_01.wav"), (Strings{"kick", "01"}));
    EXPECT_EQ(StemPrep::words("Song.v2.Kick.wav"), (Strings{"song", "v2", "kick"}));
    EXPECT_EQ(StemPrep::words("Ünterstimme Çello.wav"), (Strings{"ünterstimme", "çello"}));
    EXPECT_TRUE(StemPrep::words("___.wav").empty());
}

TEST(StemWords, CommonPrefix) {
    EXPECT_EQ(StemPrep::commonPrefix({"My Song_Kick", "My Song_Snare", "My Song_Bass Gtr"}), "My Song_");
    EXPECT_EQ(StemPrep::commonPrefix({"my song_Kick", "MY SONG - Snare", "My  Song_Bass"}), "my song_");
    EXPECT_EQ(StemPrep::commonPrefix({"-Song-Kick", "Song Snare", "Song Bass"}), "-Song-");
    EXPECT_EQ(StemPrep::commonPrefix({"My Song_Kick", "My Song_Snare"}), "");
    EXPECT_EQ(StemPrep::commonPrefix({"Drums Kick", "Drums Snare", "Drums Hat"}), "");  // meaningful word
    EXPECT_EQ(StemPrep::commonPrefix({"Song Kick", "Song Snare", "Song"}), "");  // a name would keep nothing
    EXPECT_EQ(StemPrep::commonPrefix({"Kick", "Snare", "Hat"}), "");
}

TEST(StemWords, StripPrefix) {
    EXPECT_EQ(StemPrep::stripPrefix("Song - Kick", "Song "), "Kick");
    EXPECT_EQ(StemPrep::stripPrefix("SONG_Kick_", "song_"), "Kick");
    EXPECT_EQ(StemPrep::stripPrefix("Other Kick", "Song "), "Other Kick");
    EXPECT_EQ(StemPrep::stripPrefix(" Kick ", ""), " Kick ");  // no prefix: untouched, untrimmed
    EXPECT_EQ(StemPrep::stripPrefix("Élan Kick", "élan "), "Kick");
}

TEST(StemWords, KeyAndTempoMarks) {
    for (const char* mark : {"120bpm", "128BPM", "95", "60", "220", "+100", "Am", "C#m", "Bbmaj", "Dmin", "F#", "Bb"})
        EXPECT_TRUE(StemPrep::isKeyOrTempoWord(mark)) << mark;
    for (const char* word : {"808", "45", "221", "-95", "A", "am", "Amaj7", "H", "bpm", "120bpms", "Top",
                             "99999999999999999999"})
        EXPECT_FALSE(StemPrep::isKeyOrTempoWord(word)) << word;
}

TEST(StemWords, FamilyName) {
    struct Case {
        std::string name, tag;
        TrackRole role;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"01_top loop_120bpm_Am", "DRM", TrackRole::percussion, "DRM Top Loop"},
        {"03 Kick", "DRM", TrackRole::kick, "DRM Kick"},
        {"03 Drums", "DRM", TrackRole::drums, "DRM Drums"},
        {"BASS_808", "BASS", TrackRole::bass808, "BASS 808"},
        {"Bass", "BASS", TrackRole::bass, "BASS"},
        {"01 02 OH-iPhone", "DRM", TrackRole::hat, "DRM OH iPhone"},
        {"", "VOX", TrackRole::vocalBacking, "VOX BGV"},
    };
    for (const auto& c : cases) EXPECT_EQ(StemPrep::familyName(c.name, c.tag, c.role), c.expected) << c.name;
}

TEST(StemWords, Prints) {
    for (const char* name : {"Song Rough Mix Final.wav", "Full Mix.wav", "2 Track Bounce.wav", "MSTR.aif", "x_REF.wav"})
        EXPECT_TRUE(StemPrep::isPrint(name)) << name;
    for (const char* name : {"Mixed Drums.wav", "Mix.wav", "Full.wav", "Track 2.wav"})
        EXPECT_FALSE(StemPrep::isPrint(name)) << name;
}

TEST(StemWords, AutomaticGroups) {
    const std::vector<fs::path> files{"/s/Drums PRINT.wav",  "/s/ROUGH MIX 0412.wav", "/s/LEAD VOX comp DRY.wav",
                                      "/s/LEAD VOX comp.wav", "/s/VOX delay throw.wav", "/s/Audio 14.wav",
                                      "/s/kick.wav"};
    const std::map<fs::path, TrackRole> roles{
        {files[0], TrackRole::drums},     {files[1], TrackRole::unknown},   {files[2], TrackRole::vocalLead},
        {files[3], TrackRole::vocalLead}, {files[4], TrackRole::vocalLead}, {files[5], TrackRole::unknown},
        {files[6], TrackRole::kick}};
    EXPECT_EQ(StemPrep::groups(files, roles), (std::map<fs::path, std::string>{{files[0], "Prints"},
                                                                                {files[1], "Prints"},
                                                                                {files[2], "Vox Dry"},
                                                                                {files[4], "Vox FX"},
                                                                                {files[5], "Needs Review"}}));
}

TEST(StemWords, DryVocalsNeedATwinAndWordsMakeVocals) {
    // No twin: a dry vocal is only Vox FX when it has an effect word.
    EXPECT_TRUE(StemPrep::groups({"/s/Lead Dry.wav", "/s/Bass.wav"},
                                 {{"/s/Lead Dry.wav", TrackRole::vocalLead}, {"/s/Bass.wav", TrackRole::bass}})
                    .empty());
    EXPECT_EQ(StemPrep::groups({"/s/Lead Dry Verb.wav"}, {{"/s/Lead Dry Verb.wav", TrackRole::vocalLead}}),
              (std::map<fs::path, std::string>{{"/s/Lead Dry Verb.wav", "Vox FX"}}));
    // The twin is found through its words without dry and wet.
    EXPECT_EQ(StemPrep::groups({"/s/Lead Dry.wav", "/s/Lead_Wet.wav"},
                               {{"/s/Lead Dry.wav", TrackRole::vocalLead}, {"/s/Lead_Wet.wav", TrackRole::vocalLead}}),
              (std::map<fs::path, std::string>{{"/s/Lead Dry.wav", "Vox Dry"}}));
    // Unknown role, vocal words: Vox FX; missing roles count as unknown.
    EXPECT_EQ(StemPrep::groups({"/s/vox verb.wav", "/s/thing.wav"}, {{"/s/vox verb.wav", TrackRole::unknown}}),
              (std::map<fs::path, std::string>{{"/s/vox verb.wav", "Vox FX"}, {"/s/thing.wav", "Needs Review"}}));
    // A file listed twice is not its own twin.
    EXPECT_TRUE(StemPrep::groups({"/s/Vox Dry.wav", "/s/Vox Dry.wav"}, {{"/s/Vox Dry.wav", TrackRole::vocalLead}})
                    .empty());
}

TEST(StemWords, GroupNamesAndFolderRoles) {
    for (const TrackRole role : TrackRole::allCases()) {
        const auto group = StemPrep::groupName(role);
        if (role.family() == TrackRole::Family::routing || role == TrackRole::unknown) {
            EXPECT_FALSE(group) << role.rawValue();
            continue;
        }
        ASSERT_TRUE(group) << role.rawValue();
        const auto back = StemPrep::folderRole(*group);
        ASSERT_TRUE(back) << *group;
        EXPECT_EQ(StemPrep::groupName(*back), group);
    }
    EXPECT_EQ(StemPrep::groupName(TrackRole::bell), "Keys");
    EXPECT_EQ(StemPrep::groupName(TrackRole::vocalChop), "Vocals");
    EXPECT_EQ(StemPrep::groupName(TrackRole::arp), "Synths");
    EXPECT_EQ(StemPrep::folderRole("Vocals"), TrackRole::vocalLead);
    EXPECT_EQ(StemPrep::folderRole("Synths"), TrackRole::synth);
    for (const char* name : {"drums", "Vox FX", "Prints", "Other", ""}) EXPECT_FALSE(StemPrep::folderRole(name)) << name;
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Env = ProToolsExportEnvironment;

PTTrack track(std::string name, int index, std::string type = "TT_Audio", std::optional<std::string> parent = {},
              bool muted = false, bool inactive = false, std::optional<bool> clips = true) {
    PTTrack t;
    t.name = std::move(name);
    t.index = index;
    t.type = std::move(type);
    t.parentFolder = std::move(parent);
    t.isMuted = muted;
    t.isInactive = inactive;
    t.containsClips = clips;
    return t;
}

TEST(ProToolsStemChoice, TrackByTrack) {
    struct Row {
        const char* what;
        std::vector<PTTrack> tracks;
        std::optional<std::vector<std::string>> chosen;
        Env::Choice expected;
    };
    const std::vector<Row> rows{
        {"no clips is told before muted, only when chosen",
         {track("Kick", 1, "TT_Audio", {}, true, false, false), track("Bass", 2)},
         std::vector<std::string>{"Kick", "Bass"},
         {{"Bass"}, {"Kick: no clips"}}},
        {"without a choice an empty track goes silently",
         {track("Kick", 1, "TT_Audio", {}, true, false, false), track("Bass", 2)},
         std::nullopt,
         {{"Bass"}, {}}},
        {"the inner muted folder is named",
         {track("Outer", 1, "TT_BasicFolder", {}, false, true), track("Inner", 2, "TT_BasicFolder", "Outer", true),
          track("Vox", 3, "TT_Audio", "Inner")},
         std::nullopt,
         {{}, {"Vox: in the muted folder \"Inner\""}}},
        {"muted wins over inactive in one folder",
         {track("F", 1, "TT_BasicFolder", {}, true, true), track("Vox", 2, "TT_Audio", "F")},
         std::nullopt,
         {{}, {"Vox: in the muted folder \"F\""}}},
        {"a folder naming itself ends the chain",
         {track("F", 1, "TT_BasicFolder", "F"), track("Vox", 2, "TT_Audio", "F")},
         std::nullopt,
         {{"Vox"}, {}}},
        {"a chosen folder and a case variant",
         {track("Drums", 1, "TT_RoutingFolder"), track("Kick", 2, "TT_Audio", "Drums")},
         std::vector<std::string>{"Drums", "kick"},
         {{}, {"kick: not in the session"}}},
        {"index order, not list order",
         {track("B", 2), track("A", 1)},
         std::nullopt,
         {{"A", "B"}, {}}},
    };
    for (const auto& row : rows) EXPECT_EQ(Env::stemTracks(row.tracks, row.chosen), row.expected) << row.what;
}

TEST(ProToolsStemChoice, PerFolder) {
    const std::vector<PTTrack> tracks{
        track("Lead", 1),
        track("Quiet", 2, "TT_RoutingFolder"),
        track("Muted Inside", 3, "TT_Audio", "Quiet", true),
        track("Muted Folder", 4, "TT_RoutingFolder", {}, true),
        track("Gtr", 5, "TT_Audio", "Muted Folder"),
        track("Drums", 6, "TT_RoutingFolder"),
        track("Kick", 7, "TT_Audio", "Drums"),
        track("Orphan", 8, "TT_Audio", "Gone"),
    };
    EXPECT_EQ(Env::stemFolders(tracks), (Env::Choice{{"Lead", "Drums"}, {"Muted Folder: muted"}}));
}

TEST(ProToolsStemChoice, BusesFoldersAndVocals) {
    const std::vector<PTTrack> tracks{
        track("Click", 1, "TT_Aux"),          track("Metronome 2", 2, "TT_Aux"),
        track("Drum Bus", 3, "TT_Aux"),       track("Muted Bus", 4, "TT_Aux", {}, true),
        track("Drums", 5, "TT_RoutingFolder"), track("Kick", 6, "TT_Audio", "Drums"),
        track("Empty", 7, "TT_RoutingFolder"), track("Lead Vox", 8),
        track("BGV", 9, "TT_Audio", {}, true),
    };
    std::vector<std::string> buses;
    for (const auto& t : Env::busTracks(tracks)) buses.push_back(t.name);
    EXPECT_EQ(buses, (std::vector<std::string>{"Drum Bus"}));
    std::vector<std::string> folders;
    for (const auto& t : Env::routingFolderTracks(tracks)) folders.push_back(t.name);
    EXPECT_EQ(folders, (std::vector<std::string>{"Drums"}));
    EXPECT_EQ(Env::vocalTrackNames(tracks), (std::vector<std::string>{"Lead Vox"}));
}

TEST(ProToolsStemChoice, ReleaseGate) {
    struct Row {
        int serverVersion;
        std::optional<int> release;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows{
        {2023, 202309,
         "Stems from Pro Tools need Pro Tools 2023.12 or newer (this is 2023.9). The mix can still be bounced."},
        {0, 202312,
         "Stems from Pro Tools need Pro Tools 2023.12 or newer (this is 2023.12). The mix can still be bounced."},
        {2025, std::nullopt, "Stems from Pro Tools need Pro Tools 2023.12 or newer. The mix can still be bounced."},
        {2023, 202312, std::nullopt},
    };
    for (const auto& row : rows) {
        PTSLClient client;
        client.serverVersion = row.serverVersion;
        client.release = row.release;
        EXPECT_EQ(Env::stemsReleaseProblem(client), row.expected);
    }
}

TEST(ProToolsStemChoice, ExpectedNamesNumberEachNameByItsFirstPlace) {
    auto spec = DeliverySpec::mixEngineer();
    spec.nameStyle = DeliverySpec::NameStyle::numbered;
    EXPECT_EQ(Env::expectedStemNames({"Kick", "Kick", "Bass"}, 3, "Song", spec),
              (std::vector<std::string>{"01 Kick", "01 Kick", "03 Bass"}));
    std::vector<std::string> many(120, "T");
    EXPECT_EQ(Env::expectedStemNames(many, 120, "Song", spec).front(), "001 T");
}

}  // namespace
}  // namespace tavrel

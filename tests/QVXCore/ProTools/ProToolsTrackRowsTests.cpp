#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsTrackRows.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

PTTrack track(std::string name, std::string type, int index = 0) {
    PTTrack t;
    t.name = std::move(name);
    t.type = std::move(type);
    t.index = index;
    return t;
}

std::vector<std::string> names(const std::vector<PTTrack>& tracks) {
    std::vector<std::string> out;
    for (const auto& t : tracks) out.push_back(t.name);
    return out;
}

TEST(ProToolsTrackRows, ClickTrackNames)
{
    struct Case {
        const char* name;
        bool click;
    };
    const Case cases[] = {
        {"Click", true},
        {"click 2", true},
        {"CLK3", true},
        {"Metronome", true},
        {"met 12", true},
        {"Cue Click", true},
        {"Drum Click Bus", true},  // the word click
        {"click 1 ", true},        // trailing blank trimmed
        {"\tclick", true},
        {"Metronome-Bus", true},
        {"clicks", false},
        {"click2b", false},
        {"metro", false},
        {"clicktrack", false},  // no word boundary after click
        {"met two", false},
        {"cueclick", false},
        {"Kick", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ProTools::isClickTrackName(c.name), c.click) << '"' << c.name << '"';
}

TEST(ProToolsTrackRows, ClickTracksToMuteAreUnmutedUnchosenAuxClicks)
{
    auto muted = track("Click", "TT_Aux");
    muted.isMuted = true;
    auto unknownMute = track("Click 2", "TT_Aux");  // absent counts as sounding
    auto unmuted = track("Metronome", "TT_Aux");
    unmuted.isMuted = false;
    const std::vector<PTTrack> tracks{
        muted, unknownMute, unmuted, track("Click", "TT_Audio"), track("Cue Click", "TT_Aux"),
        track("Reverb", "TT_Aux"), track("Click 3", "Aux Input"),
    };
    EXPECT_EQ(names(ProTools::clickTracksToMute(tracks, {})),
              (std::vector<std::string>{"Click 2", "Metronome", "Cue Click", "Click 3"}));
    EXPECT_EQ(names(ProTools::clickTracksToMute(tracks, {"Cue Click", "metronome"})),
              (std::vector<std::string>{"Click 2", "Metronome", "Click 3"}));
    // The type word is matched with its case.
    EXPECT_TRUE(ProTools::clickTracksToMute({track("Click", "TT_AUX")}, {}).empty());
}

TEST(ProToolsTrackRows, AuxTracksToKeepLeaveOutClicksSoloSafeAndChosen)
{
    auto safe = track("Reverb", "TT_Aux");
    safe.isSoloSafe = true;
    auto notSafe = track("Delay", "TT_Aux");
    notSafe.isSoloSafe = false;
    const std::vector<PTTrack> tracks{
        safe, notSafe, track("Click", "TT_Aux"), track("Vox Bus", "TT_Aux"), track("Vox", "TT_Audio"),
        track("Drum Verb", "TT_Aux"),
    };
    EXPECT_EQ(ProTools::auxTracksToKeep(tracks, {"Drum Verb"}), (std::vector<std::string>{"Delay", "Vox Bus"}));
}

TEST(ProToolsTrackRows, RowConversion)
{
    auto kick = track("Kick", "TT_Audio", 5);
    kick.color = "#ff1f8f3f";
    kick.parentFolder = "Drums";
    kick.isHidden = true;
    kick.isMuted = true;  // states are not carried into rows
    auto drums = track("Drums", "TT_RoutingFolder", 4);
    drums.color = "#1f8f3f";  // six digits only
    drums.isHidden = false;
    auto lost = track("Lost", "TT_Audio", 9);
    lost.color = "#ff12g456";
    lost.parentFolder = "Nowhere";

    const auto rows = ProTools::liveTrackRows({kick, drums, lost}, {{"Drums", 4}, {"Kick", 5}});
    ASSERT_EQ(rows.size(), 3u);

    LiveTrack expectedKick(5, "Kick", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    expectedKick.hidden = true;
    expectedKick.color = 0x1F8F3F;
    expectedKick.parentFolder = 4;
    EXPECT_EQ(rows[0], expectedKick);

    LiveTrack expectedDrums(4, "Drums", true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(rows[1], expectedDrums);

    EXPECT_EQ(rows[2].color, std::nullopt);
    EXPECT_EQ(rows[2].parentFolder, std::nullopt);
    EXPECT_FALSE(rows[2].hidden);
}

TEST(ProToolsTrackRows, SessionRowsSortKnownKindsAndFindFoldersAmongAllTracks)
{
    auto bass = track("Bass", "TT_Audio", 7);
    bass.parentFolder = "Band";
    auto kick = track("Kick", "TT_Audio", 3);
    kick.parentFolder = "Drums";
    auto hat = track("Hat", "TT_Audio", 3);  // same index: keeps listed order
    hat.parentFolder = "Drums";
    const std::vector<PTTrack> tracks{
        track("Master 1", "TT_Master", 1),
        bass,
        track("Band", "TT_Vca", 6),       // left out as a row, still a folder name
        track("Drums", "TT_BasicFolder", 2),
        kick,
        hat,
        track("Drums", "TT_Audio", 8),    // a later track of the same name does not count
        track("Markers", "TType_Markers", 0),
    };
    const auto rows = ProTools::trackRows(tracks);
    std::vector<std::pair<int, std::string>> order;
    for (const auto& row : rows) order.emplace_back(row.trackNumber, row.name);
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{
                         {2, "Drums"}, {3, "Kick"}, {3, "Hat"}, {7, "Bass"}, {8, "Drums"}}));
    EXPECT_TRUE(rows[0].isFolder);
    EXPECT_EQ(rows[1].parentFolder, 2);
    EXPECT_EQ(rows[2].parentFolder, 2);
    EXPECT_EQ(rows[3].parentFolder, 6);
    EXPECT_EQ(rows[4].parentFolder, std::nullopt);
    EXPECT_TRUE(ProTools::trackRows({}).empty());
}

}  // namespace
}  // namespace tavrel

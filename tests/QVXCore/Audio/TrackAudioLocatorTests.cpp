// Region names by track, from the regions Logic's main window shows.

#include "QVXCore/Audio/TrackAudioLocator.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::MemoryAXNode;

TEST(TrackAudioLocatorTest, RegionNamesAreGroupedByTrackOncePerName) {
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    auto window = ax->addApplication(7)->addChild(MemoryAXNode::make("AXWindow"));
    const auto lane = [&](const std::string& description, std::vector<std::string> regions) {
        auto node = window->addChild(MemoryAXNode::make("AXLayoutArea"));
        node->set("AXDescription", description);
        for (const auto& name : regions) node->addChild(MemoryAXNode::make("AXLayoutItem"))->set("AXDescription", name);
    };
    lane("Track 4 \u201CVox\u201D", {"Vox.1", "Vox.2, muted", "Vox.1"});
    lane("Track 1 \u201CKick\u201D", {"Kick"});
    lane("Track 2 \u201CEmpty\u201D", {});

    const auto byTrack = TrackAudioLocator::regionsByTrack(7);
    EXPECT_EQ(byTrack, (std::map<int, std::set<std::string>>{{1, {"Kick"}}, {4, {"Vox.1", "Vox.2"}}}));
    EXPECT_TRUE(TrackAudioLocator::regionsByTrack(8).empty());
}


// A project's audio folder, the wanted tracks and region names, and which
// file each track gets (by name, with how it was matched).
TEST(TrackAudioLocatorTest, MatchesByRegionNameThenByRecordingNumber) {
    using Source = TrackAudio::Source;
    using Regions = std::map<int, std::set<std::string>>;
    struct Case {
        std::string what;
        std::string project;
        std::vector<std::string> files;
        std::vector<int> wanted;
        std::optional<Regions> regions;
        std::map<int, std::pair<std::string, Source>> expected;
    };
    const Case cases[] = {
        {"a take number on the region is dropped", "Song", {"kick.wav", "Kick.4.wav"}, {2}, Regions{{2, {"Kick.4"}}},
         {{2, {"kick.wav", Source::regionName}}}},
        {"the whole name when the short one finds nothing", "Song", {"Kick.4.wav"}, {2}, Regions{{2, {"Kick.4"}}},
         {{2, {"Kick.4.wav", Source::regionName}}}},
        {"recording numbers", "Song", {"Song_7#03.wav", "Demo_8#01.wav", "notes.txt"}, {7, 8}, std::nullopt,
         {{7, {"Song_7#03.wav", Source::recordingFileNumber}}}},
        {"unwanted", "Song", {"Song_7#03.wav"}, {6}, std::nullopt, {}},
        {"a short project's whole name is the prefix", "Ab", {"AB_2#1.aif"}, {2}, std::nullopt,
         {{2, {"AB_2#1.aif", Source::recordingFileNumber}}}},
        {"digits before the sign", "Take", {"Take_12#.wav", "Take_#1.wav", "Take_99999999999999999999#3.wav"},
         {12, 1, 3}, std::nullopt, {{12, {"Take_12#.wav", Source::recordingFileNumber}}}},
        {"a region match wins", "Song", {"Song_5#01.wav", "Lead.caf"}, {5}, Regions{{5, {"lead"}}},
         {{5, {"Lead.caf", Source::regionName}}}},
        {"nothing wanted", "Song", {"Song_5#01.wav"}, {}, Regions{{5, {"Song_5#01"}}}, {}},
        {"extensions in any case", "Song", {"VOX.WAV", "vox.mid"}, {1}, Regions{{1, {"Vox"}}},
         {{1, {"VOX.WAV", Source::regionName}}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto project = dir / (c.project + ".logicx");
        for (const auto& file : c.files) (void)Files::writeAtomically(project / "Media/Audio Files" / file, "");
        std::map<int, std::pair<std::string, Source>> got;
        for (const auto& [track, audio] : TrackAudioLocator::locate(std::nullopt, project, c.wanted, c.regions)) {
            EXPECT_EQ(audio.trackNumber, track) << c.what;
            got[track] = {audio.url.filename().string(), audio.source};
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TrackAudioLocatorTest, OfTwoFilesWithOneNameTheLaterListedWins) {
    TempDir dir;
    const auto folder = dir / "Song.logicx/Media/Audio Files";
    (void)Files::writeAtomically(folder / "Bass.wav", "");
    (void)Files::writeAtomically(folder / "Bass.aif", "");
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) last = entry.path();
    const auto found = TrackAudioLocator::locate(std::nullopt, dir / "Song.logicx", {3},
                                                 std::map<int, std::set<std::string>>{{3, {"Bass"}}});
    ASSERT_TRUE(found.contains(3));
    EXPECT_EQ(found.at(3).url, last);
    EXPECT_EQ(rawValue(found.at(3).source), "regionName");
    EXPECT_EQ(trackAudioSourceFromRawValue("recordingFileNumber"), TrackAudio::Source::recordingFileNumber);
    EXPECT_EQ(trackAudioSourceFromRawValue("RegionName"), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test

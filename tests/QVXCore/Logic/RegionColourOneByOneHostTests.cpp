// Colouring regions one track at a time on the simulated Logic: colours read
// from the window's picture, the summary, a muted region's grey bar, and Esc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/RegionColourOneByOne.h"
#include "QVXCore/Logic/Verify.h"
#include "SimulatedLogicTest.h"

namespace tavrel::test {
namespace {

using LogicRegionColor::Outcome;
using LogicRegionColor::TracksColoured;
using platform::Seconds;
using platform::SimulatedLogic;

class RegionColourOneByOneHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        // Regions still in the colours the tracks had before.
        logic.addTrack("Kick")
            .colour(0xC93C12)
            .addRegion({.start = 10, .colour = 0x303030})
            .addRegion({.start = 100, .colour = 0x303030});
        logic.addTrack("Pad").colour(0x7739D4);
        logic.addTrack("Snare").colour(0x5AC90D).addRegion({.start = 40, .colour = 0x1BA388});
        logic.addTrack("Bass").colour(0x2696CF).addRegion({.start = 10, .colour = 0x303030, .muted = true});
        logic.install();
    }

    std::vector<uint32_t> colours(int track) const {
        std::vector<uint32_t> found;
        for (const auto& region : logic.regions(track)) found.push_back(region.colour.value_or(0));
        return found;
    }
};

TEST_F(RegionColourOneByOneHostTest, TracksAreColouredOneByOneAndReadBackFromThePicture) {
    const auto before = LogicRegionColor::readRegionColours(1, logic.pid());
    EXPECT_EQ(before.track, (LogicRegionColor::RGB{0xC9, 0x3C, 0x12}));
    EXPECT_EQ(before.regions, (std::vector<LogicRegionColor::RGB>(2, {0x30, 0x30, 0x30})));

    logic.setTracksAreaMenus({.commandDelay = Seconds(0.4)});
    const auto result = LogicRegionColor::colourTracks({1, 2, 3}, logic.pid());
    EXPECT_EQ(result, (TracksColoured{3, 2, 1, std::nullopt, {}}));
    EXPECT_EQ(colours(1), (std::vector<uint32_t>{0xC93C12, 0xC93C12}));
    EXPECT_EQ(colours(3), (std::vector<uint32_t>{0x5AC90D}));
    EXPECT_EQ(logic.regionCommandCount(), 2);
    EXPECT_EQ(logic.undoTitle(), "Undo Color Regions by Track Color");
    for (const int track : {1, 3}) EXPECT_FALSE(logic.regions(track).front().selected) << track;
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 3 region(s) on 2 track(s) like their track; 1 track(s) had no region in view.");
}

TEST_F(RegionColourOneByOneHostTest, AMutedRegionsGreyBarStopsTheList) {
    Verify::setOn(true);
    const auto result = LogicRegionColor::colourTracks({4, 1}, logic.pid());
    EXPECT_EQ(logic.regions(4).front().colour, 0x2696CFu) << "Logic coloured it";
    EXPECT_EQ(colours(1), (std::vector<uint32_t>{0x303030, 0x303030})) << "the list ended before Kick";
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 0 region(s) on 0 track(s) like their track, each read back, then stopped: track 4's regions "
              "read #6E6E6E against the track's #2696CF.");

    logic.setTracksAreaMenus({.colourCommand = ""});
    EXPECT_EQ(LogicRegionColor::colourTrack(1, logic.pid()), Outcome::commandNotFound());
}

TEST_F(RegionColourOneByOneHostTest, EscDuringOneTrackFinishesItAndLeavesTheRest) {
    logic.setTracksAreaMenus({.commandDelay = Seconds(0.4)});
    // Esc a moment after Kick's press: Kick is finished and read back.
    logic.after(Seconds(0.5), [] { DriveStop::press(); });
    const auto result = LogicRegionColor::colourTracks({1, 3, 4}, logic.pid());
    EXPECT_EQ(result, (TracksColoured{2, 1, 0, "you pressed Esc", {3, 4}}));
    EXPECT_EQ(logic.regionCommandCount(), 1);
    EXPECT_EQ(colours(3), (std::vector<uint32_t>{0x1BA388}));
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 2 region(s) on 1 track(s) like their track, then stopped: you pressed Esc; tracks 3, 4 not "
              "coloured.");
}

}  // namespace
}  // namespace tavrel::test

// Colouring regions one track at a time on a hand-built Logic window: the
// colours read from the window's picture, the watch for the change and the
// check with their tolerance of 4, the list with its summary, and Esc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QVXCore/Logic/RegionColourOneByOne.h"
#include "QVXCore/Logic/RegionSelection.h"
#include "RegionNamingBoard.h"

namespace tavrel::test {
namespace {

using LogicRegionColor::Outcome;
using LogicRegionColor::RGB;
using LogicRegionColor::TracksColoured;
using ::testing::ElementsAre;

constexpr int32_t pid = RegionNamingBoard::pid;
const std::string colourCommand{RegionNamingBoard::colourCommand};

RGB rgb(uint32_t packed) {
    return {static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
            static_cast<int>(packed & 0xFF)};
}

void addTracks(RegionNamingBoard& board) {
    board.addTrack(1, "Kick", 0xC93C12);
    board.addTrack(2, "Snare", 0x5AC90D);
    board.addTrack(3, "Bass", 0x2696CF);
    board.addTrack(4, "Pad", 0x7739D4);
    board.addRegion(1, "Kick", 0x303030, 400);
    board.addRegion(1, "Kick", 0x303030, 500);
    board.addRegion(2, "Snare", 0x303030, 400);
    board.addRegion(3, "Bass", 0x303030, 450, 80, true);
}

class RegionColourOneByOneTest : public ::testing::Test {
protected:
    RegionColourOneByOneTest() { addTracks(board); }
    RegionNamingBoard board;
};

TEST_F(RegionColourOneByOneTest, OneTrackIsColouredDeselectedAndReadBack) {
    EXPECT_EQ(LogicRegionColor::readRegionColours(1, pid),
              (LogicRegionColor::RegionColours{rgb(0xC93C12), {rgb(0x303030), rgb(0x303030)}}));
    EXPECT_EQ(LogicRegionColor::readRegionColours(9, pid), LogicRegionColor::RegionColours{});

    board.commandDelay = platform::Seconds(0.3);
    EXPECT_EQ(LogicRegionColor::colourTrack(1, pid), Outcome::coloured(2));
    EXPECT_EQ(board.commandPresses[colourCommand], 1);
    EXPECT_FALSE(board.anyMenuOpen());
    EXPECT_TRUE(board.tracksWithSelection().empty()) << "deselected after the press";
    EXPECT_EQ(board.regionsOf(2).front()->colour, 0x303030u) << "another track's region was not selected";
    EXPECT_EQ(LogicRegionColor::readRegionColours(1, pid),
              (LogicRegionColor::RegionColours{rgb(0xC93C12), {rgb(0xC93C12), rgb(0xC93C12)}}));
    // The change showed on the second read; the first check then matched.
    EXPECT_NEAR(board.sinceCommand(), 0.45, 1e-6);

    // A muted region is coloured and read like any other.
    EXPECT_EQ(LogicRegionColor::colourTrack(3, pid), Outcome::coloured(1));
}

TEST(RegionColourToleranceTest, FourIsTheSameColourAndFiveIsNot) {
    constexpr uint32_t track = 0x336699;
    struct Case {
        const char* what;
        uint32_t before;
        uint32_t painted;  // what Logic paints the region
        Outcome expected;
        double elapsed;
    };
    const std::vector<Case> cases{
        {"a change of 5 is seen at once", 0x386699, track, Outcome::coloured(1), 0.3},
        {"a change of 4 is not seen: 20 reads", 0x376699, track, Outcome::coloured(1), 3.15},
        {"painted 4 away matches", 0x303030, 0x376699, Outcome::coloured(1), 0.3},
        {"painted 5 away mismatches after 12 checks", 0x303030, 0x33669E, Outcome::mismatch("#336699", {"#33669E"}),
         1.95},
    };
    for (const auto& c : cases) {
        RegionNamingBoard board;
        board.addTrack(1, "Keys", track);
        board.addRegion(1, "Keys", c.before, 400);
        board.colourFor = [&](int64_t) { return std::optional<uint32_t>(c.painted); };
        EXPECT_EQ(LogicRegionColor::colourTrack(1, pid), c.expected) << c.what;
        EXPECT_NEAR(board.sinceCommand(), c.elapsed, 1e-6) << c.what;
    }
}

TEST_F(RegionColourOneByOneTest, WhatCannotBeReadOrDoneComesBackAsItsOutcome) {
    // No region in view: no selection, no menu.
    EXPECT_EQ(LogicRegionColor::colourTrack(4, pid), Outcome::noneInView());
    EXPECT_EQ(board.selectionWrites, 0);
    EXPECT_EQ(board.menuOpenings(), 0);

    // A region that turns too narrow to read: the count differs, so the watch
    // uses all its 20 reads; the check reads the one left.
    board.onCommand = [&](const std::string&) {
        board.regionsOf(1).back()->node->set("AXSize", platform::AXSize{3, 36});
    };
    EXPECT_EQ(LogicRegionColor::colourTrack(1, pid), Outcome::coloured(1));
    EXPECT_NEAR(board.sinceCommand(), 3.15, 1e-6);
    board.onCommand = nullptr;

    // A header whose colour never reads: "-" and no region colours.
    board.tracks.at(2).row->frame({{-500, 140}, {300, 40}});
    EXPECT_EQ(LogicRegionColor::colourTrack(2, pid), Outcome::mismatch("-", {}));
    EXPECT_NEAR(board.sinceCommand(), 13 * 0.15, 1e-6) << "the change is seen at once, then 12 checks";

    // The command is in no menu: every menu searched is closed again.
    board.menuItems["Functions"] = {"Name Regions by Track Name"};
    EXPECT_EQ(LogicRegionColor::colourTrack(3, pid), Outcome::commandNotFound());
    EXPECT_FALSE(board.anyMenuOpen());

    // Logic does not let the selection be set.
    board.menuItems["Functions"] = {colourCommand};
    board.regionsOf(1).front()->node->settable("AXSelected", false);
    board.regionsOf(1).front()->node->set("AXSelected", true);
    EXPECT_EQ(LogicRegionColor::colourTrack(3, pid),
              Outcome::notSelectable(std::string(LogicRegionNaming::notSettableMessage)));
}

TEST_F(RegionColourOneByOneTest, AListGoesOnPastEmptyTracksAndStopsAtTheFirstFailure) {
    auto result = LogicRegionColor::colourTracks({1, 4, 2}, pid);
    EXPECT_EQ(result, (TracksColoured{3, 2, 1, std::nullopt, {}}));
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 3 region(s) on 2 track(s) like their track; 1 track(s) had no region in view.");
    Verify::setOn(true);
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 3 region(s) on 2 track(s) like their track, each read back; 1 track(s) had no region in view.");
    Verify::setOn(false);
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(TracksColoured{5, 2, 0, std::nullopt, {}}),
              "Coloured 5 region(s) on 2 track(s) like their track.");

    // Logic paints Snare's region black: the list stops there; Bass is not touched.
    for (auto& region : board.regions) region.colour = 0x303030;
    board.colourFor = [&](int64_t track) {
        return std::optional<uint32_t>(track == 2 ? 0x000000 : board.tracks.at(track).colour);
    };
    const int pressesBefore = board.commandPresses[colourCommand];
    result = LogicRegionColor::colourTracks({1, 2, 3}, pid);
    EXPECT_EQ(board.commandPresses[colourCommand] - pressesBefore, 2);
    EXPECT_EQ(board.regionsOf(3).front()->colour, 0x303030u);
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 2 region(s) on 1 track(s) like their track, then stopped: track 2's regions read #000000 "
              "against the track's #5AC90D.");

    board.menuItems["Functions"] = {};
    result = LogicRegionColor::colourTracks({4, 1}, pid);
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 0 region(s) on 0 track(s) like their track; 1 track(s) had no region in view, then stopped: "
              "Logic's Functions menu has no \"Color Regions by Track Color\".");

    board.menuItems["Functions"] = {colourCommand};
    board.regionsOf(2).front()->node->settable("AXSelected", false);
    result = LogicRegionColor::colourTracks({2}, pid);
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 0 region(s) on 0 track(s) like their track, then stopped: track 2: Logic does not let a "
              "region's selection be set from outside.");
}

TEST_F(RegionColourOneByOneTest, EscEndsTheListAndNamesTheTracksNotColoured) {
    // A press left from an earlier drive does not count.
    DriveStop::press();
    // Esc while Kick's command runs: Kick is finished, the rest are left.
    board.onCommand = [](const std::string&) { DriveStop::press(); };
    auto result = LogicRegionColor::colourTracks({1, 2, 3}, pid);
    EXPECT_EQ(result, (TracksColoured{2, 1, 0, "you pressed Esc", {2, 3}}));
    EXPECT_EQ(board.commandPresses[colourCommand], 1);
    EXPECT_TRUE(board.tracksWithSelection().empty());
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 2 region(s) on 1 track(s) like their track, then stopped: you pressed Esc; tracks 2, 3 not "
              "coloured.");

    // Esc while the regions are being selected: nothing is pressed.
    board.onCommand = nullptr;
    board.onSelectionWrite = [] { DriveStop::press(); };
    EXPECT_EQ(LogicRegionColor::colourTrack(2, pid), Outcome::stopped(std::string(DriveStop::message)));
    result = LogicRegionColor::colourTracks({3}, pid);
    EXPECT_EQ(result, (TracksColoured{0, 0, 0, "you pressed Esc", {3}}));
    EXPECT_EQ(LogicRegionColor::colourTracksSummary(result),
              "Coloured 0 region(s) on 0 track(s) like their track, then stopped: you pressed Esc; track 3 not "
              "coloured.");
    EXPECT_EQ(board.commandPresses[colourCommand], 1);
}

}  // namespace
}  // namespace tavrel::test

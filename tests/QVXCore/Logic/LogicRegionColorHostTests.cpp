// Region colouring against the simulated Logic: tracks brought on screen
// page by page, hidden tracks shown and hidden again, the colour command
// found in the tracks area's Functions menu and watched landing on the
// regions' strips, and the summaries with read-back on and off.

#include "LogicMenuTestTrees.h"

#include "SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicRegionColor.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace platform;
using LogicRegionColor::EveryRegion;
using LogicRegionColor::TrackSet;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t oldColour = 0x303030;
constexpr uint32_t palette[] = {0xA33A19, 0x1BA331, 0x376FAB, 0x881BA3, 0xC9CA11,
                                0x11CACA, 0x7D441E, 0x4341B0, 0xCA0FA5, 0x5AC90D};

// Ten tracks, four on screen at a time, each with two regions still in the
// colour they had before the tracks were recoloured.
class LogicRegionColorHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        setWorkspace(workspace);
        for (int number = 1; number <= 10; ++number) {
            auto track = logic.addTrack(fmt::format("Track {}", number)).colour(palette[number - 1]);
            for (const double start : {10.0, 100.0}) {
                SimulatedRegion region;
                region.name = "Take";
                region.start = start;
                region.colour = oldColour;
                track.addRegion(region);
            }
        }
        logic.setVisibleRows(4);
        logic.attach(*workspace);
        logic.install();
    }

    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    int32_t pid() const { return logic.pid(); }

    // Each track's region colours, in track order.
    std::vector<uint32_t> colours(int number) const {
        std::vector<uint32_t> found;
        for (const auto& region : logic.regions(number)) found.push_back(region.colour.value_or(0));
        return found;
    }

    std::vector<int> colouredTracks() const {
        std::vector<int> numbers;
        for (int number = 1; number <= 10; ++number)
            if (colours(number) == std::vector<uint32_t>(2, palette[number - 1])) numbers.push_back(number);
        return numbers;
    }

    bool anyRegionSelected() const {
        for (int number = 1; number <= 10; ++number)
            for (const auto& region : logic.regions(number))
                if (region.selected) return true;
        return false;
    }

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
};

TEST_F(LogicRegionColorHostTest, TheSetIsColouredPageByPageAndReadBack) {
    Verify::setOn(true);
    const auto record = LogicRegionColor::run(TrackSet{9, 2, 3}, pid());
    EXPECT_THAT(colouredTracks(), ElementsAre(2, 3, 9));
    EXPECT_EQ(record.presses, 2) << "{2, 3} together, then {9} further down";
    EXPECT_EQ(record.selected, 6);
    EXPECT_EQ(record.checked, 6);
    EXPECT_EQ(record.matching, 6);
    EXPECT_TRUE(record.landed);
    EXPECT_TRUE(record.landedAfterMs.has_value());
    EXPECT_EQ(record.summary(), "Every region now has its track's colour (6 in view checked).");
    EXPECT_EQ(logic.regionCommandCount(), 2);
    EXPECT_FALSE(anyRegionSelected());
    EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
}

TEST_F(LogicRegionColorHostTest, WithReadBackOffTheSummaryClaimsNoCheck) {
    const auto record = LogicRegionColor::run(TrackSet{9, 2, 3}, pid());
    EXPECT_THAT(colouredTracks(), ElementsAre(2, 3, 9));
    EXPECT_FALSE(record.compared);
    EXPECT_EQ(record.checked, 0);
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color changed the colours of the 6 selected region(s); they were not read back "
              "against their tracks.");
    EXPECT_FALSE(anyRegionSelected());
}

TEST_F(LogicRegionColorHostTest, AHiddenTrackIsShownForItsTurnAndHiddenAgain) {
    Verify::setOn(true);
    logic.track(7).hidden();
    const auto record = LogicRegionColor::run(TrackSet{7}, pid());
    EXPECT_THAT(colouredTracks(), ElementsAre(7));
    EXPECT_EQ(record.summary(), "Every region now has its track's colour (2 in view checked).");
    EXPECT_FALSE(logic.hiddenShown());
    EXPECT_TRUE(Stopwatch::entries().contains("scan: fixed pauses"));
}

TEST_F(LogicRegionColorHostTest, ARegionOfAnotherTrackStillSelectedStopsBeforeThePress) {
    // Logic adds the tracks' regions to a selection already there.
    logic.setRegionsFollowTracks(SimulatedLogic::RegionsFollow::adding);
    logic.track(1).editRegion(1, [](SimulatedRegion& region) { region.selected = true; });
    const auto record = LogicRegionColor::run(TrackSet{2, 3}, pid());
    EXPECT_EQ(record.summary(),
              "Region colours not changed: selecting the tracks selected other tracks' regions too, so nothing was "
              "coloured.");
    EXPECT_EQ(logic.regionCommandCount(), 0);
    EXPECT_THAT(colouredTracks(), IsEmpty());
    EXPECT_FALSE(anyRegionSelected()) << "Deselect All was pressed";
}

TEST_F(LogicRegionColorHostTest, ACommandLogicDoesNotOfferStopsTheRun) {
    SimulatedLogic::TracksAreaMenus menus;
    menus.colourCommand = "";
    logic.setTracksAreaMenus(menus);
    const auto record = LogicRegionColor::run(TrackSet{2}, pid());
    EXPECT_EQ(record.summary(),
              "Region colours not changed: Logic's Functions menu has no \"Color Regions by Track Color\".");
    EXPECT_FALSE(anyRegionSelected());
}

TEST_F(LogicRegionColorHostTest, ALaterBatchWhoseCommandHasGoneIsNamedInTheSummary) {
    // Logic's Functions menu drops the command once it has been pressed.
    clock->onEverySleep([this] {
        if (logic.regionCommandCount() != 1) return;
        SimulatedLogic::TracksAreaMenus menus;
        menus.colourCommand = "";
        logic.setTracksAreaMenus(menus);
    });
    const auto record = LogicRegionColor::run(TrackSet{2, 9}, pid());
    EXPECT_THAT(colouredTracks(), ElementsAre(2));
    EXPECT_THAT(record.notPressed, ElementsAre(9));
    EXPECT_FALSE(record.succeeded());
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color changed the colours of the 2 selected region(s); they were not read back "
              "against their tracks. Color Regions by Track Color could not be found again for track 9, so its "
              "regions were not coloured.");
    EXPECT_FALSE(anyRegionSelected());
}

TEST_F(LogicRegionColorHostTest, EscAfterTheFirstBatchKeepsWhatWasDoneAndPutsTheListBack) {
    // Track 2 is hidden: the run shows hidden tracks to reach it.
    logic.track(2).hidden();
    clock->onEverySleep([this] {
        if (logic.regionCommandCount() == 1) DriveStop::press();
    });
    const auto record = LogicRegionColor::run(TrackSet{2, 9}, pid());
    EXPECT_THAT(colouredTracks(), ElementsAre(2));
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color was pressed 1 time, then the run ended early: Stopped: you pressed Esc.");
    EXPECT_FALSE(logic.hiddenShown()) << "hidden again on the way out";
}

TEST_F(LogicRegionColorHostTest, EveryRegionInViewIsSelectedWithSelectAllAndColouredAtOnce) {
    Verify::setOn(true);
    // A slow Logic: the strips change half a second after the press.
    SimulatedLogic::TracksAreaMenus menus;
    menus.commandDelay = Seconds(0.5);
    logic.setTracksAreaMenus(menus);
    const auto record = LogicRegionColor::runEveryRegion(pid());
    EXPECT_EQ(record.presses, 1);
    EXPECT_EQ(record.landedAfterMs, 600);
    // Select All takes the rows Logic holds below the screen too; their
    // regions are coloured but, drawn nowhere, not compared.
    EXPECT_EQ(record.selected, 14);
    EXPECT_EQ(record.checked, 8);
    EXPECT_EQ(record.summary(), "Every region now has its track's colour (8 in view checked).");
    EXPECT_THAT(colouredTracks(), ::testing::IsSupersetOf({1, 2, 3, 4}));
}

}  // namespace
}  // namespace tavrel::test

#include "RegionColourCheckTrees.h"

#include "QVXCore/Logic/LogicRegionColor.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using LogicRegionColor::EveryRegion;
using LogicRegionColor::TrackSet;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- The summary -----------------------------------------------------------------

TEST(RegionColourSummaryTest, EachRecordGetsTheSentenceThatFitsWhatWasDone) {
    struct Case {
        const char* name;
        std::function<void(EveryRegion&)> make;
        std::string summary;
    };
    const std::vector<Case> cases{
        {"read back, all alike",
         [](EveryRegion& r) { r.presses = 1, r.compared = true, r.checked = 4, r.matching = 4; },
         "Every region now has its track's colour (4 in view checked)."},
        {"read back, one covered",
         [](EveryRegion& r) { r.presses = 1, r.compared = true, r.checked = 3, r.unreadable = 1; },
         "Every region now has its track's colour (3 in view checked). 1 too covered by the next region to read."},
        {"read back, mismatches never carry the covered note",
         [](EveryRegion& r) { r.presses = 1, r.compared = true, r.checked = 3, r.unreadable = 2, r.mismatched = {3, 7}; },
         "Regions coloured, but 2 track(s) read another colour: 3, 7."},
        {"read back, nothing comparable",
         [](EveryRegion& r) { r.presses = 1, r.compared = true, r.mutedSkipped = 2; },
         "Color Regions by Track Color was pressed, but no region in view could be compared with its track's "
         "colour."},
        {"not read back, landed",
         [](EveryRegion& r) { r.presses = 2, r.selected = 5, r.landed = true; },
         "Color Regions by Track Color changed the colours of the 5 selected region(s); they were not read back "
         "against their tracks."},
        {"not read back, no change seen",
         [](EveryRegion& r) { r.presses = 1, r.selected = 2; },
         "Color Regions by Track Color was pressed for 2 selected region(s), but no colour change showed; they were "
         "not read back against their tracks."},
        {"nothing pressed", [](EveryRegion&) {}, "No region colours were changed."},
        {"stopped before any press",
         [](EveryRegion& r) { r.stopped = "Stopped: you pressed Esc."; },
         "Region colours not changed: Stopped: you pressed Esc."},
        {"stopped after a press",
         [](EveryRegion& r) { r.presses = 1, r.landed = true, r.stopped = "Logic's window could not be read back."; },
         "Color Regions by Track Color was pressed 1 time, then the run ended early: Logic's window could not be "
         "read back."},
        {"tracks the run did not come to",
         [](EveryRegion& r) {
             r.presses = 1, r.compared = true, r.checked = 1, r.unreachable = {9}, r.notPressed = {4, 5},
             r.leftOver = {6};
         },
         "Every region now has its track's colour (1 in view checked). Track 9 could not be brought on screen, so "
         "its regions were not coloured. Color Regions by Track Color could not be found again for tracks 4, 5, so "
         "their regions were not coloured. The run ended before track 6, so its regions were not coloured."},
    };
    for (const auto& c : cases) {
        EveryRegion record;
        c.make(record);
        EXPECT_EQ(record.summary(), c.summary) << c.name;
    }
    EveryRegion fine;
    EXPECT_TRUE(fine.succeeded());
    fine.notPressed = {4};
    EXPECT_FALSE(fine.succeeded());
}

// --- Runs for a set of tracks ------------------------------------------------------

// Six tracks, three on screen at a time, a region on each still in the
// colour it had before the tracks were recoloured.
class RegionColourRunTest : public RegionsTest {
protected:
    static constexpr uint32_t oldColour = 0x303030;

    void SetUp() override {
        RegionsTest::SetUp();
        std::vector<MemoryTrack> tracks;
        const uint32_t colours[] = {0xA33A19, 0x1BA331, 0x376FAB, 0x881BA3, 0xC9CA11, 0x11CACA};
        for (int number = 1; number <= 6; ++number) {
            MemoryTrack track;
            track.number = number;
            track.name = fmt::format("Track {}", number);
            tracks.push_back(track);
            logic.addTrack(number, fmt::format("Track {}", number), colours[number - 1]);
            regions[number] = logic.addRegion(number, {"Take", 210, 80, oldColour});
        }
        MemoryTrackListSurface::Options options;
        options.pageSize = 3;
        options.heldAbove = 0;
        options.heldBelow = 0;
        list = std::make_shared<MemoryTrackListSurface>(tracks, options);
        logic.showAll = false;
        logic.show(list->screenNumbers());
        list->onPage = [this](PageDirection) { logic.show(list->screenNumbers()); };
    }

    EveryRegion run(const std::optional<TrackSet>& tracks) { return LogicRegionColor::run(tracks, pid, list); }

    std::vector<uint32_t> colours() const {
        std::vector<uint32_t> all;
        for (const auto& [number, node] : regions) all.push_back(logic.regionColour(node));
        return all;
    }

    std::map<int, RegionsWindow::Node> regions;
    std::shared_ptr<MemoryTrackListSurface> list;
};

TEST_F(RegionColourRunTest, TracksVisibleTogetherAreOneBatchAndAreReadBackWhenAskedFor) {
    Verify::setOn(true);
    logic.addRegion(3, {"Take 2", 300, 80, oldColour});
    const auto record = run(TrackSet{5, 2, 3});
    EXPECT_EQ(record.presses, 2) << "{2, 3} on the first page, {5} on the second";
    EXPECT_EQ(record.selected, 4);
    EXPECT_EQ(record.checked, 4);
    EXPECT_EQ(record.matching, 4);
    EXPECT_TRUE(record.landed);
    EXPECT_TRUE(record.succeeded());
    EXPECT_EQ(record.summary(), "Every region now has its track's colour (4 in view checked).");
    EXPECT_THAT(colours(), ElementsAre(oldColour, 0x1BA331u, 0x376FABu, oldColour, 0xC9CA11u, oldColour));
    EXPECT_FALSE(logic.anyRegionSelected());
    EXPECT_THAT(logic.selectedTracks(), IsEmpty());

    const auto steps = Stopwatch::entries();
    for (const auto step : {LogicRegionColor::bringOnScreenStep, LogicRegionColor::selectTracksStep,
                            LogicRegionColor::fixedWaitStep, LogicRegionColor::readRegionsStep,
                            LogicRegionColor::colourCommandStep, LogicRegionColor::readBackStep}) {
        ASSERT_TRUE(steps.contains(std::string(step))) << step;
        EXPECT_EQ(steps.at(std::string(step)).count, 2) << step;
    }
}

TEST_F(RegionColourRunTest, WithReadBackOffNothingIsComparedAndTheSummarySaysSo) {
    const auto record = run(TrackSet{2, 3, 5});
    EXPECT_EQ(record.presses, 2);
    EXPECT_EQ(record.selected, 3);
    EXPECT_TRUE(record.landed);
    EXPECT_FALSE(record.compared);
    EXPECT_EQ(record.checked, 0);
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color changed the colours of the 3 selected region(s); they were not read "
              "back against their tracks.");
    EXPECT_FALSE(Stopwatch::entries().contains(std::string(LogicRegionColor::readBackStep)));
    // Each batch's selection is cleared on its way out instead.
    EXPECT_EQ(logic.deselectAllPresses, 2);
    EXPECT_FALSE(logic.anyRegionSelected());

    // Regions that already had their colour: the press shows no change.
    const auto again = run(TrackSet{2});
    EXPECT_FALSE(again.landed);
    EXPECT_EQ(again.presses, 2) << "nothing changed while the regions read selected";
    EXPECT_EQ(again.summary(),
              "Color Regions by Track Color was pressed for 1 selected region(s), but no colour change showed; they "
              "were not read back against their tracks.");
}

TEST_F(RegionColourRunTest, ACoveredRegionIsNotedAndAMismatchEndsTheRun) {
    Verify::setOn(true);
    logic.addRegion(2, {"Chop", 213, 80, oldColour});
    EXPECT_EQ(run(TrackSet{2}).summary(),
              "Every region now has its track's colour (1 in view checked). 1 too covered by the next region to read.");

    // Logic gives track 3's regions a colour of its own.
    logic.colourCommandGives = [](int number, uint32_t colour) { return number == 3 ? 0x101010u : colour; };
    const auto record = run(TrackSet{3, 1, 5});
    EXPECT_THAT(record.mismatched, ElementsAre(3));
    EXPECT_THAT(record.mismatchDetail, ElementsAre("track 3: strip #376FAB, region #101010 at x210 w80"));
    EXPECT_EQ(record.presses, 1) << "track 5's batch is never started";
    EXPECT_THAT(record.leftOver, ElementsAre(5));
    EXPECT_EQ(record.summary(),
              "Regions coloured, but 1 track(s) read another colour: 3. The run ended before track 5, so its regions "
              "were not coloured.");
    EXPECT_EQ(logic.regionColour(regions[5]), oldColour);
}

TEST_F(RegionColourRunTest, OtherTracksRegionsSelectedWithTheBatchStopTheRunBeforeAnyPress) {
    logic.leakTrack = 3;
    const auto record = run(TrackSet{1, 2});
    EXPECT_EQ(record.stopped, "selecting the tracks selected other tracks' regions too, so nothing was coloured.");
    EXPECT_EQ(record.summary(),
              "Region colours not changed: selecting the tracks selected other tracks' regions too, so nothing was "
              "coloured.");
    EXPECT_EQ(logic.colourCommandPresses, 0);
    EXPECT_EQ(logic.deselectAllPresses, 1);
    EXPECT_FALSE(logic.anyRegionSelected());
    EXPECT_THAT(colours(), ::testing::Each(oldColour));
}

TEST_F(RegionColourRunTest, TracksThatCannotBeSelectedStopTheRun) {
    logic.refuseTrackSelection = true;
    const auto record = run(TrackSet{3, 2});
    EXPECT_EQ(record.summary(), "Region colours not changed: tracks 2, 3 could not be selected.");
    EXPECT_EQ(logic.colourCommandPresses, 0);
}

TEST_F(RegionColourRunTest, ALaterBatchWhoseCommandIsGoneIsReportedNotPassedOver) {
    // Logic's Functions menu loses the command after its first press.
    logic.onColourCommand = [this] { logic.functionsItems = {"Quantize"}; };
    const auto record = run(TrackSet{2, 5});
    EXPECT_EQ(record.stopped, std::nullopt);
    EXPECT_EQ(record.presses, 1);
    EXPECT_THAT(record.notPressed, ElementsAre(5));
    EXPECT_EQ(record.selected, 1) << "only regions the command was pressed for";
    EXPECT_FALSE(record.succeeded());
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color changed the colours of the 1 selected region(s); they were not read back "
              "against their tracks. Color Regions by Track Color could not be found again for track 5, so its "
              "regions were not coloured.");
    EXPECT_FALSE(logic.anyRegionSelected());

    // With read-back on, the check shows the batch as it is, too.
    Verify::setOn(true);
    logic.functionsItems = {"Color Regions by Track Color"};
    logic.setRegionColour(regions[2], oldColour);
    const auto checked = run(TrackSet{2, 5});
    EXPECT_THAT(checked.mismatched, ElementsAre(5));
    EXPECT_EQ(checked.summary(),
              "Regions coloured, but 1 track(s) read another colour: 5. Color Regions by Track Color could not be "
              "found again for track 5, so its regions were not coloured.");
}

TEST_F(RegionColourRunTest, AnEmptySetDoesNothingButBringLogicForward) {
    workspace.addLogic(pid);
    logic.app->set("AXFrontmost", false);
    const auto record = run(TrackSet{});
    EXPECT_EQ(record, EveryRegion{});
    EXPECT_EQ(record.summary(), "No region colours were changed.");
    EXPECT_EQ(logic.app->getAs<bool>("AXFrontmost"), true);
    EXPECT_THAT(logic.menusOpened, IsEmpty());
}

TEST_F(RegionColourRunTest, AnUnreachableTrackIsListedOnceAndTheListIsPutBack) {
    Verify::setOn(true);
    // Track 9 is not in the list even with hidden tracks shown.
    const auto record = run(TrackSet{2, 9});
    EXPECT_THAT(record.unreachable, ElementsAre(9));
    EXPECT_EQ(record.presses, 1);
    EXPECT_EQ(record.summary(),
              "Every region now has its track's colour (1 in view checked). Track 9 could not be brought on screen, "
              "so its regions were not coloured.");
    EXPECT_EQ(list->hiddenPresses, 2) << "shown once to look for it, hidden again at the end";
    EXPECT_FALSE(list->hiddenShown());
}

TEST_F(RegionColourRunTest, EscBetweenBatchesEndsTheRunAndSaysWhatWasPressed) {
    logic.onColourCommand = [] { DriveStop::press(); };
    const auto record = run(TrackSet{2, 5});
    EXPECT_EQ(record.stopped, "Stopped: you pressed Esc.");
    EXPECT_EQ(record.presses, 1);
    EXPECT_EQ(record.summary(),
              "Color Regions by Track Color was pressed 1 time, then the run ended early: Stopped: you pressed Esc.");
    EXPECT_EQ(logic.regionColour(regions[5]), oldColour);
}

// --- Every region in view ----------------------------------------------------------

class RegionColourEveryRegionTest : public RegionsTest {
protected:
    void SetUp() override {
        RegionsTest::SetUp();
        logic.addTrack(1, "Kick", 0xA33A19);
        logic.addTrack(2, "Snare", 0x1BA331);
        nodes = {logic.addRegion(1, {"Kick", 210, 80, 0x303030}), logic.addRegion(2, {"Snare", 210, 80, 0x303030}),
                 logic.addRegion(2, {"Snare", 300, 80, 0x303030})};
    }
    std::vector<RegionsWindow::Node> nodes;
};

TEST_F(RegionColourEveryRegionTest, SelectAllThenOnePressColoursEveryRegionInView) {
    Verify::setOn(true);
    const auto record = LogicRegionColor::runEveryRegion(pid);
    EXPECT_EQ(logic.selectAllPresses, 1);
    EXPECT_EQ(record.selected, 3);
    EXPECT_EQ(record.presses, 1);
    EXPECT_EQ(record.summary(), "Every region now has its track's colour (3 in view checked).");
    EXPECT_EQ(logic.regionColour(nodes[2]), 0x1BA331u);
    EXPECT_TRUE(Stopwatch::entries().empty()) << "this way times no steps";

    Verify::setOn(false);
    for (const auto& node : nodes) logic.setRegionColour(node, 0x303030);
    EXPECT_EQ(LogicRegionColor::run(std::nullopt, pid).summary(),
              "Color Regions by Track Color changed the colours of the 3 selected region(s); they were not read back "
              "against their tracks.");
    EXPECT_FALSE(logic.anyRegionSelected());
}

TEST_F(RegionColourEveryRegionTest, EachWayTheSelectionCannotBeMadeStopsWithItsSentence) {
    struct Case {
        const char* name;
        std::function<void(RegionsWindow&)> arrange;
        std::string stop;
    };
    const std::vector<Case> cases{
        {"no region in view", [](RegionsWindow& l) { l.area->removeFromParent(); },
         "no region is in view to check the selection with."},
        {"no Edit button", [](RegionsWindow& l) { l.menuButtons.at("Edit")->set("AXTitle", "Region"); },
         "the Tracks area's Edit menu did not open."},
        {"the menu does not open",
         [](RegionsWindow& l) {
             l.menuButtons.at("Edit")->onAction("AXPress").onAction("AXShowMenu");
         },
         "the Tracks area's Edit menu did not open."},
        {"Select All missing", [](RegionsWindow& l) { l.editItems = {"Undo"}; },
         "Edit \u203A Select \u203A All is not in the Tracks area's menu."},
        {"Select All leaves a region out",
         [this](RegionsWindow& l) { l.selectAllSkips.insert(nodes[1].get()); },
         "Select All did not select every region in view."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        RegionsWindow fresh{*ax, *server, pid + 1};
        fresh.addTrack(1, "Kick", 0xA33A19);
        fresh.addTrack(2, "Snare", 0x1BA331);
        nodes = {fresh.addRegion(1, {"Kick", 210, 80}), fresh.addRegion(2, {"Snare", 210, 80})};
        c.arrange(fresh);
        const auto record = LogicRegionColor::runEveryRegion(pid + 1);
        EXPECT_EQ(record.stopped, c.stop);
        EXPECT_EQ(record.summary(), "Region colours not changed: " + c.stop);
        EXPECT_EQ(fresh.colourCommandPresses, 0);
        EXPECT_FALSE(fresh.anyMenuOpen());
        ax->removeApplication(pid + 1);
    }
}

}  // namespace
}  // namespace tavrel::test

#include "RegionColourCheckTrees.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/RegionSelection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using LogicRegionNaming::TrackSet;
using ::testing::ElementsAre;
using Region = LogicRegions::Region;

Region region(int64_t track, bool selected) {
    Region r;
    r.trackNumber = track;
    r.name = "r";
    r.selected = selected;
    return r;
}

TEST(RegionSelectionRulesTest, ExactlyMeansAllOfTheSetAndNothingElse) {
    struct Case {
        const char* name;
        TrackSet tracks;
        std::vector<Region> regions;
        bool exact;
    };
    const std::vector<Case> cases{
        {"all of the set", {1, 2}, {region(1, true), region(2, true), region(3, false)}, true},
        {"one of the set not yet", {1, 2}, {region(1, true), region(2, false)}, false},
        {"another track's still selected", {1}, {region(1, true), region(2, true)}, false},
        {"the set has no region", {4}, {region(1, false)}, false},
        {"nothing read", {1}, {}, false},
        {"the empty set", {}, {region(1, false)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicRegionNaming::selectionIsExactly(c.tracks, c.regions), c.exact) << c.name;
    EXPECT_TRUE(LogicRegionNaming::selectionIsExactlyTrack(2, {region(1, false), region(2, true)}));

    const std::vector<Region> mixed{region(1, false), region(3, true), region(1, true), region(2, false)};
    const auto kept = LogicRegionNaming::regionsOfTracks(mixed, {1, 2});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], mixed[0]);
    EXPECT_EQ(kept[1], mixed[2]);

    EXPECT_EQ(LogicRegionNaming::label({4}), "track 4's");
    EXPECT_EQ(LogicRegionNaming::label({4, 5}), "2 tracks'");
    EXPECT_EQ(LogicRegionNaming::label({}), "0 tracks'");
}

class RegionSelectionTest : public RegionsTest {
protected:
    void SetUp() override {
        RegionsTest::SetUp();
        logic.addTrack(1, "Kick", 0xA33A19);
        logic.addTrack(2, "Snare", 0x1BA331);
        logic.addTrack(3, "Bass", 0x376FAB);
        kick = logic.addRegion(1, {"Kick", 210, 80});
        snare = {logic.addRegion(2, {"Snare", 210, 80}), logic.addRegion(2, {"Snare", 300, 80})};
        bass = logic.addRegion(3, {"Bass", 210, 80, std::nullopt, false, true});
    }

    std::vector<bool> selection() const {
        std::vector<bool> states;
        for (const auto& node : {kick, snare[0], snare[1], bass})
            states.push_back(node->getAs<bool>("AXSelected").value_or(false));
        return states;
    }

    RegionsWindow::Node kick, bass;
    std::vector<RegionsWindow::Node> snare;
};

TEST_F(RegionSelectionTest, OnlyRegionsInTheWrongStateAreWrittenAndTheSelectionReadsBackExact) {
    snare[1]->set("AXSelected", true);
    EXPECT_EQ(LogicRegionNaming::selectRegions({2}, pid), std::nullopt);
    EXPECT_THAT(selection(), ElementsAre(false, true, true, false));
    // The second snare region already read selected; kick read deselected.
    EXPECT_EQ(snare[0]->setCount("AXSelected"), 1);
    EXPECT_EQ(snare[1]->setCount("AXSelected"), 0);
    EXPECT_EQ(kick->setCount("AXSelected"), 0);
    EXPECT_EQ(bass->setCount("AXSelected"), 1) << "another track's selected region is deselected";
    EXPECT_EQ(elapsed(), 0) << "the first read-back follows the writes at once";

    EXPECT_EQ(LogicRegionNaming::selectTrackRegions(1, pid), std::nullopt);
    EXPECT_THAT(selection(), ElementsAre(true, false, false, false));
}

TEST_F(RegionSelectionTest, TracksWithoutRegionsInViewLeaveTheSelectionAlone) {
    logic.addTrack(9, "Empty", 0x303030);
    EXPECT_EQ(LogicRegionNaming::selectRegions({9}, pid), "no region of track 9's is in view");
    EXPECT_EQ(LogicRegionNaming::selectRegions({8, 9}, pid), "no region of 2 tracks' is in view");
    EXPECT_EQ(logic.regionSelectionWrites, 0);
    EXPECT_THAT(selection(), ElementsAre(false, false, false, true));
}

TEST_F(RegionSelectionTest, ARegionThatCannotBeSelectedFromOutsideStopsTheWholeSelection) {
    // Written in order: snare's first region goes through before the second refuses.
    snare[1]->settable("AXSelected", false);
    EXPECT_EQ(LogicRegionNaming::selectRegions({2}, pid), "Logic does not let a region's selection be set from outside");
    EXPECT_THAT(selection(), ElementsAre(false, true, false, true));
    EXPECT_EQ(bass->setCount("AXSelected"), 0) << "nothing after the refusal is written";
}

TEST_F(RegionSelectionTest, ASelectionThatNeverReadsBackExactGivesUpAfterTenReads) {
    // Logic keeps the bass region selected whatever is written.
    logic.stuckSelected.insert(bass.get());
    EXPECT_EQ(LogicRegionNaming::selectRegions({1}, pid), "the selection did not read back as exactly track 1's regions");
    EXPECT_DOUBLE_EQ(elapsed(), 1.0) << "ten reads, each followed by 0.1 s";
    EXPECT_THAT(selection(), ElementsAre(true, false, false, true));
}

TEST_F(RegionSelectionTest, AnEscPressWhileWaitingForTheUserWritesNothing) {
    UserActivity::noteInput(clock->monotonicNow());
    clock->schedule(platform::Seconds(0.2), [] { DriveStop::press(); });
    EXPECT_EQ(LogicRegionNaming::selectRegions({1}, pid), "Stopped: you pressed Esc.");
    EXPECT_EQ(logic.regionSelectionWrites, 0);
}

TEST_F(RegionSelectionTest, DeselectingOneTrackTouchesOnlyItsSelectedRegions) {
    for (const auto& node : {kick, snare[0], snare[1]}) node->set("AXSelected", true);
    LogicRegionColor::deselectRegions(2, pid);
    EXPECT_THAT(selection(), ElementsAre(true, false, false, true));
    EXPECT_EQ(kick->setCount("AXSelected"), 0);
    EXPECT_EQ(bass->setCount("AXSelected"), 0);
    EXPECT_EQ(elapsed(), 0) << "no read-back";
}

// --- Finding a command in the tracks area's menus -------------------------------

TEST_F(RegionSelectionTest, TheCommandIsLookedForFunctionsFirstAndItsMenuIsLeftOpen) {
    const auto item = LogicRegionNaming::findTracksAreaCommand(pid, LogicRegionNaming::colouringTitles);
    ASSERT_TRUE(item);
    EXPECT_EQ(AXSafe::string(*item, "AXTitle"), "Color Regions by Track Color");
    EXPECT_THAT(logic.menusOpened, ElementsAre("Functions"));
    EXPECT_TRUE(logic.anyMenuOpen());

    // The one fixed press: 0.35 s, then back to the default.
    LogicRegionNaming::pressTracksAreaCommand(*item);
    EXPECT_EQ(logic.colourCommandPresses, 1);
    EXPECT_FALSE(logic.anyMenuOpen());
}

TEST_F(RegionSelectionTest, MenusSearchedInVainAreClosedBeforeTheNextOpens) {
    // Logic 10's wording, in the Edit menu, with Functions missing altogether.
    logic.menuButtons.at("Functions")->removeFromParent();
    logic.editItems = {"Select", "Color Regions/Cells by Track Color\u2026"};
    logic.functionsItems = {};
    const auto item = LogicRegionNaming::findTracksAreaCommand(pid, LogicRegionNaming::colouringTitles);
    ASSERT_TRUE(item);
    EXPECT_THAT(logic.menusOpened, ElementsAre("Edit"));

    // Not anywhere: Edit and View are opened and each closed again.
    TracksAreaMenus::resetForTests();
    logic.menuButtons.at("Edit")->children().back()->destroy();
    logic.menusOpened.clear();
    logic.editItems = {"Select"};
    EXPECT_EQ(LogicRegionNaming::findTracksAreaCommand(pid, LogicRegionNaming::namingTitles), std::nullopt);
    EXPECT_THAT(logic.menusOpened, ElementsAre("Edit", "View"));
    EXPECT_FALSE(logic.anyMenuOpen());
}

TEST_F(RegionSelectionTest, TheCommandPressUsesTheQuickTimeOutAndRestoresTheDefault) {
    auto menu = platform::MemoryAXNode::make("AXMenu");
    auto item = menu->addChild(platform::MemoryAXNode::make("AXMenuItem"));
    item->onAction("AXPress", [] { return platform::AXError::cannotComplete; });
    logic.window->addChild(menu);
    LogicRegionNaming::pressTracksAreaCommand(item->element());
    EXPECT_EQ(item->actionCount("AXPress"), 1);
    EXPECT_THAT(item->messagingTimeouts(), ElementsAre(0.35f, 0.0f));
}

}  // namespace
}  // namespace tavrel::test

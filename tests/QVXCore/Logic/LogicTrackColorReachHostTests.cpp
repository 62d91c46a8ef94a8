// Reaching tracks on the simulated Logic: stacks opened and hidden tracks
// shown on the way, and the list and the selection put back at the end.

#include "LogicMenuTestTrees.h"

#include "SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LogicTrackReachHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        for (int n = 1; n <= 6; ++n) logic.addTrack("Audio " + std::to_string(n));  // 1–6
        logic.addStack("Drums", {"Kick", "Snare"});                                  // 7, shut: 8, 9
        logic.addTrack("Audio 10").hidden();                                         // 10, hidden
        for (int n = 11; n <= 40; ++n) logic.addTrack("Audio " + std::to_string(n));
        logic.setVisibleRows(8);
        logic.install();
    }

    bool visible(int number) const {
        const auto shown = logic.visibleNumbers();
        return std::ranges::find(shown, number) != shown.end();
    }
};

TEST_F(LogicTrackReachHostTest, TracksInAStackAndHiddenTracksAreReachedAndTheListIsPutBack) {
    LogicTrackColor::Reach reach(logic.pid());

    EXPECT_TRUE(LogicTrackColor::bringOnScreen(9, reach));
    EXPECT_TRUE(visible(9));
    EXPECT_TRUE(logic.stackOpen(7));
    EXPECT_THAT(reach.opened, ElementsAre(7));
    EXPECT_FALSE(reach.hiddenShown);

    EXPECT_TRUE(LogicTrackColor::bringOnScreen(10, reach));
    EXPECT_TRUE(visible(10));
    EXPECT_TRUE(logic.hiddenShown());
    EXPECT_TRUE(reach.hiddenShown);

    EXPECT_TRUE(LogicTrackColor::bringOnScreen(38, reach));
    EXPECT_TRUE(visible(38));
    EXPECT_FALSE(LogicTrackColor::bringOnScreen(41, reach));

    logic.track(3).selected();
    logic.track(38).selected();
    LogicTrackColor::finish(logic.pid(), reach);
    EXPECT_THAT(logic.selectedNumbers(), IsEmpty());
    EXPECT_FALSE(logic.stackOpen(7));
    EXPECT_FALSE(logic.hiddenShown());
    EXPECT_EQ(Stopwatch::entries().count(std::string(LogicTrackColor::finishStep)), 1u);
}

TEST_F(LogicTrackReachHostTest, AFinishThatKeepsTheSelectionStillPutsTheListBack) {
    LogicTrackColor::Reach reach(logic.pid());
    ASSERT_TRUE(LogicTrackColor::bringOnScreen(8, reach));
    logic.track(8).selected();
    LogicTrackColor::finish(logic.pid(), reach, false);
    EXPECT_THAT(logic.selectedNumbers(), ElementsAre(8));
    EXPECT_FALSE(logic.stackOpen(7));
}

TEST_F(LogicTrackReachHostTest, ATidyKeepingTheListOpenShutsTheStackAndHidesTracksAtItsEnd) {
    FolderKeeper::begin();
    LogicTrackColor::Reach reach(logic.pid());
    ASSERT_TRUE(LogicTrackColor::bringOnScreen(9, reach));
    ASSERT_TRUE(LogicTrackColor::bringOnScreen(10, reach));
    LogicTrackColor::restoreReach(reach);
    EXPECT_TRUE(logic.stackOpen(7));
    EXPECT_TRUE(logic.hiddenShown());

    AXTrackListSurface surface(logic.pid());
    FolderKeeper::end(surface);
    EXPECT_FALSE(logic.stackOpen(7));
    EXPECT_FALSE(logic.hiddenShown());
}

}  // namespace
}  // namespace tavrel::test

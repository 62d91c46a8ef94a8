// Asking Logic's Select Tracks picks against the simulated Logic: a slow
// answer is waited for, the selection before comes back, with and without
// the track-list surface.

#include "LogicMenuTestTrees.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::Seconds;
using platform::SimulatedLogic;
using platform::SimulatedMenuBar;
using TrackSelection::Pick;
using TrackSelection::Selection;
using ::testing::ElementsAre;

class TrackSelectionHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        TracksAreaMenus::resetForTests();
        Stopwatch::reset();
    }
    void TearDown() override {
        TracksAreaMenus::resetForTests();
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    // Tracks 1..count; those in `used` hold a region.
    void session(int count, const std::set<int>& used, int visibleRows = 12) {
        for (int number = 1; number <= count; ++number) {
            auto track = logic.addTrack(fmt::format("Track name {}", number));
            if (used.contains(number)) track.regions(1);
        }
        logic.setVisibleRows(visibleRows);
        logic.install();
    }

    Selection selected() const {
        const auto numbers = logic.selectedNumbers();
        return {numbers.begin(), numbers.end()};
    }

    int32_t pid() const { return logic.pid(); }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer windows;
    platform::RecordingEventPoster events;
    ScopedWorkspace workspace;
    SimulatedLogic logic{*ax, windows, events};
};

TEST_F(TrackSelectionHostTest, ASlowUnusedPickIsWaitedForAndTheSelectionComesBack) {
    session(8, {1, 2, 4, 5, 7});
    logic.track(2).selected();
    logic.setSelectTracksDelay(Seconds(1.2));

    const auto pick = TrackSelection::selectTracks("Unused", pid());
    EXPECT_EQ(pick.outcome, Pick::Outcome::picked) << pick.sentence;
    EXPECT_EQ(pick.answer(), (Selection{3, 6, 8}));
    EXPECT_TRUE(pick.restored);
    EXPECT_EQ(selected(), (Selection{2}));
    const auto steps = Stopwatch::entries();
    EXPECT_EQ(steps.count("select tracks: read Logic's pick"), 1u);
    EXPECT_GE(steps.at("select tracks: read Logic's pick").seconds, 1.2);
}

TEST_F(TrackSelectionHostTest, ThroughTheSurfaceTheWholeListIsReadAndRestored) {
    // 30 tracks, 8 on screen: the pick and the selection before lie off screen.
    session(30, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30},
            8);
    logic.track(25).selected();
    logic.track(27).selected();
    logic.setSelectTracksDelay(Seconds(0.5));
    AXTrackListSurface surface(pid());

    const auto pick = TrackSelection::selectTracks("Unused", pid(), &surface);
    EXPECT_EQ(pick.answer(), (Selection{4, 26})) << pick.sentence;
    EXPECT_TRUE(pick.restored);
    EXPECT_EQ(selected(), (Selection{25, 27}));
}

TEST_F(TrackSelectionHostTest, AnEmptySelectionBeforeIsClearedWithDeselectAll) {
    session(4, {1, 3});
    const auto pick = TrackSelection::selectTracks("Unused", pid());
    EXPECT_EQ(pick.answer(), (Selection{2, 4}));
    EXPECT_EQ(logic.menus().item({"Edit", "Select", "Deselect All"})->actionCount("AXPress"), 1);
    EXPECT_TRUE(selected().empty());
}

TEST_F(TrackSelectionHostTest, TracksAlreadySelectedAsLogicWouldPickThemAreItsAnswer) {
    session(8, {1, 2, 4, 5, 7});
    for (int n : {3, 6, 8}) logic.track(n).selected();
    logic.setSelectTracksDelay(Seconds(0.3));
    const auto pick = TrackSelection::selectTracks("Unused", pid());
    EXPECT_EQ(pick.outcome, Pick::Outcome::picked) << pick.sentence;
    EXPECT_EQ(pick.answer(), (Selection{3, 6, 8}));
    EXPECT_TRUE(pick.sentence.empty());
    EXPECT_EQ(selected(), (Selection{3, 6, 8}));
}

TEST_F(TrackSelectionHostTest, AGreyedCommandGivesTheEmptyPick) {
    session(3, {});
    logic.track(3).selected();
    SimulatedMenuBar::setEnabled(logic.menus().item({"Edit", "Select Tracks", "Unused"}), false);
    const auto pick = TrackSelection::selectTracks("Unused", pid());
    EXPECT_EQ(pick.outcome, Pick::Outcome::greyed);
    EXPECT_EQ(pick.answer(), Selection{});
    EXPECT_EQ(selected(), (Selection{3}));
}

TEST_F(TrackSelectionHostTest, RowsAndSelectionOfTheHostsHeader) {
    session(5, {});
    ASSERT_TRUE(TrackSelection::tracksHeader(pid()).has_value());
    EXPECT_TRUE(LogicFront::hasTracksArea(pid()));
    const auto header = *TrackSelection::tracksHeader(pid());
    std::vector<int> numbers;
    for (const auto& row : TrackSelection::trackHeaders(header)) numbers.push_back(row.number);
    EXPECT_THAT(numbers, ElementsAre(1, 2, 3, 4, 5));

    EXPECT_TRUE(TrackSelection::selectFirmly({2, 4}, header));
    EXPECT_EQ(selected(), (Selection{2, 4}));
    EXPECT_EQ(TrackSelection::currentSelection(nullptr, pid()), (Selection{2, 4}));
    EXPECT_TRUE(TrackSelection::select({}, header));
    EXPECT_TRUE(selected().empty());
}

}  // namespace
}  // namespace tavrel::test

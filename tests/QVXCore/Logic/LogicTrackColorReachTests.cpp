#include "LogicColourWindowTestTrees.h"
#include "TrackListReaderSessions.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>

namespace tavrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t pid = 4242;

Stopwatch::Entry step(std::string_view label) {
    const auto entries = Stopwatch::entries();
    const auto found = entries.find(std::string(label));
    return found == entries.end() ? Stopwatch::Entry{} : found->second;
}

// 30 tracks, ten on screen: stacks 5 (6–8) and 10 (11–14) shut, track 20
// hidden with Track › Hide.
std::vector<MemoryTrack> session() {
    auto tracks = plainSession(30);
    makeStack(tracks, 5, 6, 8, false);
    makeStack(tracks, 10, 11, 14, false);
    at(tracks, 20).hidden = true;
    return tracks;
}

// A memory surface that also records, in order, its calls to show or hide
// hidden tracks and its pauses.
class WatchedSurface final : public TrackListSurface {
public:
    explicit WatchedSurface(std::vector<MemoryTrack> tracks) : inner(std::move(tracks)) {}

    std::vector<ListRow> readRows() override { return inner.readRows(); }
    bool page(PageDirection direction) override { return inner.page(direction); }
    bool toggleFolder(int number) override { return inner.toggleFolder(number); }
    bool toggleFolderWithOption(int number) override { return inner.toggleFolderWithOption(number); }
    std::optional<std::string> undoTitle() override { return inner.undoTitle(); }
    bool undo() override { return inner.undo(); }
    void pause(double seconds) override {
        calls.push_back(fmt::format("pause {:g}", seconds));
        inner.pause(seconds);
    }
    std::optional<int> firstRowNumber() override { return inner.firstRowNumber(); }
    std::optional<bool> toggleHiddenTracks(bool shown) override {
        calls.push_back(shown ? "show hidden" : "hide hidden");
        return inner.toggleHiddenTracks(shown);
    }
    std::vector<ListRow> readRowsWithoutColours() override { return inner.readRowsWithoutColours(); }

    // The calls about hidden tracks and the pause that follows showing them.
    std::vector<std::string> hiddenCalls() const {
        std::vector<std::string> picked;
        for (const auto& call : calls)
            if (call.ends_with("hidden") || call == "pause 0.3") picked.push_back(call);
        return picked;
    }

    MemoryTrackListSurface inner;
    std::vector<std::string> calls;
};

class LogicTrackReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        Stopwatch::reset();
        FolderKeeper::resetForTests();
        FolderMemory::forgetAll();
    }
    void TearDown() override {
        Stopwatch::reset();
        FolderKeeper::resetForTests();
        FolderMemory::forgetAll();
    }

    platform::ScopedManualClock clock;
    std::shared_ptr<MemoryTrackListSurface> surface = std::make_shared<MemoryTrackListSurface>(session());
    LogicTrackColor::Reach reach{surface};
};

TEST_F(LogicTrackReachTest, AHiddenTrackIsReachedByShowingHiddenTracksOnceAndHidingThemAtTheEnd) {
    auto watched = std::make_shared<WatchedSurface>(session());
    LogicTrackColor::Reach r{watched};
    EXPECT_TRUE(LogicTrackColor::bringOnScreen(20, r));
    EXPECT_TRUE(r.hiddenShown);
    EXPECT_THAT(watched->inner.screenNumbers(), ::testing::Contains(20));
    EXPECT_THAT(watched->hiddenCalls(), ElementsAre("show hidden", "pause 0.3"));
    EXPECT_GE(step("scan: fixed pauses").seconds, 0.3);

    // Another track that is nowhere: hidden tracks are not shown again.
    EXPECT_FALSE(LogicTrackColor::bringOnScreen(99, r));
    EXPECT_THAT(watched->hiddenCalls(), ElementsAre("show hidden", "pause 0.3"));

    LogicTrackColor::restoreReach(r);
    EXPECT_THAT(watched->hiddenCalls(), ElementsAre("show hidden", "pause 0.3", "hide hidden"));
    EXPECT_FALSE(watched->inner.hiddenShown());
    // Restoring leaves the record as it was.
    EXPECT_TRUE(r.hiddenShown);
}

TEST_F(LogicTrackReachTest, ATrackOnTheListIsReachedWithoutShowingHiddenTracks) {
    EXPECT_TRUE(LogicTrackColor::bringOnScreen(27, reach));
    EXPECT_FALSE(reach.hiddenShown);
    EXPECT_EQ(surface->hiddenPresses, 0);
    LogicTrackColor::restoreReach(reach);
    EXPECT_EQ(surface->hiddenPresses, 0);
    EXPECT_TRUE(surface->clicks.empty());
}

TEST_F(LogicTrackReachTest, HiddenTracksThatWillNotShowGiveFalse) {
    struct Case {
        const char* name;
        bool works;
        bool readable;
    };
    for (const Case c : {Case{"the toggle does nothing", false, true}, Case{"the state cannot be read", true, false}}) {
        auto stubborn = std::make_shared<WatchedSurface>(session());
        stubborn->inner.hiddenToggleWorks = c.works;
        stubborn->inner.hiddenStateReadable = c.readable;
        LogicTrackColor::Reach r{stubborn};
        EXPECT_FALSE(LogicTrackColor::bringOnScreen(20, r)) << c.name;
        EXPECT_FALSE(r.hiddenShown) << c.name;
        EXPECT_THAT(stubborn->hiddenCalls(), ElementsAre("show hidden")) << c.name;
        // Nothing was shown, so nothing is hidden at the end.
        LogicTrackColor::restoreReach(r);
        EXPECT_THAT(stubborn->hiddenCalls(), ElementsAre("show hidden")) << c.name;
    }
}

TEST_F(LogicTrackReachTest, StacksOpenedOnTheWayAreShutAgainLastFirst) {
    EXPECT_TRUE(LogicTrackColor::bringOnScreen(7, reach));
    EXPECT_TRUE(LogicTrackColor::bringOnScreen(12, reach));
    EXPECT_THAT(reach.opened, ElementsAre(5, 10));
    EXPECT_THAT(surface->clicks, ElementsAre(5, 10));

    LogicTrackColor::restoreReach(reach);
    EXPECT_THAT(surface->clicks, ElementsAre(5, 10, 10, 5));
    EXPECT_EQ(surface->stackStates(), (std::map<int, bool>{{5, false}, {10, false}}));
    EXPECT_THAT(reach.opened, ElementsAre(5, 10));
}

TEST_F(LogicTrackReachTest, NotedStacksKeepRepeats) {
    LogicTrackColor::noteOpened(5, reach);
    LogicTrackColor::noteOpened(5, reach);
    EXPECT_THAT(reach.opened, ElementsAre(5, 5));
}

TEST_F(LogicTrackReachTest, WhileATidyKeepsTheListOpenItPutsEverythingBackItself) {
    FolderKeeper::begin();
    ASSERT_TRUE(LogicTrackColor::bringOnScreen(7, reach));
    // Looking for the hidden track opens stack 10 on the way.
    ASSERT_TRUE(LogicTrackColor::bringOnScreen(20, reach));
    EXPECT_THAT(reach.opened, ElementsAre(5, 10));
    LogicTrackColor::restoreReach(reach);
    EXPECT_THAT(surface->clicks, ElementsAre(5, 10));
    EXPECT_TRUE(surface->hiddenShown());
    EXPECT_EQ(FolderKeeper::state(), (FolderKeeper::State{1, {5, 10}, true}));

    FolderKeeper::end(*surface);
    EXPECT_EQ(surface->stackStates(), (std::map<int, bool>{{5, false}, {10, false}}));
    EXPECT_FALSE(surface->hiddenShown());
}

// Finishing drives Logic's tracks header and menus.
class LogicTrackFinishTest : public LogicTrackReachTest {
protected:
    void SetUp() override {
        LogicTrackReachTest::SetUp();
        LogicLocale::resetForTests();
        for (int n = 1; n <= 8; ++n) logic.addRow(n, "T" + std::to_string(n));
        logic.rows[2]->set("AXSelected", true);
        logic.rows[4]->set("AXSelected", true);
        ASSERT_TRUE(LogicTrackColor::bringOnScreen(7, reach));
    }
    void TearDown() override {
        LogicLocale::resetForTests();
        LogicTrackReachTest::TearDown();
    }

    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer server;
    ColourWindowLogic logic{*ax, server, pid};
};

TEST_F(LogicTrackFinishTest, FinishingClearsTheSelectionTwiceOverAndRestoresTheReach) {
    const double start = clock->elapsed().count();
    LogicTrackColor::finish(pid, reach);
    EXPECT_THAT(logic.selectionWrites, ElementsAre(IsEmpty()));
    EXPECT_THAT(logic.log, ElementsAre("deselect all"));
    EXPECT_THAT(logic.selected(), IsEmpty());
    EXPECT_EQ(surface->stackStates().at(5), false);
    const auto finished = step(LogicTrackColor::finishStep);
    EXPECT_EQ(finished.count, 1);
    EXPECT_GE(finished.seconds, 0.3);
    EXPECT_NEAR(finished.seconds, clock->elapsed().count() - start, 1e-9);
}

TEST_F(LogicTrackFinishTest, WithoutATracksHeaderDeselectAllIsStillPressed) {
    logic.header->set("AXDescription", "Mixer");
    LogicTrackColor::finish(pid, reach);
    EXPECT_THAT(logic.selectionWrites, IsEmpty());
    EXPECT_THAT(logic.log, ElementsAre("deselect all"));
    EXPECT_EQ(surface->stackStates().at(5), false);
    EXPECT_EQ(step(LogicTrackColor::finishStep).count, 1);
}

TEST_F(LogicTrackFinishTest, AFinishThatKeepsTheSelectionOnlyRestoresTheReach) {
    LogicTrackColor::finish(pid, reach, false);
    EXPECT_THAT(logic.selectionWrites, IsEmpty());
    EXPECT_THAT(logic.log, IsEmpty());
    EXPECT_THAT(logic.selected(), ElementsAre(2, 4));
    EXPECT_EQ(surface->stackStates().at(5), false);
    EXPECT_EQ(step(LogicTrackColor::finishStep).count, 1);
}

TEST_F(LogicTrackFinishTest, FinishingALogicThatIsGoneStillRestoresTheReach) {
    ax->removeApplication(pid);
    LogicTrackColor::finish(pid, reach);
    EXPECT_EQ(surface->stackStates().at(5), false);
    EXPECT_EQ(step(LogicTrackColor::finishStep).count, 1);
}

}  // namespace
}  // namespace tavrel::test

#include "QVXCore/Organise/LogicTrackMover.h"
#include "QVXCore/Organise/TrackOrderRun.h"
#include "QVXCore/Organise/TrackOrdering.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;

// Order runs on the simulated Logic: real drags of header rows, a list that
// holds about a screenful and shows every change a moment later.
class LogicOrderHostTest : public test::SimulatedLogicTest {
protected:
    void SetUp() override { setWorkspace(workspace); }
    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    void start(int visibleRows = 12) {
        logic.setVisibleRows(visibleRows);
        logic.attach(*workspace);
        logic.install();
    }

    // The names Logic lists now, top to bottom (members of open stacks too).
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (int n : logic.listedNumbers()) names.push_back(logic.trackName(n).value_or("?"));
        return names;
    }

    TrackOrderRun::Outcome order(LogicTrackMover& mover, const std::vector<std::string>& wanted) {
        return TrackOrderRun::run(mover, wanted, [this](int done, int all) { progress.emplace_back(done, all); });
    }

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::vector<std::pair<int, int>> progress;
};

TEST_F(LogicOrderHostTest, SixTracksByKindWithAStackMovingAsOneRow) {
    logic.addTrack("Vox");
    logic.addTrack("Bass");
    auto drums = logic.addStack("Drums", {"Kick", "Snare"});
    drums.open();
    logic.addTrack("Pad");
    logic.addTrack("Keys");
    logic.addTrack("Gtr");
    start();

    // What the scan gives, ordered by kind.
    const std::vector<TrackOrdering::Item> items{
        {1, "Vox", ColourKind::vocals, false, {}}, {2, "Bass", ColourKind::bass, false, {}},
        {3, "Drums", std::nullopt, false, {}},     {4, "Kick", ColourKind::drums, false, 3},
        {5, "Snare", ColourKind::drums, false, 3}, {6, "Pad", ColourKind::pad, false, {}},
        {7, "Keys", ColourKind::keys, false, {}},  {8, "Gtr", ColourKind::guitar, false, {}}};
    const auto& all = ColourKind::allCases();
    std::vector<std::string> wanted;
    for (const auto& item : TrackOrdering::order(items, {all.begin(), all.end()}))
        if (!item.folder) wanted.push_back(item.name);
    ASSERT_EQ(wanted, (std::vector<std::string>{"Drums", "Bass", "Gtr", "Keys", "Pad", "Vox"}));

    LogicTrackMover mover(logic.pid());
    ASSERT_EQ(mover.shutFolders(), std::nullopt);
    EXPECT_EQ(mover.shutHere(), std::vector<std::string>{"Drums"});
    const auto outcome = order(mover, wanted);
    mover.reopenFolders();

    EXPECT_EQ(outcome.summary(), fmt::format("Put in order: {} track(s) moved.", outcome.planned));
    EXPECT_EQ(outcome.planned, 4);
    EXPECT_EQ(outcome.finalOrder, wanted);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "Kick", "Snare", "Bass", "Gtr", "Keys", "Pad", "Vox"}));
    EXPECT_TRUE(logic.stackOpen(1)) << "the stack opens again by name at its new place";
    EXPECT_EQ(logic.rowMoves(), 4);
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
}

TEST_F(LogicOrderHostTest, TracksOffScreenAreDraggedToTheEdgeUntilTheirPlaceShows) {
    std::vector<std::string> names;
    for (int n = 1; n <= 44; ++n) names.push_back(fmt::format("T{:02}", n));
    for (const auto& name : names) logic.addTrack(name);
    start(12);

    // T40 to the top and T03 to the bottom: both far off screen.
    auto wanted = names;
    std::erase(wanted, "T40");
    std::erase(wanted, "T03");
    wanted.insert(wanted.begin(), "T40");
    wanted.push_back("T03");

    LogicTrackMover mover(logic.pid());
    const auto outcome = order(mover, wanted);
    EXPECT_TRUE(outcome.isComplete()) << outcome.summary();
    EXPECT_EQ(outcome.planned, 2);
    EXPECT_EQ(listed(), wanted);
    EXPECT_GT(logic.rowMoves(), 2) << "steps to the edge of the view are moves too";
}

TEST_F(LogicOrderHostTest, AShuffledLongSessionWithShutStacks) {
    std::vector<std::string> names;
    for (int n = 1; n <= 42; ++n) {
        names.push_back(fmt::format("T{:02}", n));
        if (n % 10 == 0)
            logic.addStack(names.back(), {names.back() + " a", names.back() + " b"});
        else
            logic.addTrack(names.back());
    }
    start(12);
    auto wanted = names;
    std::ranges::shuffle(wanted, std::mt19937(3));

    LogicTrackMover mover(logic.pid());
    const auto outcome = order(mover, wanted);
    EXPECT_TRUE(outcome.isComplete()) << outcome.summary();
    EXPECT_EQ(outcome.finalOrder, wanted);
    EXPECT_EQ(outcome.moved, outcome.planned);
    EXPECT_EQ(logic.listedNumbers().size(), 42u) << "the stacks stay shut, their members with them";
}

TEST_F(LogicOrderHostTest, EscDuringTheStepsStopsWhereTheTrackIs) {
    std::vector<std::string> names;
    for (int n = 1; n <= 40; ++n) logic.addTrack(names.emplace_back(fmt::format("T{:02}", n)));
    start(12);
    // Esc as the list follows the first drag to the edge.
    bool pressed = false;
    logic.onScroll([this, &pressed] {
        if (logic.rowMoves() > 0 && !std::exchange(pressed, true)) DriveStop::press();
    });
    auto wanted = names;
    std::rotate(wanted.begin(), wanted.begin() + 1, wanted.end());  // T01 to the end

    DriveStop::Drive drive;
    LogicTrackMover mover(logic.pid());
    const auto outcome = order(mover, wanted);
    EXPECT_EQ(outcome.summary(), "Stopped after 0 of 1 move(s); what moved stays where it is.");
    EXPECT_EQ(logic.rowMoves(), 1);
    EXPECT_EQ(outcome.finalOrder.at(11), "T01") << "left at the edge of the first screenful";
}

TEST_F(LogicOrderHostTest, FoldersShutAndOpenAgainByName) {
    logic.addStack("Drums", {"Kick"}).open();
    logic.addTrack("Bass");
    logic.addStack("Drums", {"Snare"}).open();
    logic.addStack("Keys", {"Piano"}).open().refusesToggle();
    start();
    LogicTrackMover mover(logic.pid());
    EXPECT_EQ(mover.shutFolders(), "1 folder(s) wouldn't shut in Logic.");
    EXPECT_EQ(mover.shutHere(), (std::vector<std::string>{"Drums", "Drums", "Keys"}));
    EXPECT_FALSE(logic.stackOpen(1));
    EXPECT_FALSE(logic.stackOpen(4));
    mover.reopenFolders();
    EXPECT_TRUE(logic.stackOpen(1));
    EXPECT_TRUE(logic.stackOpen(4)) << "the second of two stacks of one name opens too";
    EXPECT_TRUE(mover.shutHere().empty());
}

TEST_F(LogicOrderHostTest, AMoveThatLandsWrongIsTakenBackOnlyWhenTheCountChanged) {
    const struct {
        SimulatedLogic::DragFault fault;
        std::string problem;
        std::vector<std::string> after;
    } cases[] = {
        {SimulatedLogic::DragFault::oneOff, "a move didn't land where it should. The order is as it is now.",
         {"A", "C", "B", "Box", "D"}},
        {SimulatedLogic::DragFault::intoStack,
         "a move didn't land where it should (taken back). The order is as it is now.", {"A", "B", "C", "Box", "D"}},
        {SimulatedLogic::DragFault::ignored, "a move didn't land where it should. The order is as it is now.",
         {"A", "B", "C", "Box", "D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        for (const auto& name : {"A", "B", "C"}) logic.addTrack(name);
        logic.addStack("Box");
        logic.addTrack("D");
        if (&c == cases) start();
        logic.setDragging({.fault = c.fault, .faultyDrops = 1});
        LogicTrackMover mover(logic.pid());
        // C before A: the one move.
        const auto outcome = order(mover, {"C", "A", "B", "Box", "D"});
        EXPECT_EQ(outcome.problem, c.problem);
        EXPECT_EQ(outcome.summary(), "Ordered 0 of 1 \u2014 then " + c.problem);
        EXPECT_EQ(outcome.finalOrder, c.after);
        std::vector<SimulatedTrack> gone;
        for (int n : logic.listedNumbers()) gone.push_back(logic.track(n));
        for (auto& track : gone) track.remove();
    }
}

TEST_F(LogicOrderHostTest, UndoTakesBackOnlyATrackMove) {
    for (const auto& name : {"A", "B", "C"}) logic.addTrack(name);
    start();
    LogicTrackMover mover(logic.pid());
    // The user renamed a track since: that is not ours to undo.
    logic.pushUndo("Renaming");
    EXPECT_FALSE(mover.undoLast());
    EXPECT_EQ(logic.undoCount(), 0);

    ASSERT_TRUE(order(mover, {"C", "A", "B"}).isComplete());
    EXPECT_TRUE(mover.undoLast());
    EXPECT_EQ(logic.undoCount(), 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(LogicOrderHostTest, RunsThatMoveNothing) {
    for (const auto& name : {"A", "B", "C"}) logic.addTrack(name);
    start();
    LogicTrackMover mover(logic.pid());

    logic.setFrontmost(false);
    auto outcome = order(mover, {"A", "B", "C"});
    EXPECT_EQ(outcome.summary(), "Already in order.");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(logic.frontmost()) << "brought forward even with nothing to move";

    outcome = order(mover, {"C", "B", "A", "D"});
    EXPECT_EQ(outcome.summary(),
              "Ordered 0 of 0 \u2014 then the tracks in Logic changed since they were read. Read the session again.");
    EXPECT_EQ(outcome.finalOrder, (std::vector<std::string>{"A", "B", "C"}));

    // The caller's drive holds the Esc pressed before the first move.
    DriveStop::Drive drive;
    DriveStop::press();
    outcome = order(mover, {"C", "B", "A"});
    EXPECT_EQ(outcome.summary(), "Stopped after 0 of 2 move(s); what moved stays where it is.");
    EXPECT_EQ(logic.rowMoves(), 0);
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/Logic/FolderExpander.h"

#include "SimulatedLogicTest.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using FolderExpander::Record;

constexpr double settle = 0.2;

// The stacks of a session on the simulated Logic, opened and shut through
// real clicks at their triangles:
//   1 Kick, 2 Drums [3 Snare, 4 Toms [5 Tom 1, 6 Tom 2]], 7 Bass,
//   8 Keys [9 Piano, 10 Organ [11 Leslie]], 12 Vox, 13 ... 42 Pad 1 ... 30
// Longer than the screen (a dozen rows show), Logic holds about a screenful
// whether stacks are open or shut, and shows every change a moment later.
class FolderExpanderHostTest : public test::SimulatedLogicTest {
protected:
    void SetUp() override {
        setWorkspace(workspace);

        logic.addTrack("Kick");
        auto drums = logic.addStack("Drums", {"Snare"});
        drums.addStack("Toms", {"Tom 1", "Tom 2"});
        logic.addTrack("Bass");
        auto keys = logic.addStack("Keys", {"Piano"});
        keys.addStack("Organ", {"Leslie"});
        logic.addTrack("Vox");
        for (int n = 1; n <= 30; ++n) logic.addTrack("Pad " + std::to_string(n));
        logic.setVisibleRows(12);
        logic.attach(*workspace);
        logic.install();
        logic.onToggle([this](int number) {
            toggled.push_back(number);
            if (escAfterToggles && static_cast<int>(toggled.size()) == escAfterToggles) DriveStop::press();
        });
    }

    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    int32_t pid() const { return logic.pid(); }

    // A bare click is made at once; Logic shows the stack change a moment later.
    void settleList() { clock->sleep(*logic.listMotion().stackDelay); }

    AXElement triangleOf(int number) {
        auto header = TrackSelection::tracksHeader(pid());
        if (!header) return {};
        for (const auto& folder : FolderExpander::folders(*header, false))
            if (folder.number == number) return folder.triangle;
        return {};
    }

    int clicks() const {
        const auto all = events->events();
        return static_cast<int>(std::ranges::count(all, InputEventType::leftMouseDown, &InputEvent::type));
    }

    std::vector<int> openStacks() const {
        std::vector<int> open;
        for (int n : {2, 4, 8, 10})
            if (logic.stackOpen(n)) open.push_back(n);
        return open;
    }

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::vector<int> toggled;
    int escAfterToggles = 0;
};

TEST_F(FolderExpanderHostTest, AClickOpensAStackAndOptionOpensTheStacksInsideItToo) {
    events->setMouseLocation({640, 480});
    EXPECT_TRUE(FolderExpander::click(triangleOf(2), pid(), false).wasClicked());
    settleList();
    EXPECT_EQ(openStacks(), std::vector<int>{2});
    EXPECT_EQ(logic.undoTitle(), FolderExpander::undoTitle);
    EXPECT_EQ(events->mouseLocation(), (ScreenPoint{640, 480}));

    EXPECT_EQ(FolderExpander::open(triangleOf(8), pid(), true), std::nullopt);
    settleList();
    EXPECT_EQ(openStacks(), (std::vector<int>{2, 8, 10}));
    EXPECT_EQ(events->modifierFlags() & ModifierFlag::option, 0u);
}

TEST_F(FolderExpanderHostTest, OpeningAllTakesTheOuterStacksFirstThenTheNestedOnes) {
    const auto record = FolderExpander::openAll(pid(), 3, settle);
    EXPECT_EQ(record, (Record{{2, 8, 4, 10}, {}, std::nullopt}));
    EXPECT_EQ(openStacks(), (std::vector<int>{2, 4, 8, 10}));
    // The third pass finds nothing left to open and clicks nothing.
    EXPECT_EQ(clicks(), 4);

    // With one pass only the outer stacks open.
    FolderExpander::Record back = record;
    FolderExpander::undo(back, pid(), settle);
    const auto once = FolderExpander::openAll(pid(), 1, settle);
    EXPECT_EQ(once.opened, (std::vector<int64_t>{2, 8}));
}

TEST_F(FolderExpanderHostTest, OnAListLongerThanTheScreenEveryStackIsJudgedByItsOwnState) {
    ASSERT_EQ(logic.heldNumbers().size(), 15u) << "the same count of rows held, stacks open or shut";
    ASSERT_EQ(logic.listMotion().stackDelay, Seconds{0.25}) << "longer than the caller's wait";

    auto record = FolderExpander::openAll(pid(), 3, 0.1);
    EXPECT_EQ(record, (Record{{2, 8, 4, 10}, {}, std::nullopt}));
    EXPECT_EQ(openStacks(), (std::vector<int>{2, 4, 8, 10}));
    EXPECT_EQ(logic.heldNumbers().size(), 15u);

    FolderExpander::close(record, pid(), 0.1);
    EXPECT_EQ(record.restored, true);
    EXPECT_TRUE(record.failures.empty());
    EXPECT_TRUE(openStacks().empty());

    record = FolderExpander::openAll(pid(), 3, 0.1);
    FolderExpander::undo(record, pid(), 0.1);
    EXPECT_EQ(record.restored, true);
    EXPECT_TRUE(record.failures.empty());
    EXPECT_EQ(logic.undoCount(), 4) << "every stack shut by Logic's Undo";
    EXPECT_TRUE(openStacks().empty());
}

TEST_F(FolderExpanderHostTest, AStuckListIsWaitedForThenReported) {
    logic.setListMotion({std::nullopt, Seconds{0.1}, Seconds{0.25}});
    const double start = clock->elapsed().count();
    const auto record = FolderExpander::openAll(pid(), 3, settle);
    EXPECT_TRUE(record.opened.empty());
    EXPECT_EQ(record.failures, (std::vector<std::string>{"Folder 2: clicked, but no rows appeared.",
                                                         "Folder 8: clicked, but no rows appeared."}));
    EXPECT_GE(clock->elapsed().count() - start, 2 * FolderExpander::stackStateSeconds);
}

TEST_F(FolderExpanderHostTest, AStackThatDoesNotOpenIsReportedAndAPassThatOpensNothingEndsTheRun) {
    logic.track(2).refusesToggle();
    logic.track(8).refusesToggle();
    const auto record = FolderExpander::openAll(pid(), 3, settle);
    EXPECT_TRUE(record.opened.empty());
    EXPECT_EQ(record.failures, (std::vector<std::string>{"Folder 2: clicked, but no rows appeared.",
                                                         "Folder 8: clicked, but no rows appeared."}));
    EXPECT_EQ(clicks(), 2);
}

TEST_F(FolderExpanderHostTest, UndoShutsWhatOpeningAllOpenedWithLogicsUndo) {
    auto record = FolderExpander::openAll(pid(), 3, settle);
    const int clicksToOpen = clicks();
    FolderExpander::undo(record, pid(), settle);
    EXPECT_EQ(record.restored, true);
    EXPECT_TRUE(record.failures.empty());
    EXPECT_TRUE(openStacks().empty());
    EXPECT_EQ(logic.undoCount(), 4);
    EXPECT_EQ(clicks(), clicksToOpen);
}

TEST_F(FolderExpanderHostTest, UndoOfAnotherActionIsNeverUsedAndEveryStackIsClickedShutLastFirst) {
    auto record = FolderExpander::openAll(pid(), 3, settle);
    logic.pushUndo("Rename Track");
    toggled.clear();
    FolderExpander::undo(record, pid(), settle);
    EXPECT_EQ(record.restored, true);
    EXPECT_EQ(logic.undoCount(), 0);
    EXPECT_EQ(toggled, (std::vector<int>{10, 4, 8, 2}));
    EXPECT_TRUE(openStacks().empty());
}

TEST_F(FolderExpanderHostTest, UndoGoesAsFarAsItCanAndClicksTheRestShut) {
    Record record;
    ASSERT_TRUE(FolderExpander::click(triangleOf(2), pid(), false).wasClicked());
    settleList();
    logic.pushUndo("Rename Track");
    ASSERT_TRUE(FolderExpander::click(triangleOf(8), pid(), false).wasClicked());
    settleList();
    record.opened = {2, 8};
    toggled.clear();

    FolderExpander::undo(record, pid(), settle);
    EXPECT_EQ(record.restored, true);
    EXPECT_EQ(logic.undoCount(), 1);         // stack 8
    EXPECT_EQ(toggled, std::vector<int>{2});  // clicked shut
    EXPECT_TRUE(openStacks().empty());
}

TEST_F(FolderExpanderHostTest, ClosingClicksTheOpenedStacksShutLastFirst) {
    auto record = FolderExpander::openAll(pid(), 3, settle);
    toggled.clear();
    FolderExpander::close(record, pid(), settle);
    EXPECT_EQ(record.restored, true);
    EXPECT_EQ(toggled, (std::vector<int>{10, 4, 8, 2}));
    EXPECT_TRUE(openStacks().empty());

    Record nothing;
    const int before = clicks();
    FolderExpander::close(nothing, pid(), settle);
    EXPECT_EQ(nothing.restored, true);
    EXPECT_EQ(clicks(), before);
}

TEST_F(FolderExpanderHostTest, AStackShutMeanwhileIsNotClickedOpenAgain) {
    auto record = FolderExpander::openAll(pid(), 3, settle);
    logic.track(4).open(false);  // the user shut the Toms
    toggled.clear();
    FolderExpander::close(record, pid(), settle);
    EXPECT_EQ(record.restored, true);
    EXPECT_EQ(toggled, (std::vector<int>{10, 8, 2}));
    EXPECT_TRUE(openStacks().empty());
}

TEST_F(FolderExpanderHostTest, AStackThatStaysOpenLeavesTheListNotRestored) {
    auto record = FolderExpander::openAll(pid(), 1, settle);
    logic.track(8).refusesToggle();
    FolderExpander::close(record, pid(), settle);
    EXPECT_EQ(record.restored, false);
    EXPECT_EQ(record.failures, std::vector<std::string>{"Folder 8: closing it removed no rows."});
    EXPECT_EQ(openStacks(), std::vector<int>{8});
}

TEST_F(FolderExpanderHostTest, AnotherApplicationsWindowOverTheTracksRefusesEveryClick) {
    WindowInfo cover;
    cover.ownerPid = 77;
    cover.bounds = logic.tracksArea();
    windows->addWindow(cover);
    workspace->add({77, "org.example.sketchpad", std::nullopt, std::nullopt, "Sketchpad"});

    const auto record = FolderExpander::openAll(pid(), 3, settle);
    EXPECT_TRUE(record.opened.empty());
    EXPECT_EQ(record.failures,
              (std::vector<std::string>{"Folder 2: The window of Sketchpad is over the target. Not clicking.",
                                        "Folder 8: The window of Sketchpad is over the target. Not clicking."}));
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(openStacks().empty());
}

TEST_F(FolderExpanderHostTest, EscStopsTheRunAtTheNextClick) {
    escAfterToggles = 1;
    auto record = FolderExpander::openAll(pid(), 3, settle);
    EXPECT_EQ(record, (Record{{2}, {"Folder 8: Stopped: you pressed Esc."}, std::nullopt}));
    EXPECT_EQ(clicks(), 1);

    FolderExpander::close(record, pid(), settle);
    EXPECT_EQ(record.restored, false);
    EXPECT_EQ(record.failures.back(), "Folder 2: could not be closed again.");
    EXPECT_EQ(clicks(), 1);
}

}  // namespace
}  // namespace tavrel

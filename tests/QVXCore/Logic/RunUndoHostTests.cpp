// A run the user stops, then Undo, on a long session with a shut stack and a
// Logic that takes its time everywhere (saving, the Undo item, stacks and
// pages): the run's steps are counted as it makes them, stack disclosures
// included, so that Undo takes back the whole run and nothing the user did
// before it.

#include "LogicMenuTestTrees.h"
#include "SimulatedLogicTest.h"

#include "Platform/Session/UserSession.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/RenameSession.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Projects/ProjectBundleLocator.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using ProjectSafety::ReturnOption;
using ProjectSafety::ReturnResult;
using ::testing::ElementsAre;

// 1 … 17 "Audio n", 18 the shut stack "Drums" [19 Snare, 20 Hat, 21 Tom],
// 22 … 42 "Audio n"; a dozen rows show. Every delay of the simulated Logic
// is left at its default.
class RunUndoHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        ProjectSafety::resetSaveStateForTests();
        logic.attach(*workspace);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        for (int n = 1; n <= 17; ++n) logic.addTrack(audio(n)).colour(grey());
        logic.addStack("Drums", {"Snare", "Hat", "Tom"});
        for (int n = 22; n <= 42; ++n) logic.addTrack(audio(n)).colour(grey());
        logic.setVisibleRows(12);
        SimulatedLogic::ColourWindow window;
        for (int colour : TrackColors::table(DAWKind::logic)) window.palette.push_back(static_cast<uint32_t>(colour));
        logic.setColourWindow(std::move(window));
        logic.install();
        ASSERT_FALSE(logic.stackOpen(18));
    }
    void TearDown() override {
        logic.quit();
        ProjectSafety::resetSaveStateForTests();
    }

    static std::string audio(int n) { return "Audio " + std::to_string(n); }
    static int paletteColour(std::size_t index) { return TrackColors::table(DAWKind::logic).at(index); }
    static uint32_t grey() { return static_cast<uint32_t>(paletteColour(0)); }
    std::string name(int number) const { return logic.trackName(number).value_or("(none)"); }

    // The user's own rename before the run: a step titled as the run's are.
    void usersRename(int number, const std::string& to) {
        auto track = logic.track(number);
        const std::string from = name(number);
        track.rename(to);
        logic.pushUndo(
            "Renaming", [track, from]() mutable { track.rename(from); }, [track, to]() mutable { track.rename(to); });
    }

    ProjectSafety::ReturnPoint savedPoint() {
        logic.setEdited(true);
        EXPECT_TRUE(ProjectSafety::save(logic.pid())) << ProjectSafety::lastSaveProblem().value_or("");
        return ProjectSafety::makeReturnPoint(logic.pid(), false);
    }

    ScopedWorkspace workspace;
    TempDir dir;
    std::filesystem::path project = dir / "Song.logicx";
};

TEST_F(RunUndoHostTest, UndoAfterEscTakesBackARunThatOpenedAndShutAStackAndNothingBefore) {
    usersRename(5, "Hat Mic");
    auto point = savedPoint();
    ASSERT_EQ(point.structureBefore.size(), 39u) << "the stack's members are hidden";

    logic.onRename([](int number, const std::string&) {
        if (number == 35) DriveStop::press();  // the user stops the run at its second rename
    });
    const auto run = RenameSession{}.run({{20, "Hat", "Hi-Hat"}, {35, audio(35), "Bass"}, {40, audio(40), "Pad"}},
                                         logic.pid(), std::string("Song"), nullptr);
    ASSERT_TRUE(run.halted);
    EXPECT_EQ(run.applied, 2);
    EXPECT_EQ(run.renameSteps, 2);
    EXPECT_EQ(run.stackSteps, 2) << "the stack was opened to reach the Hat and shut again";
    EXPECT_FALSE(logic.stackOpen(18));
    point.addStep(RenameExecutor::undoTitle, run.renameSteps);
    point.addStep(FolderExpander::undoTitle, run.stackSteps);

    EXPECT_THAT(ProjectSafety::returnOptions(point, logic.pid()),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));
    EXPECT_EQ(ProjectSafety::undoSteps(point, logic.pid()),
              ReturnResult::done("Back to where it started (4 undo step(s))."));
    EXPECT_EQ(name(20), "Hat");
    EXPECT_EQ(name(35), audio(35));
    EXPECT_EQ(name(5), "Hat Mic") << "the user's own rename stays";
    EXPECT_EQ(logic.undoTitle(), "Undo Renaming") << "and so does its step";
    EXPECT_FALSE(logic.stackOpen(18));
}

TEST_F(RunUndoHostTest, ARenameTheRowAlreadyShowsLeavesNoStepToUndo) {
    usersRename(30, "Keys");
    auto point = savedPoint();
    const auto run = RenameSession{}.run({{30, "Keys", "Keys"}, {33, audio(33), "Organ"}}, logic.pid(),
                                         std::string("Song"), nullptr);
    EXPECT_EQ(run.applied, 2);
    EXPECT_EQ(run.renameSteps, 1) << "Logic took one name in";
    EXPECT_EQ(run.stackSteps, 0);
    point.addStep(RenameExecutor::undoTitle, run.renameSteps);
    EXPECT_EQ(ProjectSafety::undoSteps(point, logic.pid()),
              ReturnResult::done("Back to where it started (1 undo step(s))."));
    EXPECT_EQ(name(30), "Keys") << "the user's own rename stays";
}

// Scanning, renaming inside and outside the stack, colouring, Esc, Undo and
// saving, one after the other on the same slow Logic.
TEST_F(RunUndoHostTest, ScanRenameColourEscUndoAndSaveTogether) {
    auto session = std::make_shared<platform::MemoryUserSession>();
    platform::setUserSession(session);
    ProjectBundleLocator::setProcessRunner(
        [](const std::string&, const std::vector<std::string>&, double) { return std::optional<std::string>(); });
    PermissionService::resetForTests();
    struct Restore {
        ~Restore() {
            ProjectBundleLocator::resetProcessRunner();
            platform::resetUserSession();
            PermissionService::resetForTests();
        }
    } restore;

    const auto scan = SessionScanner::scanUntilComplete(3, true, false, [](bool openFolders, bool findUnused) {
        return SessionScanner::scan(openFolders, findUnused, true);
    });
    ASSERT_FALSE(scan.failure) << *scan.failure;
    EXPECT_TRUE(scan.complete);
    ASSERT_EQ(scan.tracks.size(), 42u) << "the stack's members too";
    EXPECT_EQ(scan.tracks[19].name, "Hat");
    EXPECT_FALSE(logic.stackOpen(18)) << "the scan shut what it opened";
    EXPECT_EQ(logic.scrollPosition(), 0);

    usersRename(5, "Hat Mic");
    // Colouring is an operation of its own before the renames; its way back
    // is putting the colours back, since the track structure shows no colour.
    const auto coloured = LogicTrackColor::colour({{30, audio(30), paletteColour(15)}}, logic.pid());
    ASSERT_TRUE(coloured.isColoured()) << coloured.summary();
    ASSERT_EQ(logic.trackColour(30), static_cast<uint32_t>(paletteColour(15)));

    auto point = savedPoint();
    const auto structure = point.structureBefore;
    logic.onRename([](int number, const std::string&) {
        if (number == 33) DriveStop::press();
    });
    const auto run = RenameSession{}.run({{20, "Hat", "Hi-Hat"}, {33, audio(33), "Bass"}, {40, audio(40), "Pad"}},
                                         logic.pid(), std::string("Song"), nullptr);
    ASSERT_TRUE(run.halted);
    EXPECT_EQ(run.renameSteps, 2);
    EXPECT_EQ(run.stackSteps, 2);
    point.addStep(RenameExecutor::undoTitle, run.renameSteps);
    point.addStep(FolderExpander::undoTitle, run.stackSteps);

    EXPECT_EQ(ProjectSafety::undoSteps(point, logic.pid()),
              ReturnResult::done("Back to where it started (4 undo step(s))."));
    EXPECT_EQ(name(20), "Hat");
    EXPECT_EQ(name(33), audio(33));
    EXPECT_EQ(name(5), "Hat Mic");
    EXPECT_EQ(logic.trackColour(30), static_cast<uint32_t>(paletteColour(15))) << "the colouring was not the run's";
    EXPECT_EQ(logic.undoTitle(), "Undo Track Color") << "the step before the run is left";
    EXPECT_EQ(ProjectSafety::trackStructure(logic.pid()), structure);

    const auto putBack = LogicTrackColor::putBack(coloured.changes, logic.pid());
    EXPECT_TRUE(putBack.isColoured()) << putBack.summary();
    EXPECT_EQ(logic.trackColour(30), grey());

    const auto saved = ProjectSafety::saveProject(logic.pid());
    EXPECT_TRUE(saved.saved) << saved.problem.value_or("");
    EXPECT_FALSE(logic.edited());
}

}  // namespace
}  // namespace tavrel::test

// Saving, return points and the ways back against the simulated Logic: the
// order every change follows (save, point, change, ways back), Undo that
// takes back exactly our steps and nothing of the user's, and saving refused
// or stopped with its sentences.

#include "LogicMenuTestTrees.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/UserActivity.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using ProjectSafety::ReturnOption;
using ProjectSafety::ReturnResult;
using ::testing::ElementsAre;

class ProjectSafetyHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        ProjectSafety::resetSaveStateForTests();
        logic.attach(*workspace);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        logic.addTrack("Kick");
        logic.addStack("Drums", {"Snare", "Hat"});
        logic.addTrack("Bass");
        logic.install();
    }
    void TearDown() override {
        ProjectSafety::resetSaveStateForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    int32_t pid() const { return logic.pid(); }

    // Renames a track as one undoable step titled "Undo <action>".
    void rename(const std::string& from, const std::string& to, const std::string& action = "Renaming") {
        auto track = logic.trackNamed(from);
        ASSERT_TRUE(track) << from;
        track.rename(to);
        logic.pushUndo(action, [track, from]() mutable { track.rename(from); },
                       [track, to]() mutable { track.rename(to); });
    }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (int number : logic.listedNumbers()) list.push_back(logic.trackName(number).value_or("?"));
        return list;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer windows;
    platform::RecordingEventPoster events;
    ScopedWorkspace workspace;
    TempDir dir;
    std::filesystem::path project = dir / "Song.logicx";
    SimulatedLogic logic{*ax, windows, events};
};

TEST_F(ProjectSafetyHostTest, SaveRecordChangeAndUndoBackExactly) {
    logic.setEdited(true);
    ASSERT_TRUE(ProjectSafety::save(pid()));
    EXPECT_FALSE(logic.edited());

    rename("Bass", "Bass", "Colour Change");  // the user's step before the operation
    logic.setEdited(false);
    auto point = ProjectSafety::makeReturnPoint(pid(), false);
    EXPECT_EQ(point.document, project);
    EXPECT_TRUE(point.savedBefore);
    EXPECT_EQ(point.undoTitleBefore, "Undo Colour Change");
    EXPECT_THAT(point.structureBefore, ElementsAre("Kick", "[Drums]", "Bass"));

    rename("Kick", "Kick In");
    point.addStep(logic.undoTitle());
    rename("Bass", "Bass DI");
    point.addStep(logic.undoTitle());
    EXPECT_THAT(point.steps, ElementsAre("Undo Renaming"));
    EXPECT_EQ(ProjectSafety::difference(pid(), point), "row 1 reads \"Kick In\", \"Kick\" before");

    EXPECT_THAT(ProjectSafety::returnOptions(point, pid()),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid()),
              ReturnResult::done("Back to where it started (2 undo step(s))."));
    EXPECT_EQ(logic.undoCount(), 2);
    EXPECT_EQ(logic.undoTitle(), "Undo Colour Change") << "the user's step stays";
    EXPECT_TRUE(ProjectSafety::isUnchanged(pid(), point));
}

TEST_F(ProjectSafetyHostTest, UndoLeavesTheUsersLaterChangeAlone) {
    auto point = ProjectSafety::makeReturnPoint(pid(), false);
    rename("Kick", "Kick In");
    point.addStep(logic.undoTitle());
    rename("Bass", "Sub", "Renaming Region");  // the user's, on top

    EXPECT_THAT(ProjectSafety::returnOptions(point, pid()), ElementsAre(ReturnOption::keep));
    EXPECT_EQ(ProjectSafety::undoSteps(point, pid()),
              ReturnResult::failed("The last step in Logic is \"Undo Renaming Region\", which this operation did not "
                                   "make. Nothing was undone."));
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid()).kind(), ReturnResult::Kind::failed);
    EXPECT_EQ(logic.undoCount(), 0);
    EXPECT_THAT(names(), ::testing::Contains("Sub"));
}

TEST_F(ProjectSafetyHostTest, RevertRefusedWithoutStepsOrWithAnUnsavedStart) {
    logic.setEdited(true);
    auto unsaved = ProjectSafety::makeReturnPoint(pid(), false);
    EXPECT_FALSE(unsaved.savedBefore);
    rename("Kick", "Kick In");
    unsaved.addStep(logic.undoTitle());
    EXPECT_THAT(ProjectSafety::returnOptions(unsaved, pid()),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::keep));
    EXPECT_THAT(ProjectSafety::revertToSaved(unsaved, pid()).sentence(),
                ::testing::StartsWith("The operation did not start from a saved project"));

    auto noSteps = unsaved;
    noSteps.savedBefore = true;
    noSteps.steps.clear();
    EXPECT_EQ(ProjectSafety::revertToSaved(noSteps, pid()).kind(), ReturnResult::Kind::failed);
    EXPECT_TRUE(logic.projectWindow().isOpen());
    EXPECT_TRUE(logic.dialogs().empty());
}

TEST_F(ProjectSafetyHostTest, RevertClosesWithoutSavingAndReopensTheSavedFile) {
    logic.trackNamed("Bass").kind(platform::SimulatedTrackKind::instrument);
    logic.setEdited(true);
    ASSERT_TRUE(ProjectSafety::save(pid()));
    auto point = ProjectSafety::makeReturnPoint(pid(), true);
    EXPECT_EQ(point.kindsBefore, (ProjectSafety::TrackKinds{{"Kick", "audio"}, {"Bass", "instrument"}}));

    rename("Kick", "Kick In");
    point.addStep(logic.undoTitle());
    rename("Bass", "Sub");
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid()),
              ReturnResult::done("Reopened the saved project; the track list is exactly as it was before."));
    EXPECT_THAT(workspace->openRequests(),
                ElementsAre(platform::MemoryWorkspace::OpenRequest{project.string(), "com.apple.logic10"}));
    EXPECT_EQ(logic.trackName(1), "Kick");
    EXPECT_EQ(logic.undoTitle(), "Undo") << "a freshly opened project";
    EXPECT_FALSE(logic.edited());
}

TEST_F(ProjectSafetyHostTest, RevertGivesUpWhenTheProjectNeverReopens) {
    ASSERT_TRUE(ProjectSafety::save(pid()));
    auto point = ProjectSafety::makeReturnPoint(pid(), false);
    rename("Kick", "Kick In");
    point.addStep(logic.undoTitle());
    logic.setProjectTiming({.closeDelay = platform::Seconds(0), .openDelay = std::nullopt});

    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid(), 60),
              ReturnResult::failed("The project did not reopen in time."));
    EXPECT_EQ(workspace->openRequests().size(), 3u) << "asked again after 10 s and after 25 s";
    EXPECT_FALSE(logic.projectWindow().isOpen());
}

TEST_F(ProjectSafetyHostTest, TheReopeningLeavesAContinueThatWouldChangeTheProject) {
    ASSERT_TRUE(ProjectSafety::save(pid()));
    auto point = ProjectSafety::makeReturnPoint(pid(), false);
    rename("Kick", "Kick In");
    point.addStep(logic.undoTitle());
    // Once the project has closed, Logic's alert asks to convert it.
    int presses = 0;
    platform::SimulatedDialog alert;
    std::function<void()> watch = [&] {
        if (!logic.projectOpen()) {
            SimulatedLogic::DialogSpec spec;
            spec.kind = SimulatedLogic::DialogSpec::Kind::dialog;
            spec.texts = {"This project will be converted and its old settings removed."};
            spec.description = "Alert Collector";
            alert = logic.showDialog(spec);
            alert.addButton("Continue", [&] { ++presses; }, /*closes=*/false);
            return;
        }
        clock->schedule(platform::Seconds(0.1), watch);
    };
    clock->schedule(platform::Seconds(0.1), watch);
    EXPECT_EQ(ProjectSafety::revertToSaved(point, pid()).kind(), ReturnResult::Kind::done);
    EXPECT_TRUE(alert.isOpen());
    EXPECT_EQ(presses, 0) << "the user's to answer";
}

TEST_F(ProjectSafetyHostTest, SavingRefusedWhileLogicAsks) {
    logic.setEdited(true);
    SimulatedLogic::DialogSpec spec;
    spec.title = "Tempo Change";
    auto sheet = logic.showDialog(spec);
    EXPECT_FALSE(ProjectSafety::save(pid()));
    EXPECT_EQ(ProjectSafety::lastSaveProblem(),
              "Logic is showing \u201CTempo Change\u201D. Answer it in Logic, then run again.");
    EXPECT_TRUE(logic.edited());
    EXPECT_TRUE(sheet.isOpen()) << "the user's dialog is left for the user";
}

TEST_F(ProjectSafetyHostTest, ANeverSavedProjectAsksWhere) {
    logic.projectWindow().document(std::nullopt);
    logic.setEdited(true);
    EXPECT_FALSE(ProjectSafety::save(pid()));
    EXPECT_TRUE(ProjectSafety::lastSaveAskedWhere());
    EXPECT_THAT(ProjectSafety::lastSaveProblem().value_or(""),
                ::testing::StartsWith("Logic asked where to save this project (\u201C"));
    EXPECT_TRUE(logic.dialogs().empty()) << "the panel was cancelled";
    EXPECT_TRUE(logic.edited());
}

}  // namespace
}  // namespace tavrel::test

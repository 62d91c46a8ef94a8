// Saving before a change and the way back from a rename run the user
// stopped, on sessions longer than a screen, at once and with Logic taking
// its time: the run scrolls to its tracks and leaves the list there, Esc
// stops it, and Undo must then take back exactly the run's renames and not
// the user's own earlier rename, whose Undo title is the same.

#include "LogicMenuTestTrees.h"
#include "SimulatedLogicTest.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/RenameSession.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using platform::Seconds;
using platform::SimulatedLogic;
using ProjectSafety::ReturnOption;
using ProjectSafety::ReturnResult;
using ::testing::ElementsAre;

struct LongSession {
    const char* label;
    int tracks;
    int visible;
    // Saving, its panel and the Undo item take 0.3 s as in a busy Logic;
    // otherwise they are at once.
    bool slow;
    // After Undo the item keeps the undone step's title for 2.5 s.
    bool staleUndoTitle = false;
};

std::ostream& operator<<(std::ostream& out, const LongSession& s) { return out << s.label; }

class ReturnPointHostTest : public SimulatedLogicTest, public ::testing::WithParamInterface<LongSession> {
protected:
    void SetUp() override {
        ProjectSafety::resetSaveStateForTests();
        const auto& s = GetParam();
        logic.attach(*workspace);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        for (int n = 1; n <= s.tracks; ++n) {
            auto track = logic.addTrack(audio(n));
            if (n % 4 == 0) track.kind(platform::SimulatedTrackKind::instrument);
        }
        logic.setVisibleRows(s.visible);
        if (s.staleUndoTitle) {
            logic.setUndoTiming({.titleDelay = Seconds(2.5), .keepsOldTitle = true});
        } else if (s.slow) {
            logic.setUndoTiming({.titleDelay = Seconds(0.3)});
        } else {
            logic.setSaveTiming({.saveDelay = Seconds(0), .panelDelay = Seconds(0), .closeAskDelay = Seconds(0)});
        }
        logic.install();
    }
    void TearDown() override {
        logic.quit();
        ProjectSafety::resetSaveStateForTests();
    }

    static std::string audio(int n) { return "Audio " + std::to_string(n); }
    std::string name(int number) const { return logic.trackName(number).value_or("(none)"); }

    // The user's own rename, an undoable step titled as ours are.
    void usersRename(int number, const std::string& to) {
        auto track = logic.track(number);
        const std::string from = name(number);
        track.rename(to);
        logic.pushUndo("Renaming", [track, from]() mutable { track.rename(from); },
                       [track, to]() mutable { track.rename(to); });
    }

    ScopedWorkspace workspace;
    TempDir dir;
    std::filesystem::path project = dir / "Song.logicx";
};

TEST_P(ReturnPointHostTest, UndoAfterEscTakesBackTheRunsRenamesAndNotTheUsersEarlierOne) {
    const int far = GetParam().tracks - 5;
    usersRename(5, "Hat");
    logic.setEdited(true);
    ASSERT_TRUE(ProjectSafety::save(logic.pid())) << ProjectSafety::lastSaveProblem().value_or("");
    auto point = ProjectSafety::makeReturnPoint(logic.pid(), true);
    EXPECT_TRUE(point.savedBefore);
    EXPECT_EQ(point.structureBefore.size(), static_cast<std::size_t>(GetParam().tracks)) << "the whole list";
    EXPECT_EQ(point.kindsBefore.value_or(ProjectSafety::TrackKinds{}).size(),
              static_cast<std::size_t>(GetParam().tracks))
        << "every track's kind, not only those held around the screen";
    EXPECT_EQ(logic.scrollPosition(), 0) << "read and scrolled back";

    logic.onRename([far](int number, const std::string&) {
        if (number == far) DriveStop::press();  // the user stops the run as it renames the far track
    });
    const std::vector<RenameRequest> requests{
        {2, audio(2), "Kick"}, {far, audio(far), "Bass"}, {far + 2, audio(far + 2), "Pad"}};
    const auto run = RenameSession{}.run(requests, logic.pid(), std::string("Song"), nullptr);
    ASSERT_TRUE(run.halted);
    ASSERT_EQ(run.applied, 2);
    EXPECT_GT(logic.scrollPosition(), 0) << "the run left the list scrolled to its last track";
    point.addStep(RenameExecutor::undoTitle, run.applied);

    EXPECT_THAT(ProjectSafety::returnOptions(point, logic.pid()),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));
    EXPECT_EQ(ProjectSafety::undoSteps(point, logic.pid()),
              ReturnResult::done("Back to where it started (2 undo step(s))."));
    EXPECT_EQ(logic.undoCount(), 2);
    EXPECT_EQ(name(2), audio(2));
    EXPECT_EQ(name(far), audio(far));
    EXPECT_EQ(name(5), "Hat") << "the user's own rename stays";
    EXPECT_EQ(logic.undoTitle(), "Undo Renaming") << "and so does its step";
}

TEST_P(ReturnPointHostTest, RevertAfterEscReopensTheFileSavedBeforeTheRun) {
    usersRename(5, "Hat");
    logic.setEdited(true);
    ASSERT_TRUE(ProjectSafety::save(logic.pid()));
    auto point = ProjectSafety::makeReturnPoint(logic.pid(), false);

    logic.onRename([](int, const std::string&) { DriveStop::press(); });
    const auto run = RenameSession{}.run({{3, audio(3), "Kick"}, {4, audio(4), "Snare"}}, logic.pid(),
                                         std::string("Song"), nullptr);
    ASSERT_EQ(run.applied, 1);
    point.addStep(RenameExecutor::undoTitle, run.applied);

    EXPECT_EQ(ProjectSafety::revertToSaved(point, logic.pid()),
              ReturnResult::done("Reopened the saved project; the track list is exactly as it was before."));
    EXPECT_EQ(name(3), audio(3));
    EXPECT_EQ(name(5), "Hat") << "saved before the run";
}

struct SaveCase {
    const char* label;
    bool untitled;       // Logic asks where to save
    bool copyFolder;     // the application chose a folder for a copy
    bool neverWrites;    // File › Save never takes effect
    bool saved;
    const char* problem;  // the sentence when not saved; a prefix
};

TEST_P(ReturnPointHostTest, SavingBeforeTheChange) {
    const SaveCase cases[] = {
        {"a project with a file", false, false, false, true, ""},
        {"an untitled project into the copy folder", true, true, false, true, ""},
        {"an untitled project without a copy folder", true, false, false, false,
         "Logic asked where to save this project (\u201C"},
        {"a Logic that never writes", false, false, true, false, "Logic didn't save the project within 20 seconds."},
    };
    const auto copies = dir / "Copies" / "Run";
    std::filesystem::create_directories(copies / "Song.logicx");  // taken: the copy becomes "Song 2"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectSafety::resetSaveStateForTests();
        auto timing = GetParam().slow ? SimulatedLogic::SaveTiming{}
                                      : SimulatedLogic::SaveTiming{Seconds(0), Seconds(0), Seconds(0)};
        if (c.neverWrites) timing.saveDelay.reset();
        logic.setSaveTiming(timing);
        logic.projectWindow().document(c.untitled ? std::nullopt
                                                  : std::optional<std::string>("file://" + project.string() + "/"));
        logic.setEdited(true);
        const int savesBefore = logic.saveCount();

        std::optional<ProjectSafety::ScopedSaveCopyFolder> copy;
        if (c.copyFolder) copy.emplace(copies);
        const auto outcome = ProjectSafety::saveProject(logic.pid());
        copy.reset();

        EXPECT_EQ(outcome.saved, c.saved) << outcome.problem.value_or("");
        EXPECT_THAT(outcome.problem.value_or(""), ::testing::StartsWith(c.problem));
        EXPECT_EQ(logic.saveCount() - savesBefore, c.saved ? 1 : 0);
        EXPECT_EQ(logic.edited(), !c.saved);
        EXPECT_TRUE(logic.dialogs().empty()) << "no panel or sheet left behind";
        if (c.copyFolder) {
            EXPECT_EQ(logic.document(), "file://" + (copies / "Song 2.logicx").string() + "/");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ReturnPointHostTest,
                         ::testing::Values(LongSession{"ThirtyTracksEightVisible", 30, 8, false},
                                           LongSession{"FortyFourTracksTwelveVisibleAndSlow", 44, 12, true},
                                           LongSession{"FortyTracksAndAStaleUndoTitle", 40, 12, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tavrel::test

// The rename session against the simulated Logic, end to end: the executor
// writing through the header's name editor, the track list read through the
// accessibility interface, the audit log on disk, and the way back by Undo
// through a return point.

#include "QVXCore/Logic/RenameSession.h"

#include "SimulatedLogicTest.h"

#include "LogicMenuTestTrees.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using ProjectSafety::ReturnOption;
using ProjectSafety::ReturnResult;
using ::testing::ElementsAre;
using Result = RenameOutcome::Result;

class RenameSessionHostTest : public SimulatedLogicTest {
protected:
    void SetUp() override {
        ProjectSafety::resetSaveStateForTests();

        logic.attach(*workspace);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        for (int n = 1; n <= 6; ++n) logic.addTrack("Audio " + std::to_string(n));  // 1–6
        logic.addStack("Drums", {"Audio 8", "Audio 9"});                            // 7, shut: 8, 9
        logic.addTrack("Audio 10").hidden();                                         // 10, hidden
        for (int n = 11; n <= 30; ++n) logic.addTrack("Audio " + std::to_string(n));
        logic.setVisibleRows(8);
        logic.install();
    }

    void TearDown() override {
        logic.quit();
        ProjectSafety::resetSaveStateForTests();
    }

    static RenameRequest req(int n, std::string now) { return {n, "Audio " + std::to_string(n), std::move(now)}; }

    RenameRun run(const std::vector<RenameRequest>& requests) {
        return RenameSession{}.run(requests, logic.pid(), std::string("Song"), &log);
    }

    std::string name(int number) const { return logic.trackName(number).value_or("(none)"); }
    std::vector<AuditEntry> lines() const { return log.recent(100); }

    ScopedWorkspace workspace;
    TempDir dir;
    std::filesystem::path project = dir / "Song.logicx";
    AuditLog log{dir / "renames.jsonl"};
};

TEST_F(RenameSessionHostTest, WithoutReadBackRenamesAreWrittenAndSaidToBe) {
    const auto result = run({req(2, "Kick"), req(8, "Snare"), req(10, "Shaker"), req(25, "Bass")});
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 4);
    EXPECT_EQ(name(2), "Kick");
    EXPECT_EQ(name(8), "Snare") << "inside a shut stack";
    EXPECT_EQ(name(10), "Shaker") << "a hidden track";
    EXPECT_EQ(name(25), "Bass") << "further down the list";
    EXPECT_EQ(logic.renameCount(), 4);
    EXPECT_EQ(result.summary(), "Renamed 4 track(s), written (not read back).");

    EXPECT_FALSE(logic.stackOpen(7)) << "the stack opened for track 8 is shut again";
    EXPECT_FALSE(logic.hiddenShown()) << "hidden tracks are hidden again";

    const auto entries = lines();
    ASSERT_EQ(entries.size(), 4u);
    for (const auto& e : entries) {
        EXPECT_EQ(e.note, "written (not read back)");
        EXPECT_EQ(e.projectName, "Song");
    }

    EXPECT_EQ(entries[2].trackNumber, 10);
    EXPECT_EQ(entries[2].before, "Audio 10");
    EXPECT_EQ(entries[2].after, "Shaker");
}

TEST_F(RenameSessionHostTest, InVerificationModeShortRunsReadEachRenameBack) {
    Verify::setOn(true);
    const auto result = run({req(2, "Kick"), req(25, "Bass")});
    EXPECT_EQ(result.applied, 2);
    EXPECT_TRUE(result.outcomes.at(0).readBack);
    EXPECT_TRUE(result.outcomes.at(1).readBack);
    EXPECT_EQ(result.summary(), "Renamed 2 track(s). Every one was read back and matched.");
    EXPECT_FALSE(Stopwatch::entries().contains("rename: the list read once at the end"));
    for (const auto& e : lines()) {
        EXPECT_TRUE(e.verified);
        EXPECT_EQ(e.note, std::nullopt);
    }
}

TEST_F(RenameSessionHostTest, InVerificationModeLongRunsAreCheckedAtTheEndAndMendedOnce) {
    Verify::setOn(true);
    // Logic shortens the first name it is given for track 3; the second
    // time it keeps it.
    int renamesOf3 = 0;
    logic.onRename([&](int number, const std::string&) {
        if (number == 3 && ++renamesOf3 == 1) logic.track(3).rename("Ha");
    });
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Perc")});
    EXPECT_TRUE(Stopwatch::entries().contains("rename: the list read once at the end"));
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 5);
    EXPECT_EQ(name(3), "Hat");
    EXPECT_EQ(renamesOf3, 2);
    EXPECT_EQ(result.summary(), "Renamed 5 track(s). Every one was read back and matched.");

    const auto entries = lines();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].note, "written; read back with the whole list at the end");
    EXPECT_EQ(entries[5].trackNumber, 3);
    EXPECT_EQ(entries[5].before, "Audio 3");
    EXPECT_EQ(entries[5].after, "Hat");
    EXPECT_TRUE(entries[5].verified);
    EXPECT_EQ(entries[5].note, "written again after the read at the end");
}

TEST_F(RenameSessionHostTest, AMisreadRenameIsTriedAgainExpectingWhatTheRowShowed) {
    Verify::setOn(true);
    int renamesOf4 = 0;
    logic.onRename([&](int number, const std::string&) {
        if (number == 4 && ++renamesOf4 == 1) logic.track(4).rename("Tomm");
    });
    const auto result = run({req(4, "Tom")});
    EXPECT_EQ(renamesOf4, 2);
    EXPECT_EQ(result.applied, 1);
    EXPECT_TRUE(result.outcomes.at(0).succeeded());
    EXPECT_EQ(result.outcomes.at(0).nameBefore, "Tomm") << "the second attempt started from the misread name";
    EXPECT_EQ(result.outcomes.at(0).request, req(4, "Tom"));
    EXPECT_EQ(name(4), "Tom");
}

TEST_F(RenameSessionHostTest, AnEditorThatNeverOpensIsTriedTwiceAndTheRunGoesOn) {
    SimulatedLogic::NameEditor editor;
    editor.opens = false;
    logic.setNameEditor(editor);
    const auto result = run({req(1, "Kick"), req(2, "Snare")});
    EXPECT_FALSE(result.halted);
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.skipped().size(), 2u);
    EXPECT_EQ(result.summary(),
              "Renamed 0 track(s). Not renamed (tried twice), the rest went on: track 1 \u2014 No editable field "
              "appeared under the track name. Nothing was written. track 2 \u2014 No editable field appeared under "
              "the track name. Nothing was written.");
    EXPECT_EQ(name(1), "Audio 1");
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].note, "skipped: No editable field appeared under the track name. Nothing was written.");
    EXPECT_EQ(lines()[0].after, "(unchanged)");
}

TEST_F(RenameSessionHostTest, ATrackListChangedSinceTheScanStopsTheRun) {
    for (int n : {2, 3, 4}) logic.track(n).rename("Take " + std::to_string(n));
    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat"), req(4, "Tom"), req(5, "Perc")});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.haltReason,
              "Track 4 was not renamed: Track 4 is not named what you were shown, so the session changed since the "
              "scan. Rescan before renaming.");
    EXPECT_EQ(result.notAttempted, (std::vector<RenameRequest>{req(5, "Perc")}));
    EXPECT_EQ(name(4), "Take 4");
    EXPECT_EQ(name(5), "Audio 5");
    EXPECT_EQ(result.summary(),
              "Stopped after 1 rename(s), written (not read back). Track 4 was not renamed: Track 4 is not named what "
              "you were shown, so the session changed since the scan. Rescan before renaming. 1 change(s) were not "
              "applied. Not renamed (tried twice), the rest went on: track 2 \u2014 Track 2 is not named what you were "
              "shown, so the session changed since the scan. Rescan before renaming. track 3 \u2014 Track 3 is not "
              "named what you were shown, so the session changed since the scan. Rescan before renaming. track 4 "
              "\u2014 Track 4 is not named what you were shown, so the session changed since the scan. Rescan before "
              "renaming.");
    EXPECT_EQ(result.namesNow(), (std::map<int, std::string>{{1, "Kick"}, {2, "Take 2"}, {3, "Take 3"}, {4, "Take 4"}}));
}

TEST_F(RenameSessionHostTest, EscStopsBeforeTheNextRename) {
    logic.onRename([&](int number, const std::string&) {
        if (number == 8) DriveStop::press();  // the user presses Esc as track 8 takes its name
    });
    std::vector<std::size_t> progress;
    const auto result = RenameSession{}.run({req(2, "Kick"), req(8, "Snare"), req(9, "Hat"), req(10, "Shaker")},
                                            logic.pid(), std::string("Song"), &log,
                                            [&](std::size_t i, std::size_t) { progress.push_back(i); });
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.applied, 2);
    EXPECT_THAT(progress, ElementsAre(0u, 1u));
    EXPECT_EQ(name(9), "Audio 9");
    EXPECT_EQ(result.summary(),
              "Stopped after 2 rename(s), written (not read back). Stopped: you pressed Esc. 2 change(s) were not "
              "applied.");
    // Esc stops the renames, not the putting back: the stack opened for
    // track 8 is shut again, and both clicks are steps of the run.
    EXPECT_FALSE(logic.stackOpen(7));
    EXPECT_EQ(result.stackSteps, 2);
}

TEST_F(RenameSessionHostTest, SavedPointThenRenamesThenUndoBackToTheStart) {
    logic.setEdited(true);
    ASSERT_TRUE(ProjectSafety::save(logic.pid()));
    auto point = ProjectSafety::makeReturnPoint(logic.pid(), false);
    EXPECT_TRUE(point.savedBefore);

    const auto result = run({req(1, "Kick"), req(2, "Snare"), req(3, "Hat")});
    ASSERT_EQ(result.applied, 3);
    point.addStep(RenameExecutor::undoTitle, result.applied);
    EXPECT_EQ(logic.undoTitle(), "Undo Renaming");

    EXPECT_THAT(ProjectSafety::returnOptions(point, logic.pid()),
                ElementsAre(ReturnOption::undoOperation, ReturnOption::revertToSaved, ReturnOption::keep));
    EXPECT_EQ(ProjectSafety::undoSteps(point, logic.pid()),
              ReturnResult::done("Back to where it started (3 undo step(s))."));
    EXPECT_EQ(name(1), "Audio 1");
    EXPECT_EQ(name(2), "Audio 2");
    EXPECT_EQ(name(3), "Audio 3");
    EXPECT_TRUE(ProjectSafety::isUnchanged(logic.pid(), point));
}

}  // namespace
}  // namespace tavrel::test

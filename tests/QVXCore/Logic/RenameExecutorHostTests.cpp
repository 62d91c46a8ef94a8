// Renames against the simulated Logic: the executor through the real name
// editor, Logic's own track-list surface scrolling an off-screen row in, and
// whole runs of the rename session with their audit lines.

#include "QVXCore/Logic/RenameExecutor.h"

#include "LogicMenuTestTrees.h"
#include "SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/RenameSession.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using platform::InputEventType;
using platform::Seconds;
using platform::SimulatedLogic;
using Result = RenameOutcome::Result;

// The simulated Logic with twenty tracks ("Audio 1" … "Audio 20"), twelve
// rows on screen, and the services it is driven through.
class RenameHostTest : public SimulatedLogicTest {
protected:
    RenameHostTest() {
        RenameExecutor::resetDefaultTrackListForTests();
        logic.attach(*workspace);
        for (int n = 1; n <= 20; ++n) logic.addTrack(fmt::format("Audio {}", n));
        logic.setVisibleRows(12);
        logic.setProjectName("Demo");
        logic.install();
    }
    // The workspace it is attached to goes before the base quits it.
    ~RenameHostTest() override { logic.quit(); }

    RenameOutcome rename(int number, std::string expected, std::string newName) {
        return executor.rename({number, std::move(expected), std::move(newName)}, logic.pid());
    }

    std::size_t escapesPosted() const {
        std::size_t count = 0;
        for (const auto& event : events->events())
            if (event.type == InputEventType::keyDown && event.keyCode == RenameExecutor::escapeKeyCode &&
                ActionMarks::isOwn(event))
                ++count;
        return count;
    }

    ScopedWorkspace workspace;
    RenameExecutor executor;
};

// --- The executor ------------------------------------------------------------------

TEST_F(RenameHostTest, renamesThroughTheNameEditorAndLeavesOneUndoStep) {
    const auto outcome = rename(3, "Audio 3", "  Guitar ");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(outcome.nameBefore, "Audio 3");
    EXPECT_EQ(outcome.nameAfter, "Guitar");
    EXPECT_TRUE(outcome.verified());
    EXPECT_EQ(logic.trackName(3), "Guitar");
    EXPECT_EQ(logic.renameCount(), 1);
    EXPECT_EQ(logic.undoTitle(), RenameExecutor::undoTitle);
    EXPECT_FALSE(logic.editingTrack());
    EXPECT_EQ(escapesPosted(), 0u);
    ASSERT_TRUE(executor.memory->copy());
    EXPECT_EQ(executor.memory->copy()->names.at(3), "Guitar");
}

TEST_F(RenameHostTest, withoutReadBackItIsOnlyWritten) {
    executor.options.readBackEach = false;
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_FALSE(outcome.readBack);
    EXPECT_FALSE(outcome.verified());
    EXPECT_EQ(outcome.describe(), "Track 3: \"Guitar\" written (not read back).");
    EXPECT_EQ(logic.trackName(3), "Guitar");
    EXPECT_FALSE(executor.memory->copy());
}

TEST_F(RenameHostTest, anOffScreenTrackIsScrolledInByLogicsOwnSurface) {
    ASSERT_FALSE(std::ranges::count(logic.visibleNumbers(), 19));
    ASSERT_FALSE(std::ranges::count(logic.heldNumbers(), 19));
    const auto outcome = rename(19, "Audio 19", "Strings");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(logic.trackName(19), "Strings");
    EXPECT_GT(logic.pageMoves(), 0);
    EXPECT_EQ(Stopwatch::entries().count("rename: bring the track on screen"), 1u);
}

TEST_F(RenameHostTest, aStaleEditorIsClosedWithEscapeAndOpenedOnceMore) {
    logic.setNameEditor({.staleTexts = {"Audio 7"}});
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::renamed());
    EXPECT_EQ(escapesPosted(), 1u);
    EXPECT_EQ(logic.trackName(3), "Guitar");
}

TEST_F(RenameHostTest, anEditorStaleTwiceIsNotWrittenInto) {
    logic.setNameEditor({.staleTexts = {"Audio 7", "Audio 7"}});
    const auto outcome = rename(4, "Audio 4", "Bass");
    EXPECT_EQ(outcome.result, Result::refused("The editor that opened contains \"Audio 7\" but track 4 is named "
                                              "\"Audio 4\". Refusing to write into something that is not this track."));
    EXPECT_TRUE(outcome.skippable);
    EXPECT_FALSE(logic.editingTrack());
    EXPECT_EQ(logic.trackName(4), "Audio 4");
    EXPECT_EQ(logic.trackName(7), "Audio 7");
}

TEST_F(RenameHostTest, aSlowCommitFailsTheReadBackWithWhatTheRowShows) {
    logic.setNameEditor({.commitDelay = Seconds(2)});
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::failedVerification("Guitar", "Audio 3"));
    EXPECT_EQ(outcome.nameAfter, "Audio 3");
    EXPECT_FALSE(outcome.skippable);
}

TEST_F(RenameHostTest, aTrackRenamedSinceTheScanIsNotTouched) {
    logic.track(3).rename("Bass");
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result.kind, Result::Kind::refused);
    EXPECT_TRUE(outcome.result.text.find("changed since the scan") != std::string::npos);
    EXPECT_TRUE(outcome.skippable);
    EXPECT_EQ(logic.trackName(3), "Bass");
    EXPECT_EQ(logic.renameCount(), 0);
}

TEST_F(RenameHostTest, escWritesNothing) {
    DriveStop::press();
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result, Result::refused("Stopped: you pressed Esc. Nothing was written."));
    EXPECT_EQ(logic.renameCount(), 0);
    EXPECT_FALSE(logic.editingTrack());
}

TEST_F(RenameHostTest, logicGoneHalts) {
    logic.quit();
    const auto outcome = rename(3, "Audio 3", "Guitar");
    EXPECT_EQ(outcome.result.kind, Result::Kind::refused);
    EXPECT_FALSE(outcome.skippable);
}

// --- Whole runs --------------------------------------------------------------------

class RenameRunHostTest : public RenameHostTest {
protected:
    RenameRun run(const std::vector<RenameRequest>& requests) {
        RenameSession session{executor, {}, {}};
        return session.run(requests, logic.pid(), "Demo", &log);
    }
    std::vector<AuditEntry> lines() const { return log.recent(100); }

    TempDir folder;
    AuditLog log{folder / "renames.jsonl"};
};

TEST_F(RenameRunHostTest, verifiedRunReadsEveryRenameBack) {
    Verify::setOn(true);
    const auto result = run({{3, "Audio 3", "Guitar"}, {5, "Audio 5", "Keys"}});
    EXPECT_EQ(result.applied, 2);
    EXPECT_FALSE(result.halted);
    for (const auto& outcome : result.outcomes) EXPECT_TRUE(outcome.verified()) << outcome;
    EXPECT_EQ(result.summary(), "Renamed 2 track(s). Every one was read back and matched.");

    const auto entries = lines();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].projectName, "Demo");
    EXPECT_EQ(entries[0].trackNumber, 3);
    EXPECT_EQ(entries[0].before, "Audio 3");
    EXPECT_EQ(entries[0].after, "Guitar");
    EXPECT_TRUE(entries[0].verified);
    EXPECT_FALSE(entries[0].note);
    EXPECT_EQ(entries[0].timestamp, std::chrono::floor<std::chrono::seconds>(entries[0].timestamp));
}

TEST_F(RenameRunHostTest, unverifiedRunSaysItOnlyWrote) {
    const auto result = run({{3, "Audio 3", "Guitar"}, {5, "Audio 5", "Keys"}});
    EXPECT_EQ(result.applied, 2);
    for (const auto& outcome : result.outcomes) {
        EXPECT_TRUE(outcome.succeeded());
        EXPECT_FALSE(outcome.verified());
    }
    // Nothing in the summary claims a read-back that never happened.
    EXPECT_EQ(result.summary().find("read back and matched"), std::string::npos) << result.summary();
    EXPECT_NE(result.summary().find("not read back"), std::string::npos) << result.summary();
    EXPECT_EQ(logic.trackName(5), "Keys");
    for (const auto& entry : lines()) {
        EXPECT_TRUE(entry.verified);
        EXPECT_EQ(entry.note, "written (not read back)");
    }
}

TEST_F(RenameRunHostTest, aFailedRenameIsTriedOnceMore) {
    Verify::setOn(true);
    // The first two openings show another row's name: the first attempt
    // gives up after reopening once, the second attempt gets the track.
    logic.setNameEditor({.staleTexts = {"Audio 7", "Audio 7"}});
    const auto result = run({{3, "Audio 3", "Guitar"}});
    EXPECT_EQ(result.applied, 1);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].result, Result::renamed());
    EXPECT_EQ(logic.trackName(3), "Guitar");
    EXPECT_EQ(escapesPosted(), 2u);
}

TEST_F(RenameRunHostTest, aRenameFailingTwiceIsReportedAsTriedTwice) {
    Verify::setOn(true);
    logic.setNameEditor({.staleTexts = {"Audio 7", "Audio 7", "Audio 7", "Audio 7"}});
    const auto result = run({{4, "Audio 4", "Bass"}});
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(result.summary(),
              "Renamed 0 track(s). Not renamed (tried twice), the rest went on: "
              "track 4 — The editor that opened contains \"Audio 7\" but track 4 is named \"Audio 4\". Refusing to "
              "write into something that is not this track.");
    EXPECT_EQ(logic.trackName(4), "Audio 4");
    EXPECT_EQ(lines().back().note,
              "skipped: The editor that opened contains \"Audio 7\" but track 4 is named \"Audio 4\". Refusing to "
              "write into something that is not this track.");
}

TEST_F(RenameRunHostTest, aSessionChangedSinceTheScanHaltsAtTheThirdTrack) {
    // Someone renamed tracks 2 to 5 in Logic after the scan.
    for (int n = 2; n <= 5; ++n) logic.track(n).rename(fmt::format("Take {}", n));
    const auto result = run({{2, "Audio 2", "A"}, {3, "Audio 3", "B"}, {4, "Audio 4", "C"}, {5, "Audio 5", "D"}});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.outcomes.size(), 3u);
    EXPECT_EQ(result.haltReason, "Track 4 was not renamed: Track 4 is not named what you were shown, so the session "
                                 "changed since the scan. Rescan before renaming.");
    EXPECT_EQ(result.notAttempted, (std::vector<RenameRequest>{{5, "Audio 5", "D"}}));
    EXPECT_EQ(logic.renameCount(), 0);
    EXPECT_EQ(lines().size(), 3u);
}

TEST_F(RenameRunHostTest, escDuringARunStopsBeforeTheNextRename) {
    logic.onRename([](int, const std::string&) { DriveStop::press(); });
    const auto result = run({{3, "Audio 3", "Guitar"}, {5, "Audio 5", "Keys"}, {6, "Audio 6", "Pad"}});
    EXPECT_TRUE(result.halted);
    EXPECT_EQ(result.applied, 1);
    EXPECT_EQ(result.haltReason, "Stopped: you pressed Esc.");
    EXPECT_EQ(result.notAttempted.size(), 2u);
    EXPECT_EQ(logic.trackName(3), "Guitar");
    EXPECT_EQ(logic.trackName(5), "Audio 5");
    EXPECT_EQ(lines().size(), 1u);
}

}  // namespace
}  // namespace tavrel::test

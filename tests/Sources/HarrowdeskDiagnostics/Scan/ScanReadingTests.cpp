// Reading the simulated Logic into the scan model: re-reads and their
// sentences, Esc, folder members, written names, and what the open-projects
// watcher does when Logic quits.

#include "StudioTest.h"

#include "QVXCore/Logic/RenameAuditLog.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarMenu.h"

#include <gmock/gmock.h>

namespace tavrel::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ScanReadingTest : public test::StudioTest {};

TEST_F(ScanReadingTest, TheScanActionReadsDaduvoruFromTheSimulatedLogic) {
    startStudio();
    ScanViewModel model;
    model.scanWhatIsOpen(std::nullopt);
    settle();

    ASSERT_TRUE(model->scan);
    const auto& read = *model->scan;
    EXPECT_FALSE(read.failure) << *read.failure;
    EXPECT_EQ(read.attempts, 1);
    EXPECT_EQ(read.projectName, "daduvoru");
    EXPECT_EQ(read.projectTrackCount, 16);
    EXPECT_EQ(model->rows.size(), 16u);
    EXPECT_EQ(model->rows[5].track.parentFolder, 5);
    EXPECT_EQ(model->stackMembers, (std::map<int, std::vector<int>>{{5, {6}}}));
    EXPECT_FALSE(model->stackProblem);
    EXPECT_FALSE(model->isScanning);
    EXPECT_TRUE(model->nameReveal && model->nameReveal->suggestions);
    EXPECT_EQ(MenuBarMenu::statusLine(model), "daduvoru — Logic");
    EXPECT_EQ(model.defaultIncluded(), model->included);
}

TEST_F(ScanReadingTest, AListThatNeverReadsCompletelyIsReadFiveTimes) {
    // Longer than a screen, and the project file counts two tracks more.
    auto session = longSession(40);
    startStudio(session);
    session.tracks.resize(42);
    ASSERT_TRUE(platform::SimulatedStudio::saveProject(studio->logicProjectFile(), session));

    ScanViewModel model;
    model.scan();
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->attempts, 5);
    EXPECT_FALSE(model->scan->complete);
    ASSERT_FALSE(model->scan->warnings.empty());
    EXPECT_EQ(model->scan->warnings.front(), "Read 5 times; the list still did not read completely.");
    EXPECT_EQ(model->rows.size(), 40u);
}

TEST_F(ScanReadingTest, EscStopsTheReadsAndSaysSo) {
    startStudio(longSession(40));
    studio->logic()->onScroll([] { DriveStop::press(); });
    ScanViewModel model;
    model.scan();
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->attempts, 1);
    EXPECT_THAT(model->scan->warnings,
                ::testing::Contains("Stopped: you pressed Esc. The track list may not be complete."));
    EXPECT_FALSE(model->isScanning);
}

TEST_F(ScanReadingTest, AStackLeftOutOfTheMembersMeansNothingIsGrouped) {
    // 3 and 7 are open stacks holding the track after them.
    auto session = longSession(20, 3);
    session.tracks[6].folder = true;
    session.tracks[7].parent = 7;
    startStudio(session);
    const auto read = ScanViewModel::readLogicSession({}).first;
    ASSERT_FALSE(read.failure);

    const struct {
        const char* name;
        StackMembers::Map answer;
        std::optional<std::string> problem;
    } cases[] = {
        {"both read", {{3, {4}}, {7, {8}}}, std::nullopt},
        {"one left out", {{3, {4}}}, "stack 7 not read"},
        {"both left out", {}, "stacks 3, 7 not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FolderMemory::forgetAll();
        auto copy = read;
        const auto membership = ScanViewModel::readFolderMembers(
            copy, [&](TrackListSurface&) { return StackMembers::Result{c.answer, std::nullopt}; });
        EXPECT_EQ(membership.error, c.problem);
        EXPECT_EQ(membership.members.has_value(), !c.problem);

        ScanViewModel model;
        model.storeLogicScan(copy, membership, false);
        if (c.problem)
            EXPECT_EQ(model->stackProblem, "Which tracks are in each folder could not be read (" + *c.problem +
                                               "), so nothing is grouped.");
        else
            EXPECT_FALSE(model->stackProblem);
    }
}

TEST_F(ScanReadingTest, WrittenNamesAreTheVerifiedNewNamesOfTheSameProject) {
    ScanViewModel model;
    const auto entry = [](std::optional<std::string> project, std::string after, bool verified) {
        AuditEntry e;
        e.timestamp = platform::clock().now();
        e.projectName = std::move(project);
        e.trackNumber = 1;
        e.before = "Audio 1";
        e.after = std::move(after);
        e.verified = verified;
        return e;
    };
    for (const auto& e : {entry("daduvoru", "Kick", true), entry("daduvoru", "Snare", false),
                          entry("daduvoru", "(unchanged)", true), entry("other", "Bass", true),
                          entry(std::nullopt, "Keys", true)})
        ASSERT_TRUE(model.auditLog().append(e).has_value());

    auto read = DemoSession::scan();
    EXPECT_EQ(model.writtenNamesFor(read), (std::set<std::string>{"Kick"}));
    read.projectName.reset();
    EXPECT_TRUE(model.writtenNamesFor(read).empty());
}

TEST_F(ScanReadingTest, LogicQuittingClearsTheSessionAndScanningThenSaysNothingIsOpen) {
    startStudio();
    ScanViewModel model;
    auto& watcher = OpenProjectsWatcher::shared();
    watcher.setSession(&model);
    model.scanWhatIsOpen(std::nullopt);
    settle();
    ASSERT_TRUE(model->scan);

    studio->quitLogic();
    watcher.noticeWorkspace();
    settle();
    EXPECT_FALSE(model->scan);
    EXPECT_TRUE(model->rows.empty());
    EXPECT_EQ(watcher.note(), "Logic Pro quit.");

    model.scanWhatIsOpen(std::nullopt);
    settle();
    EXPECT_EQ(watcher.note(), "Nothing is open in Logic, Live or Pro Tools.");
    EXPECT_FALSE(model->scan);

    // Starting Logic again clears the note about it quitting.
    watcher.setNote("Logic Pro quit.");
    studio->startLogic();
    watcher.noticeWorkspace();
    settle();
    EXPECT_FALSE(watcher.note());
}

}  // namespace
}  // namespace tavrel::app

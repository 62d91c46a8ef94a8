#include "Sources/HarrowdeskDiagnostics/Diagnostics/DiagnosticsViewModel.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

// The model over a fake platform: runs and reads wait in `jobs` until the
// test runs them; the save panel answers `chosen`.
class DiagnosticsViewModelTest : public ::testing::Test {
protected:
    DiagnosticsViewModel::Environment environment() {
        DiagnosticsViewModel::Environment env;
        env.snapshot = [this] {
            ++snapshots;
            return PermissionSnapshot{};
        };
        env.liveStatus = [] { return DiagnosticsViewModel::LiveStatus{}; };
        env.proToolsStatus = [] { return DiagnosticsViewModel::ProToolsStatus{}; };
        env.run = [this](const DiagnosticRunner::Options& options) {
            runs.push_back(options);
            return nextReport;
        };
        env.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        env.chooseSaveLocation = [this](const DiagnosticsViewModel::SaveRequest& request) {
            EXPECT_EQ(request.proposedName, "harrowdesk-diagnostics.md");
            return chosen;
        };
        env.updateLiveScript = [this] {
            ++scriptUpdates;
            return true;
        };
        return env;
    }
    void runJobs() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        MainQueue::drain();
    }
    ~DiagnosticsViewModelTest() override { MainQueue::resetForTests(); }

    std::deque<std::function<void()>> jobs;
    std::vector<DiagnosticRunner::Options> runs;
    DiagnosticReport nextReport;
    std::optional<fs::path> chosen;
    int snapshots = 0;
    int scriptUpdates = 0;
    test::TempDir dir;
};

TEST_F(DiagnosticsViewModelTest, TwoQuickRunsStartOneWithTheOptionsOfItsStart) {
    DiagnosticsViewModel model(environment(), false);
    EXPECT_EQ(scriptUpdates, 0);
    EXPECT_FALSE(model.scriptUpdated());
    model.setKeepAudioFileNames(true);
    model.run();
    model.run();
    model.setKeepAudioFileNames(false);
    EXPECT_TRUE(model.isRunning());
    const int before = snapshots;
    runJobs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].keepAudioFileNames);
    EXPECT_EQ(runs[0].axOptions.maxNodes, 20000);
    EXPECT_FALSE(model.isRunning());
    EXPECT_TRUE(model.report());
    EXPECT_EQ(model.reportMarkdown(), model.report()->markdown());
    EXPECT_GT(snapshots, before) << "permissions re-read after the run";

    DiagnosticsViewModel app(environment(), true);
    EXPECT_TRUE(app.scriptUpdated());
}

TEST_F(DiagnosticsViewModelTest, SavesMarkdownWithItsJSONBeside) {
    DiagnosticsViewModel model(environment(), false);
    model.saveReport();  // no report: nothing, no panel
    model.run();
    runJobs();
    struct Case {
        const char* chosen;
        const char* json;
    };
    for (const auto& c : {Case{"report.md", "report.json"}, Case{"a.b.md", "a.b.json"}, Case{"plain", "plain.json"}}) {
        chosen = dir / c.chosen;
        model.saveReport();
        EXPECT_FALSE(model.lastError()) << *model.lastError();
        EXPECT_EQ(Files::read(dir / c.chosen), model.reportMarkdown());
        const auto json = Files::read(dir / c.json);
        ASSERT_TRUE(json) << c.json;
        EXPECT_TRUE(DiagnosticReport::fromJSON(*json));
    }
    chosen.reset();
    model.saveReport();  // cancelled: nothing changes
    EXPECT_FALSE(model.lastError());
}

TEST_F(DiagnosticsViewModelTest, FailedSaveSaysWhyAndTheNextSuccessClearsIt) {
    DiagnosticsViewModel model(environment(), false);
    model.run();
    runJobs();
    // A folder that cannot hold the file: under a plain file, and (for
    // anyone but root) a read-only folder.
    ASSERT_TRUE(Files::writeAtomically(dir / "file", "x"));
    std::vector<fs::path> places{dir / "file" / "report.md"};
    if (::geteuid() != 0) {
        fs::create_directory(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        places.push_back(dir / "locked" / "report.md");
    }
    for (const auto& place : places) {
        chosen = place;
        model.saveReport();
        ASSERT_TRUE(model.lastError());
        EXPECT_TRUE(model.lastError()->starts_with("Could not save: ")) << *model.lastError();
        EXPECT_GT(model.lastError()->size(), std::string("Could not save: ").size());
    }
    chosen = dir / "report.md";
    model.saveReport();
    EXPECT_FALSE(model.lastError());
    if (fs::exists(dir / "locked")) fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST_F(DiagnosticsViewModelTest, ReportThatCannotBeJSONStillSavesItsMarkdown) {
    nextReport.captureScaleFactor = std::nan("");
    DiagnosticsViewModel model(environment(), false);
    model.run();
    runJobs();
    chosen = dir / "report.md";
    model.saveReport();
    EXPECT_TRUE(fs::exists(dir / "report.md"));
    EXPECT_FALSE(fs::exists(dir / "report.json"));
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->starts_with("Could not save: The number at captureScaleFactor"));
}

TEST_F(DiagnosticsViewModelTest, PinnedLiveLeavesProToolsToRefresh) {
    auto env = environment();
    env.proToolsStatus = [] { return DiagnosticsViewModel::ProToolsStatus{true, true}; };
    DiagnosticsViewModel model(env, false);
    EXPECT_EQ(model.proTools(), (DiagnosticsViewModel::ProToolsStatus{true, true}));
    model.pinLive({true, true, true, false});
    EXPECT_EQ(model.proTools(), DiagnosticsViewModel::ProToolsStatus{});
    model.pinProTools(DiagnosticsViewModel::ProToolsStatus{true, false});
    model.refreshDAWStatus();
    EXPECT_EQ(model.proTools(), (DiagnosticsViewModel::ProToolsStatus{true, false}));
    model.pinProTools(std::nullopt);
    model.refresh();
    runJobs();
    EXPECT_EQ(model.proTools(), DiagnosticsViewModel::ProToolsStatus{}) << "pinned Live: no Pro Tools read";
    EXPECT_EQ(model.live(), (DiagnosticsViewModel::LiveStatus{true, true, true, false}));

    int changes = 0;
    model.onChange([&] { ++changes; });
    model.refresh();
    runJobs();
    EXPECT_EQ(changes, 0) << "nothing changed, nothing published";
}

}  // namespace
}  // namespace tavrel::app

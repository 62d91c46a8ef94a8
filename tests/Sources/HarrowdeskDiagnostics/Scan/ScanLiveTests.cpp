// The scan model and Live: the link states and their line, the re-checks
// while the link is unknown, reading through our script (running on the
// stub of Live) or from the saved set, and renames through the script.

#include "StudioTest.h"

#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/LiveFixtures.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Live/ScriptHost.h"
#include "QVXCore/Support/Files.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using Kind = LiveBridgeState::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ScanLiveTest : public test::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        if (const char* home = std::getenv("HOME")) savedHome = home;
        platform::setWorkspace(workspace);
    }
    void TearDown() override {
        host.reset();
        setenv("HOME", savedHome.c_str(), 1);
        platform::resetWorkspace();
        StudioTest::TearDown();
    }

    fs::path manifest() const {
        return RemoteScriptInstaller::installedFolder() / RemoteScriptInstaller::manifestFileName;
    }
    // The script's manifest in Live's User Library; its modification time.
    platform::WallTime installScript() {
        fs::create_directories(manifest().parent_path());
        std::ofstream(manifest()) << R"({"version": 12})";
        return std::chrono::file_clock::to_sys(fs::last_write_time(manifest()));
    }
    void liveRunning(std::optional<platform::WallTime> launched) {
        platform::RunningApplication live;
        live.pid = 777;
        live.bundleIdentifier = "com.ableton.live";
        live.localizedName = "Live";
        live.launchDate = launched;
        workspace->add(live);
    }
    // Our script running on the stub of Live, in the home folder of this test.
    bool startScript() {
        if (!test::ScriptHost::pythonAvailable()) return false;
        host.emplace();
        if (!host->ready()) return false;
        setenv("HOME", host->home().c_str(), 1);
        installScript();
        return true;
    }
    std::vector<std::string> hostNames() {
        std::vector<std::string> names;
        const auto state = host->state();
        for (const auto& track : state["tracks"]) names.push_back(track["name"].get<std::string>());
        return names;
    }
    // A Live session read from a saved file, not the sample.
    void showLive(const std::vector<std::string>& names) {
        std::vector<LiveTrack> tracks;
        for (const auto& name : names)
            tracks.emplace_back(int(tracks.size()) + 1, name, false, false, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt);
        SessionScan scan(tracks, int(tracks.size()), "Night", fs::path("/tmp/Night.als"), {}, std::nullopt, true, 0,
                         {}, std::nullopt);
        model.stage(scan, {}, std::nullopt, {}, DAWKind::ableton);
        model.update([](ScanViewModel::State& s) { s.isSample = false; });
    }

    std::string savedHome;
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::optional<test::ScriptHost> host;
    ScanViewModel model;
};

// ---- link states ----

TEST_F(ScanLiveTest, WithoutAnAnsweringScriptTheLinkSaysWhatIsMissing) {
    EXPECT_EQ(ScanViewModel::liveLinkState({}).kind, Kind::notInstalled);
    const auto written = installScript();
    EXPECT_EQ(ScanViewModel::liveLinkState({}).kind, Kind::notRunning);
    liveRunning(written - std::chrono::seconds(1));
    EXPECT_EQ(ScanViewModel::liveLinkState({}).kind, Kind::needsRestart);
}

TEST_F(ScanLiveTest, LiveNeedsARestartOnlyWhenStartedBeforeTheManifestWasWritten) {
    struct Case {
        const char* what;
        std::optional<int> launchedBefore;  // seconds before the manifest; none: Live not running
        bool manifest;
        bool restart;
    };
    const Case cases[] = {
        {"started a second before", 1, true, true},
        {"started the same instant", 0, true, false},
        {"started a second after", -1, true, false},
        {"Live not running", std::nullopt, true, false},
        {"no manifest", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& app : workspace->runningApplications()) workspace->remove(app.pid);
        fs::remove_all(manifest().parent_path());
        const auto written = installScript();
        if (!c.manifest) fs::remove(manifest());
        if (c.launchedBefore) liveRunning(written - std::chrono::seconds(*c.launchedBefore));
        EXPECT_EQ(ScanViewModel::liveNeedsRestart(), c.restart);
    }
}

TEST_F(ScanLiveTest, TheOpenSetMatchesOnlyWithTheSameNamesInTheSameOrder) {
    if (!startScript()) GTEST_SKIP() << "the script does not run here";
    const auto names = hostNames();
    ASSERT_EQ(names.size(), 7u);
    auto reordered = names;
    std::swap(reordered[1], reordered[2]);
    struct Case {
        const char* what;
        std::vector<std::string> page;
        LiveBridgeState link;
    };
    const Case cases[] = {
        {"the same set", names, {Kind::matching, {}}},
        {"another order", reordered, LiveBridgeState::differentSet(7, 7)},
        {"a page read without tracks", {}, LiveBridgeState::differentSet(7, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScanViewModel::liveLinkState(c.page), c.link);
    }
    EXPECT_EQ(LiveBridgeState::differentSet(3, 0).text,
              "The set open in Live is not the saved file on this page (3 tracks there, 0 here). Open this set in "
              "Live, save it, and read it again.");

    // The model's check of a Live session takes the names of its read.
    showLive(names);
    model.checkOpenLiveSet();
    settle();
    EXPECT_EQ(model->liveBridge.kind, Kind::matching);
}

TEST_F(ScanLiveTest, TheLiveLineFollowsTheLinkAndTheConnectMessage) {
    struct Case {
        const char* what;
        LiveBridgeState link;
        std::optional<std::string> message;
        bool liveRuns;
        std::string line;
    };
    const Case cases[] = {
        {"message hidden once matching", {Kind::matching, {}}, "Connected in slot 2.", false, "Connected to Live."},
        {"message while unknown", {Kind::unknown, {}}, "Connected in slot 2.", false, "Connected in slot 2."},
        {"unknown", {Kind::unknown, {}}, std::nullopt, false, "Checking Live…"},
        {"not installed",
         {Kind::notInstalled, {}},
         std::nullopt,
         false,
         "Live isn't connected yet. Press set up: Tavrel connects it for you."},
        {"closed",
         {Kind::notRunning, {}},
         std::nullopt,
         false,
         "Live is closed. Press set up: Tavrel opens Live and connects it."},
        {"open without the script",
         {Kind::notRunning, {}},
         std::nullopt,
         true,
         "Live isn't using Tavrel's script yet. Press set up: Tavrel picks it in Live's settings for you."},
        {"needs restart",
         {Kind::needsRestart, {}},
         std::nullopt,
         false,
         "Live was open before Tavrel's script was there. Press set up: Tavrel restarts Live (it asks to save "
         "first) and connects it."},
        {"another set", LiveBridgeState::differentSet(3, 0), std::nullopt, false,
         LiveBridgeState::differentSet(3, 0).text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& app : workspace->runningApplications()) workspace->remove(app.pid);
        if (c.liveRuns) liveRunning(std::nullopt);
        model.update([&](ScanViewModel::State& s) {
            s.liveBridge = c.link;
            s.liveConnectMessage = c.message;
        });
        EXPECT_EQ(model.liveStatusText(), c.line);
    }
}

// A bridge folder whose files answer nothing: every try fails, the link is unknown.
TEST_F(ScanLiveTest, WhileTheLinkStaysUnknownOneRecheckIsQueuedAtATime) {
    installScript();
    const auto bridge = AbletonBridge::directory();
    fs::create_directories(bridge);
    std::ofstream(bridge / "live.sock") << "";
    std::ofstream(bridge / "live.token") << "token";
    showLive({"Kick"});

    for (int check = 0; check < 3; ++check) model.checkOpenLiveSet();
    MainQueue::drain();
    EXPECT_EQ(model->liveBridge.kind, Kind::unknown);
    EXPECT_TRUE(model->liveRecheckQueued);
    EXPECT_EQ(MainScheduler::pendingJobs(), 1u);

    // The re-check runs, finds the link still unknown and queues the next.
    (*clock).advance(platform::Seconds(3));
    EXPECT_EQ(MainScheduler::runDue(), 1u);
    MainQueue::drain();
    EXPECT_TRUE(model->liveRecheckQueued);
    EXPECT_EQ(MainScheduler::pendingJobs(), 1u);

    // A Logic session ends them.
    model.update([](ScanViewModel::State& s) { s.sessionDAW = DAWKind::logic; });
    (*clock).advance(platform::Seconds(3));
    MainScheduler::runDue();
    MainQueue::drain();
    EXPECT_FALSE(model->liveRecheckQueued);
    EXPECT_EQ(MainScheduler::pendingJobs(), 0u);
}

TEST_F(ScanLiveTest, ConnectingRunsOnceAtATimeAndEndsWithACheck) {
    int connects = 0;
    model.setLiveConnector([&] {
        ++connects;
        return std::string("Connected in slot 2.");
    });
    model.update([](ScanViewModel::State& s) { s.isConnectingLive = true; });
    model.connectLiveScript(false);
    EXPECT_EQ(connects, 0);
    model.update([](ScanViewModel::State& s) { s.isConnectingLive = false; });
    showLive({"Kick"});
    model.connectLiveScript(false);
    settle();
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(model->isConnectingLive);
    EXPECT_EQ(model->liveConnectMessage, "Connected in slot 2.");
    EXPECT_EQ(model->liveBridge.kind, Kind::notInstalled);  // the check that followed
}

TEST_F(ScanLiveTest, AFailedInstallConnectsNothingAndSaysWhy) {
    int connects = 0;
    model.setLiveConnector([&] {
        ++connects;
        return std::string("connected");
    });
    setSettingValue(RemoteScriptInstaller::resourcesSettingKey, (Places::productSupport() / "nowhere").string());
    model.connectLiveScript(true);
    settle();
    EXPECT_EQ(connects, 0);
    ASSERT_TRUE(model->liveConnectMessage);
    EXPECT_FALSE(model->liveConnectMessage->empty());
}

// Without a connector of the test's own, the model connects through Live's
// settings: the script installed from the resources, no Live running.
TEST_F(ScanLiveTest, ConnectingWithoutLiveRunningSaysToOpenLive) {
    setSettingValue(RemoteScriptInstaller::resourcesSettingKey, (fs::path(TAVREL_SOURCE_DIR) / "Resources").string());
    model.connectLiveScript(false);
    settle();
    EXPECT_EQ(model->liveConnectMessage, "The script is not installed.");
    model.connectLiveScript(true);
    settle();
    EXPECT_EQ(model->liveConnectMessage, "Installed. Open Live, then press connect.");
}

// ---- reading ----

TEST_F(ScanLiveTest, AnUnsavedSetWithTheScriptOffHasNothingToRead) {
    model.scanLiveThroughScript(std::nullopt, "Untitled");
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->failure,
              "\"Untitled\" has not been saved yet, and Tavrel's script is not on in Live, so there is nothing to "
              "read. Save the set in Live, or turn the script on in Settings › Ableton Live.");
    EXPECT_EQ(model->lastScan, std::nullopt);
    EXPECT_EQ(model->sessionDAW, DAWKind::ableton);
    EXPECT_FALSE(model->isScanning);
}

TEST_F(ScanLiveTest, ASavedSetIsReadFromItsFileWithoutReturnTracks) {
    const auto set = Places::productSupport() / "Night.als";
    fs::create_directories(set.parent_path());
    ASSERT_TRUE(Files::writeAtomically(set, test::gzipped(test::fixtureSet)));
    // The script is off, so the read falls back to the saved file.
    model.scanLiveThroughScript(set, "Night");
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->failure, std::nullopt);
    EXPECT_EQ(model->scan->anchorStrategy, "Ableton Live set file");
    std::vector<std::string> names;
    for (const auto& track : model->scan->tracks) names.push_back(track.name);
    EXPECT_THAT(names, ElementsAre("Drums", "1-Kick Loop", "Lead Synth", "Vox Chop"));
    EXPECT_EQ(model->scan->tracks[1].parentFolder, 1);
    EXPECT_EQ(model->scan->tracksWithRegions, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(model->liveBridge.kind, Kind::notInstalled);
}

TEST_F(ScanLiveTest, TheScriptReadsTheOpenSetAndTheLinkThenMatches) {
    if (!startScript()) GTEST_SKIP() << "the script does not run here";
    model.scanLiveThroughScript(std::nullopt, "daduvoru");
    settle();
    ASSERT_TRUE(model->scan);
    EXPECT_EQ(model->scan->anchorStrategy, "Tavrel's script in Live");
    EXPECT_EQ(model->scan->tracks.size(), 7u);
    EXPECT_EQ(model->scan->tracks[1].parentFolder, 1);  // Kick in Drums
    // Regions are arrangement clips: Bass and Vox have them, Kick and Snare
    // only session clips.
    EXPECT_EQ(model->scan->tracksWithRegions, (std::set<int>{4, 5}));
    ASSERT_TRUE(model->sessionSummary);
    EXPECT_EQ(model->sessionSummary->trackCount, 7);
    EXPECT_EQ(model->liveBridge.kind, Kind::matching);
}

// ---- renames ----

TEST_F(ScanLiveTest, RenamesReadBackAsLiveShowsThemAndClipsTakeTheTracksName) {
    if (!startScript()) GTEST_SKIP() << "the script does not run here";
    model.scanLiveThroughScript(std::nullopt, "daduvoru");
    settle();
    ASSERT_EQ(model->liveBridge.kind, Kind::matching);
    model.update([](ScanViewModel::State& s) {
        s.edits = {{4, "Bass Line"}, {5, "##Kick"}};
        s.included = {4, 5};
        s.nameRegionsAfterTracks = true;
    });
    std::optional<RenameRun> finished;
    ASSERT_TRUE(model.applyNamesInLive([&](const RenameRun& run) { finished = run; }));
    settle();
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->outcomes.size(), 2u);
    EXPECT_TRUE(finished->outcomes[1].succeeded());
    EXPECT_EQ(finished->outcomes[1].nameAfter, "05Kick");
    EXPECT_EQ(finished->applied, 2);
    // Bass has a session and an arrangement clip, Vox one take.
    EXPECT_THAT(finished->notes, ElementsAre("Named 3 clip(s) after their track, each read back."));
    EXPECT_EQ(model->openStatus, "Renamed in Live — save the set in Live to keep the names.");
    EXPECT_EQ(model->scan->tracks[4].name, "05Kick");
    const auto names = hostNames();
    EXPECT_EQ(names[3], "Bass Line");
    EXPECT_EQ(names[4], "05Kick");
    const auto audit = model.auditLog().recent(10);
    ASSERT_EQ(audit.size(), 4u);
    EXPECT_EQ(audit[1].before, "(clips)");
    EXPECT_EQ(audit[1].note, "Ableton Live: 2 clip(s) named after the track");
}

TEST_F(ScanLiveTest, AnUnreachableScriptHaltsTheRunBeforeAnyRename) {
    showLive({"Kick", "Snare"});
    model.update([](ScanViewModel::State& s) {
        s.liveBridge = {Kind::matching, {}};
        s.edits = {{1, "Kick In"}};
        s.included = {1};
        s.nameRegionsAfterTracks = true;
    });
    std::optional<RenameRun> finished;
    ASSERT_TRUE(model.applyNamesInLive([&](const RenameRun& run) { finished = run; }));
    settle();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->halted);
    EXPECT_EQ(finished->haltReason,
              "Live could not be reached through Tavrel's script: notRunning. Nothing was renamed.");
    EXPECT_THAT(finished->outcomes, IsEmpty());
    EXPECT_EQ(finished->notAttempted.size(), 1u);
    EXPECT_THAT(finished->notes, ElementsAre("Named 0 clip(s) after their track, each read back."));
    EXPECT_THAT(model.auditLog().recent(10), IsEmpty());
}

TEST_F(ScanLiveTest, RenamesStartOnlyWhileTheSetMatches) {
    showLive({"Kick"});
    model.update([](ScanViewModel::State& s) {
        s.edits = {{1, "Kick In"}};
        s.included = {1};
    });
    for (const auto& link : {LiveBridgeState{Kind::unknown, {}}, LiveBridgeState{Kind::notRunning, {}},
                             LiveBridgeState::differentSet(2, 1)}) {
        model.update([&](ScanViewModel::State& s) { s.liveBridge = link; });
        EXPECT_FALSE(model.applyNamesInLive());
        EXPECT_FALSE(model->isApplying);
    }
}

}  // namespace
}  // namespace tavrel::app

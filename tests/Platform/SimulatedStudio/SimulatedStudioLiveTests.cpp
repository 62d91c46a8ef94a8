// The studio's Live: our script under python3 on the stub with the set saved
// in the sandbox, Live listed and windowed as the readers of open projects
// see it, the log it keeps, and the child reaped however Live goes.

#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "Platform/System/Clock.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/AbletonSetReader.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/LiveExport/LiveVersion.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;

StudioSession logicSession() {
    StudioSession session;
    session.projectName = "sketch";
    session.tracks = {{.name = "Keys", .regions = true}};
    return session;
}

// A group with two members, loose tracks after it, clips and colours; more
// tracks than Live's window shows at once.
StudioSession liveSet() {
    StudioSession set;
    set.projectName = "Night Drive";
    set.tempo = 124;
    set.tracks.push_back({.name = "Drums", .folder = true, .colourIndex = 2});
    set.tracks.push_back({.name = "Kick", .parent = 1, .regions = true, .colourIndex = 3, .clips = {"Kick A"}});
    set.tracks.push_back(
        {.name = "Snare", .parent = 1, .regions = true, .audio = true, .colourIndex = 4, .clips = {"snr", "snr 2"}});
    for (int n = 4; n <= 16; ++n)
        set.tracks.push_back({.name = "Layer " + std::to_string(n), .regions = n % 2 == 0, .colourIndex = n});
    set.tracks.push_back({.name = "Vox & \"Dbl\"", .regions = true, .audio = true, .colourIndex = 40});
    return set;
}

bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

class StudioLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 here";
    }
    StudioLive live(std::string python = "/usr/bin/python3") {
        const fs::path source(TAVREL_SOURCE_DIR);
        StudioLive live{.set = liveSet(), .home = Places::home(), .stub = source / "Platform/SimulatedLive/stub_live"};
        live.python = std::move(python);
        live.installScript = [source]() -> std::optional<fs::path> {
            if (!RemoteScriptInstaller::install(source / "Resources/AbletonRemoteScript/Tavrel").succeeded())
                return std::nullopt;
            return RemoteScriptInstaller::remoteScriptsFolder();
        };
        return live;
    }
    void start(StudioLive live) {
        studio = std::make_unique<SimulatedStudio>(
            Places::productSupport() / "Simulated DAWs",
            SimulatedStudio::Sessions{.logic = logicSession(), .live = std::move(live)});
        studio->install();
    }
    void TearDown() override { studio.reset(); }

    ScopedManualClock clock;
    std::unique_ptr<SimulatedStudio> studio;
};

TEST_F(StudioLiveTest, LiveRunsOurScriptOnTheSavedSet) {
    start(live());
    EXPECT_FALSE(studio->liveRunning());
    studio->startLive();
    ASSERT_TRUE(studio->liveRunning());

    // The script runs from Live's User Library, where the installer put it.
    EXPECT_TRUE(RemoteScriptInstaller::isInstalled());
    EXPECT_TRUE(AbletonBridge::isAvailable(AbletonBridge::directory()));

    // The set file reads back through our reader as the set was given.
    const auto file = *studio->liveSetFile();
    EXPECT_EQ(file, Places::productSupport() / "Simulated DAWs/Night Drive Project/Night Drive.als");
    const auto saved = AbletonSetReader::read(file);
    ASSERT_TRUE(saved) << saved.error().message;
    const auto given = liveSet();
    ASSERT_EQ(saved->tracks.size(), given.tracks.size());
    EXPECT_EQ(saved->tempo, 124);
    for (std::size_t i = 0; i < given.tracks.size(); ++i) {
        SCOPED_TRACE(given.tracks[i].name);
        EXPECT_EQ(saved->tracks[i].name, given.tracks[i].name);
        EXPECT_EQ(saved->tracks[i].colorIndex, given.tracks[i].colourIndex);
        EXPECT_EQ(saved->tracks[i].groupId.has_value(), given.tracks[i].parent.has_value());
    }
    EXPECT_EQ(saved->tracks[1].groupId, saved->tracks[0].id);
    EXPECT_EQ(saved->tracks[2].samples.size(), 2u);

    // The stub opened that file: names, groups, colours and clips.
    const auto state = studio->liveScript()->state();
    ASSERT_EQ(state["tracks"].size(), given.tracks.size());
    EXPECT_EQ(state["tracks"][2]["group"], "Drums");
    EXPECT_EQ(state["tracks"][2]["color_index"], 4);
    EXPECT_EQ(state["tracks"][2]["arrangement"].size(), 2u);
    EXPECT_EQ(state["tracks"][2]["arrangement"][1][0], "snr 2");
    EXPECT_EQ(state["tracks"][16]["name"], "Vox & \"Dbl\"");
    EXPECT_EQ(state["tempo"], 124);

    // Live runs, its window titled with the set, showing only the rows that fit.
    const auto running = OpenProjects::runningApplication(DAWKind::ableton);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->pid, SimulatedStudio::livePid);
    EXPECT_EQ(running->version, "12.1.5");
    // Started after our script was put in place: no restart is needed for it.
    EXPECT_EQ(running->launchDate, clock->now());
    auto* window = studio->live();
    EXPECT_EQ(window->windowNode()->getAs<std::string>("AXTitle"),
              "Night Drive [Night Drive Project] - Ableton Live 12 Suite");
    EXPECT_TRUE(window->titleBarFrame(0));
    EXPECT_FALSE(window->titleBarFrame(16));

    // What Live logged on starting: our control surface and the set it loaded.
    const auto log = OpenProjects::fromLiveLog(Places::inHome("Library/Preferences/Ableton"), "12.1.5",
                                               [](const auto& folders, const auto& version) {
                                                   return LiveVersion::preferencesFolder(folders, version);
                                               });
    ASSERT_TRUE(log);
    EXPECT_EQ(OpenProjects::liveLogSets(*log), std::vector<fs::path>{file});
    EXPECT_EQ(OpenProjects::liveControlSurfaces(*log), std::vector<std::string>{"Tavrel"});

    // The open projects: Logic's, then Live's set with its file found through the log.
    const auto open = OpenProjects::current(false);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].daw, DAWKind::logic);
    EXPECT_EQ(open[1], (OpenProject{DAWKind::ableton, "Night Drive", file, false, true}));
}

TEST_F(StudioLiveTest, TheWindowFollowsTheSetAsLiveRedraws) {
    start(live());
    studio->startLive();
    ASSERT_TRUE(studio->liveRunning());
    auto* window = studio->live();
    const auto barName = [&](std::size_t row) {
        const auto children = window->windowNode()->children().front()->children();
        return children.at(row)->getAs<std::string>("AXValue").value_or("");
    };
    EXPECT_EQ(barName(1), "Kick");
    // A drop on the window moves the track in the stub's set.
    ASSERT_TRUE(studio->liveScript()->moveTrack(3, std::nullopt));
    clock->sleep(Seconds(0.1));  // Live redraws at a sleep after time moved
    clock->sleep(Seconds(0));
    EXPECT_EQ(barName(3), "Layer 5");
}

TEST_F(StudioLiveTest, TheScriptIsReapedOnQuitAndWhenTheStudioGoes) {
    start(live());
    studio->startLive();
    ASSERT_TRUE(studio->liveRunning());
    const pid_t first = studio->liveScript()->pid();
    studio->quitLive();
    EXPECT_FALSE(studio->liveRunning());
    EXPECT_TRUE(reaped(first));
    EXPECT_FALSE(OpenProjects::runningApplication(DAWKind::ableton));
    EXPECT_TRUE(OpenProjects::current(false).size() == 1);

    // Started again, the log gains a start; the studio's end reaps it.
    const auto startsLogged = [&] {
        const auto log = Files::read(*studio->liveLogFile()).value_or("");
        std::size_t starts = 0;
        for (auto at = log.find("Started: Live"); at != std::string::npos; at = log.find("Started: Live", at + 1))
            ++starts;
        return starts;
    };
    const auto before = startsLogged();
    studio->startLive();
    ASSERT_TRUE(studio->liveRunning());
    const pid_t second = studio->liveScript()->pid();
    EXPECT_NE(second, first);
    EXPECT_EQ(startsLogged(), before + 1);
    studio.reset();
    EXPECT_TRUE(reaped(second));
}

TEST_F(StudioLiveTest, AScriptThatDiedAnswersNothingAndLiveStillQuits) {
    start(live());
    studio->startLive();
    ASSERT_TRUE(studio->liveRunning());
    auto* script = studio->liveScript();
    const pid_t pid = script->pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Asking a dead child fails; it does not take this process down.
    EXPECT_TRUE(script->state().is_null());
    EXPECT_FALSE(script->moveTrack(0, std::nullopt));
    clock->sleep(Seconds(0.1));  // Live's window redraws from nothing
    clock->sleep(Seconds(0));
    studio->quitLive();
    EXPECT_TRUE(reaped(pid));
}

TEST_F(StudioLiveTest, AScriptThatCannotStartLeavesLiveNotRunning) {
    start(live("/nonexistent/python3"));
    EXPECT_THROW(studio->startLive(), std::runtime_error);
    EXPECT_FALSE(studio->liveRunning());
    EXPECT_FALSE(OpenProjects::runningApplication(DAWKind::ableton));
    EXPECT_EQ(studio->liveScript(), nullptr);
}

TEST_F(StudioLiveTest, AStudioWithoutLiveHasNothingToStart) {
    studio = std::make_unique<SimulatedStudio>(Places::productSupport() / "Simulated DAWs",
                                               SimulatedStudio::Sessions{.logic = logicSession()});
    studio->install();
    studio->startLive();
    EXPECT_FALSE(studio->liveRunning());
    EXPECT_EQ(studio->liveSetFile(), std::nullopt);
    EXPECT_EQ(studio->liveLogFile(), std::nullopt);
}

}  // namespace
}  // namespace tavrel::platform

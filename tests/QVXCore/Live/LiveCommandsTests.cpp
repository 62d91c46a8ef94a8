// Connecting our script in Live: the simulated Live's Settings window with
// its Control Surface slots, and our script on the stub of Live started when
// the slot takes it, as Live starts a control surface.

#include "QVXCore/Live/LiveCommands.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/SimulatedLive/SimulatedLiveSettings.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "ScriptHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel {
namespace {

using namespace platform;
using Result = LiveCommands::ConnectResult;
using Case = Result::Case;
namespace fs = std::filesystem;

TEST(LiveConnectResult, SentencesAndReportWordings) {
    const struct {
        Result result;
        std::string message, description;
    } cases[] = {
        {Result::connected(2), "Connected — Tavrel is Control Surface 2 in Live, and it answers.",
         "connected — Control Surface 2 is Tavrel and the script answers"},
        {Result::tooOld(11), "Auto export needs Live 12 — this is Live 11.", "Live 11 — auto export needs Live 12"},
        {Result::tooOld(12), "Auto export needs Live 12.", "Live 12 — auto export needs Live 12"},
        {Result::mismatch("nothing"), "Stopped: the slot did not read back as Tavrel. Nothing else was changed.",
         "STOPPED: the slot reads nothing, not Tavrel"},
        {Result::of(Case::notListed),
         "Live was open when the script was installed, so it has not seen it yet. Quit and reopen Live, then press "
         "connect.",
         "Live does not list Tavrel yet — Live has to restart once to find it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.message(), c.message);
        EXPECT_EQ(c.result.description(), c.description);
    }
}

class LiveConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) savedHome = home;
        ax->setTrusted(true);
        setWorkspace(workspace);
        setWindowServer(windows);
        setEventPoster(events);
        live.emplace(*ax, *windows, *events);
        live->setSession({.tracks = [] { return std::vector<SimulatedLive::Track>{}; },
                          .selected = [] { return std::optional<std::size_t>(); },
                          .move = [](std::size_t, std::optional<std::size_t>) {}});
    }
    void TearDown() override {
        settings.reset();
        if (live) live->quit();
        host.reset();
        setenv("HOME", savedHome.c_str(), 1);
        resetEventPoster();
        resetWindowServer();
        resetWorkspace();
    }
    void installScript() {
        ASSERT_TRUE(RemoteScriptInstaller::install(fs::path(TAVREL_SOURCE_DIR) / "Resources/AbletonRemoteScript/Tavrel")
                        .succeeded());
    }
    // Live running with these slots; choosing Tavrel starts our script.
    void startLive(std::vector<std::string> slots, std::vector<std::string> surfaces = {"Tavrel"},
                   std::string version = "12.1.5") {
        live->attach(*workspace, "com.ableton.live", version);
        live->install();
        settings.emplace(*live, SimulatedLiveSettings::Options{
                                    .slots = std::move(slots),
                                    .surfaces = std::move(surfaces),
                                    .chosen = [this](int, const std::string& surface) {
                                        if (surface != "Tavrel" || !test::ScriptHost::pythonAvailable()) return;
                                        host.emplace();
                                        // The bridge is where the script's home puts it.
                                        setenv("HOME", host->home().c_str(), 1);
                                    }});
        settings->install();
    }

    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryWindowServer> windows = std::make_shared<MemoryWindowServer>();
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
    std::optional<SimulatedLive> live;
    std::optional<SimulatedLiveSettings> settings;
    std::optional<test::ScriptHost> host;
    std::string savedHome;
    std::vector<std::string> lines;
};

TEST_F(LiveConnectTest, TheScriptGoesInTheFirstFreeSlotAndAnswers) {
    if (!test::ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    installScript();
    startLive({"Other Surface", "None", "None"});
    const auto result = LiveCommands::connect(lines);
    ASSERT_EQ(result, Result::connected(2)) << result.description();
    EXPECT_EQ(settings->slots(), (std::vector<std::string>{"Other Surface", "Tavrel", "None"}));
    EXPECT_FALSE(settings->isOpen());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "pressed Live › Settings…: success");
    EXPECT_EQ(lines[1], "slots: 1=in use 2=None 3=None");  // another script's name stays out
    EXPECT_EQ(lines[2], "opening Control Surface 2: success");
    EXPECT_EQ(lines[3], "choosing Tavrel: success");
    EXPECT_EQ(lines[4], "Control Surface 2 reads Tavrel");
    EXPECT_TRUE(lines[5].starts_with("the script answers after ")) << lines[5];
    EXPECT_TRUE(lines[5].ends_with(": 7 tracks")) << lines[5];
    EXPECT_EQ(lines[6], "Settings closed: true");
}

// The endings that change nothing, or stop before Settings.
TEST_F(LiveConnectTest, EndingsWithoutAConnection) {
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::scriptNotInstalled));
    EXPECT_TRUE(lines.empty());
    installScript();
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::notRunning));

    startLive({"A", "B"});
    ax->setTrusted(false);
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::noAccessibility));
    ax->setTrusted(true);
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::full));
    EXPECT_EQ(settings->slots(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(settings->isOpen());
    EXPECT_EQ(lines.back(), "Settings closed: true");
}

TEST_F(LiveConnectTest, LiveElevenIsTooOld) {
    installScript();
    startLive({"None"}, {"Tavrel"}, "11.3.4");
    EXPECT_EQ(LiveCommands::connect(lines), Result::tooOld(11));
    EXPECT_EQ(lines, (std::vector<std::string>{"Live 11.3.4 is older than 12"}));
}

// Installed while Live ran: its menu lists no Tavrel; the menu is cancelled.
TEST_F(LiveConnectTest, AScriptLiveDoesNotListYetIsNotListed) {
    installScript();
    startLive({"None"}, {"Other Surface"});
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::notListed));
    EXPECT_EQ(settings->slots(), (std::vector<std::string>{"None"}));
    EXPECT_FALSE(settings->isOpen());
    EXPECT_EQ(lines, (std::vector<std::string>{"pressed Live › Settings…: success", "slots: 1=None",
                                                "opening Control Surface 1: success", "Settings closed: true"}));
}

// Chosen already but the script never answers: noAnswer after 8 s of the clock.
TEST_F(LiveConnectTest, AChosenScriptThatNeverAnswersIsNoAnswer) {
    installScript();
    startLive({"None", "Tavrel"});
    const auto start = clock->monotonicNow();
    EXPECT_EQ(LiveCommands::connect(lines), Result::of(Case::noAnswer));
    EXPECT_GE(clock->monotonicNow() - start, Seconds(8));
    EXPECT_EQ(lines[1], "slots: 1=None 2=Tavrel");
    EXPECT_EQ(lines[2], "Tavrel is already Control Surface 2");
    EXPECT_EQ(lines.back(), "Settings closed: true");
}

}  // namespace
}  // namespace tavrel

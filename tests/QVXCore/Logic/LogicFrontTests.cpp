#include "QVXCore/Logic/LogicFront.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;

constexpr int32_t logicPid = 4242;
constexpr double never = -1;

// Logic on a hand-built tree: an application element whose AXFrontmost
// turns true some while after it is asked for (or never), an optional main
// window and a Window menu.
class LogicFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(clock);
        setWorkspace(workspace);
        setUserSession(session);
        UserActivity::resetForTests();
        LogicLocale::resetForTests();

        workspace->add({logicPid, "com.apple.logic10", "/Applications/Logic Pro.app", "11.1", "Logic Pro"});
        app = ax->addApplication(logicPid);
        app->set("AXFrontmost", false);
        app->onSet("AXFrontmost", [this](const AXValue& value) {
            ++frontmostRequests;
            if (value.as<bool>() && *value.as<bool>() && answerDelay != never) {
                if (answerDelay == 0) return AXError::success;
                clock->schedule(Seconds(answerDelay), [this] { app->set("AXFrontmost", true); });
            }
            return AXError::cannotComplete;
        });
        bar = app->addChild(MemoryAXNode::make("AXMenuBar"));
        app->set("AXMenuBar", bar->element());
        menu("Edit")->addChild(MemoryAXNode::make("AXMenuItem"))->set("AXTitle", "Undo").set("AXEnabled", true);
        windowMenu = menu("Window");
        windowMenu->addChild(MemoryAXNode::make("AXMenuItem"))->set("AXTitle", "Minimize").set("AXEnabled", true);
    }

    void TearDown() override {
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
        resetUserSession();
        resetWorkspace();
        resetClock();
    }

    MemoryAXNode::Ptr menu(const std::string& title) {
        auto item = bar->addChild(MemoryAXNode::make("AXMenuBarItem"));
        item->set("AXTitle", title);
        return item->addChild(MemoryAXNode::make("AXMenu"));
    }

    void addMainWindow() {
        if (window) return;
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks");
        app->set("AXMainWindow", window->element());
    }

    MemoryAXNode::Ptr addProjectEntry(const std::string& title, bool marked = false) {
        auto item = windowMenu->addChild(MemoryAXNode::make("AXMenuItem"));
        item->set("AXTitle", title).set("AXEnabled", true).onAction("AXPress");
        if (marked) item->set("AXMenuItemMarkChar", "✓");
        return item;
    }

    void setFront(bool front) { app->set("AXFrontmost", front); }
    double elapsed() const { return clock->elapsed().count(); }

    // Logic answers an activation some while after it was asked: a job on the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ScopedMemoryAccessibility ax;
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryUserSession> session = std::make_shared<MemoryUserSession>();
    MemoryAXNode::Ptr app, bar, windowMenu, window;
    // Seconds until Logic reads frontmost after being asked; `never`: it stays back.
    double answerDelay = 0;
    int frontmostRequests = 0;
};

TEST_F(LogicFrontTest, AlreadyFrontWithWindowRaisesNothingAndSettles) {
    setFront(true);
    addMainWindow();
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_DOUBLE_EQ(elapsed(), 0.25);
    EXPECT_TRUE(workspace->activations().empty());
    EXPECT_EQ(frontmostRequests, 0);
}

TEST_F(LogicFrontTest, ComesForwardOnTheFirstPollAfterItAnswers) {
    addMainWindow();
    answerDelay = 0.5;
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    // Polls every 0.1 s: front at 0.5, then the 0.25 s settle.
    EXPECT_NEAR(elapsed(), 0.75, 1e-9);
    EXPECT_EQ(workspace->activations(), std::vector<int32_t>{logicPid});
    EXPECT_EQ(frontmostRequests, 1);
}

TEST_F(LogicFrontTest, ReactivatesOnceAfterPointEightSeconds) {
    addMainWindow();
    answerDelay = never;
    EXPECT_FALSE(LogicFront::bringForward(logicPid, 4));
    EXPECT_NEAR(elapsed(), 4.0, 1e-9);
    EXPECT_EQ(workspace->activations(), (std::vector<int32_t>{logicPid, logicPid}));
    EXPECT_EQ(frontmostRequests, 2);
}

TEST_F(LogicFrontTest, TheSecondActivationCanBringItForward) {
    addMainWindow();
    answerDelay = never;
    clock->schedule(Seconds(0.75), [this] { answerDelay = 0; });  // Logic answers the second request only
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_NEAR(elapsed(), 0.9 + 0.25, 1e-9);
    EXPECT_EQ(frontmostRequests, 2);
}

TEST_F(LogicFrontTest, ShortLimitNeverUsesTheFallbacks) {
    answerDelay = never;
    auto entry = addProjectEntry("Song - Tracks");
    EXPECT_FALSE(LogicFront::bringForward(logicPid, 0.75));
    EXPECT_NEAR(elapsed(), 0.8, 1e-9);
    EXPECT_EQ(workspace->activations().size(), 1u);
    EXPECT_EQ(entry->actionCount("AXPress"), 0);
}

TEST_F(LogicFrontTest, FrontWithoutWindowPicksTheProjectFromTheWindowMenuOnce) {
    setFront(true);
    auto entry = addProjectEntry("Song - Tracks");
    EXPECT_FALSE(LogicFront::bringForward(logicPid, 4));
    EXPECT_EQ(entry->actionCount("AXPress"), 1);
    ASSERT_EQ(entry->performedActions().size(), 1u);
    EXPECT_FLOAT_EQ(entry->performedActions()[0].messagingTimeout, 0.35f);
    EXPECT_EQ(entry->lastMessagingTimeout(), 0.0f);
}

TEST_F(LogicFrontTest, PressingTheProjectEntryBringsTheWindow) {
    setFront(true);
    auto entry = addProjectEntry("Song - Tracks");
    double pressedAt = 0;
    entry->onAction("AXPress", [&] {
        pressedAt = elapsed();
        addMainWindow();
        return AXError::cannotComplete;  // the menu closed before Logic answered
    });
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_NEAR(pressedAt, 1.2, 1e-9);
    EXPECT_NEAR(elapsed(), 1.3 + 0.25, 1e-9);
}

TEST_F(LogicFrontTest, ShowProjectWindowChoosesAmongEntries) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> entries;  // title, marked
        int pressed;  // index of the entry pressed, -1 for none
    };
    const std::vector<Case> cases{
        {"no project entry", {{"Mixer", false}}, -1},
        {"one entry, unmarked", {{"Mixer", false}, {"Song - Tracks", false}}, 1},
        {"two entries, second marked", {{"A - Tracks", false}, {"B - Tracks", true}}, 1},
        {"two entries, none marked", {{"A - Tracks", false}, {"B - Tracks", false}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& old : windowMenu->children()) old->removeFromParent();
        std::vector<MemoryAXNode::Ptr> items;
        for (const auto& [title, marked] : c.entries) items.push_back(addProjectEntry(title, marked));
        EXPECT_EQ(LogicFront::showProjectWindow(logicPid), c.pressed >= 0);
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->actionCount("AXPress"), static_cast<int>(i) == c.pressed ? 1 : 0) << i;
    }
}

TEST_F(LogicFrontTest, ShowProjectWindowReportsAFailedPress) {
    auto entry = addProjectEntry("Song - Tracks");
    entry->onAction("AXPress", [] { return AXError::failure; });
    EXPECT_FALSE(LogicFront::showProjectWindow(logicPid));
    app->set("AXMenuBar", "not an element");
    EXPECT_FALSE(LogicFront::showProjectWindow(logicPid));
}

TEST_F(LogicFrontTest, LogicNotRunningGivesFalseAtOnce) {
    workspace->remove(logicPid);
    EXPECT_FALSE(LogicFront::bringForward(logicPid, 4));
    EXPECT_EQ(elapsed(), 0);
    LogicFront::raise(logicPid);
    EXPECT_TRUE(workspace->activations().empty());
    EXPECT_EQ(frontmostRequests, 0);
    EXPECT_FALSE(LogicFront::isFrontmost(logicPid));
}

TEST_F(LogicFrontTest, UnreadableFrontmostFallsBackToTheRunningApplication) {
    addMainWindow();
    app->failRead("AXFrontmost", AXError::cannotComplete);
    EXPECT_FALSE(LogicFront::isFrontmost(logicPid));
    // The workspace activation makes the application active, which counts.
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_EQ(workspace->activations().size(), 1u);
    EXPECT_TRUE(LogicFront::isFrontmost(logicPid));
}

TEST_F(LogicFrontTest, WaitsForTheUserToKeepStillBeforeRaising) {
    addMainWindow();
    UserActivity::noteInput(clock->monotonicNow());
    double raisedAt = -1;
    app->onSet("AXFrontmost", [&](const AXValue&) {
        raisedAt = elapsed();
        return AXError::success;
    });
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_NEAR(raisedAt, 0.6, 1e-9);
    EXPECT_NEAR(elapsed(), 0.6 + 0.25, 1e-9);
}

TEST_F(LogicFrontTest, AFrontLogicDoesNotWaitForStillness) {
    setFront(true);
    addMainWindow();
    UserActivity::noteInput(clock->monotonicNow());
    EXPECT_TRUE(LogicFront::bringForward(logicPid, 4));
    EXPECT_DOUBLE_EQ(elapsed(), 0.25);
}

TEST_F(LogicFrontTest, EnsureFrontAnswersAtOnceWhenFront) {
    setFront(true);  // no window: ensureFront only asks for frontmost
    EXPECT_TRUE(LogicFront::ensureFront(logicPid, 4));
    EXPECT_EQ(elapsed(), 0);

    setFront(false);
    addMainWindow();
    EXPECT_TRUE(LogicFront::ensureFront(logicPid, 4));
    EXPECT_EQ(workspace->activations().size(), 1u);
}

TEST_F(LogicFrontTest, LockedScreenNamesTheLockInTheMessage) {
    addMainWindow();
    answerDelay = never;
    session->setScreenLocked(true);
    EXPECT_TRUE(LogicFront::screenIsLocked());
    EXPECT_FALSE(LogicFront::bringForward(logicPid, 2));
    EXPECT_EQ(LogicFront::unreachableMessage(),
              "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed.");

    session->setScreenLocked(false);
    EXPECT_FALSE(LogicFront::screenIsLocked());
    EXPECT_EQ(LogicFront::unreachableMessage(),
              "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch "
              "to it and try again. Nothing was changed.");
}

TEST_F(LogicFrontTest, AWorkerBringsLogicForwardWithoutTheMainQueue) {
    addMainWindow();
    MainQueue::resetForTests();  // nothing drains it while the worker runs
    bool result = false;
    std::thread worker([&] { result = LogicFront::bringForward(logicPid, 4); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(workspace->activations().size(), 1u);
    EXPECT_EQ(MainQueue::drain(), 0u);
    MainQueue::resetForTests();
}

// Logic on the simulated host, in English or German, listed in a workspace,
// coming forward when asked after its activation delay.
class LogicFrontSimulatedTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        setWorkspace(workspace);
        setUserSession(session);
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
        ASSERT_TRUE(simlogic::writeBundle(dir / "Logic Pro.app"));
        logic.addTrack("Kick");
        logic.setProjectName("Night Drive");
        logic.attach(*workspace, (dir / "Logic Pro.app").string());
        logic.setLanguage(GetParam());
        logic.install();
        logic.setFrontmost(false);
    }
    void TearDown() override {
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
        resetUserSession();
        resetWorkspace();
    }
    double elapsed() const { return Seconds(clock->monotonicNow() - start).count(); }

    ScopedManualClock clock;
    MonoTime start = clock->monotonicNow();
    test::TempDir dir;
    ScopedMemoryAccessibility ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryUserSession> session = std::make_shared<MemoryUserSession>();
    SimulatedLogic logic{*ax, windows, events};
};

TEST_P(LogicFrontSimulatedTest, AlreadyFrontTakesOnlyTheSettlePause) {
    logic.setFrontmost(true);
    EXPECT_TRUE(LogicFront::isFrontmost(logic.pid()));
    EXPECT_TRUE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_NEAR(elapsed(), 0.25, 1e-9);
    EXPECT_TRUE(workspace->activations().empty());
}

TEST_P(LogicFrontSimulatedTest, ComesForwardAfterItsActivationDelay) {
    logic.setActivationDelay(Seconds(0.45));
    EXPECT_FALSE(LogicFront::isFrontmost(logic.pid()));
    EXPECT_TRUE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_TRUE(logic.frontmost());
    EXPECT_NEAR(elapsed(), 0.5 + 0.25, 1e-9);
    EXPECT_EQ(workspace->activations().size(), 1u);
}

TEST_P(LogicFrontSimulatedTest, NeverComingGivesFalseAtTheLimit) {
    logic.setActivationDelay(std::nullopt);
    EXPECT_FALSE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_NEAR(elapsed(), 4.0, 1e-9);
    EXPECT_FALSE(logic.frontmost());
    EXPECT_EQ(workspace->activations().size(), 2u);  // the raise and one re-activation
}

TEST_P(LogicFrontSimulatedTest, ALockedScreenHoldsLogicBackAndSaysSo) {
    session->setScreenLocked(true);
    EXPECT_FALSE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_TRUE(LogicFront::screenIsLocked());
    EXPECT_EQ(LogicFront::unreachableMessage(),
              "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed.");

    session->setScreenLocked(false);
    EXPECT_TRUE(LogicFront::bringForward(logic.pid(), 4));
}

TEST_P(LogicFrontSimulatedTest, AProjectWindowOnAnotherDesktopComesBackThroughTheWindowMenu) {
    logic.projectWindow().away();
    logic.setFrontmost(true);
    EXPECT_FALSE(LogicFront::hasMainWindow(logic.pid()));
    EXPECT_TRUE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_TRUE(logic.projectWindow().isMain());
    // Picked at 1.2 s, seen on the next poll, then the settle pause.
    EXPECT_NEAR(elapsed(), 1.3 + 0.25, 1e-9);
}

TEST_P(LogicFrontSimulatedTest, OfTwoProjectWindowsTheTickedOneIsPicked) {
    auto other = logic.addWindow("Second Song - Tracks", "file:///Users/me/Second%20Song.logicx/");
    const auto windowMenu = simlogic::translatedTitle("Window", GetParam());
    const auto entry = [&](const std::string& title) { return logic.menus().item({windowMenu, title}); };
    ASSERT_TRUE(entry("Night Drive - Tracks"));
    ASSERT_TRUE(entry("Second Song - Tracks"));

    EXPECT_TRUE(other.isMain());  // in front, so ticked
    EXPECT_TRUE(LogicFront::showProjectWindow(logic.pid()));
    EXPECT_EQ(entry("Second Song - Tracks")->actionCount("AXPress"), 1);
    EXPECT_EQ(entry("Night Drive - Tracks")->actionCount("AXPress"), 0);

    // Both on other desktops: nothing is ticked, so nothing is pressed.
    other.away();
    logic.projectWindow().away();
    EXPECT_FALSE(LogicFront::showProjectWindow(logic.pid()));
    EXPECT_EQ(entry("Second Song - Tracks")->actionCount("AXPress"), 1);
    EXPECT_EQ(entry("Night Drive - Tracks")->actionCount("AXPress"), 0);
}

TEST_P(LogicFrontSimulatedTest, AQuitLogicIsNotBroughtForward) {
    logic.quit();
    EXPECT_FALSE(LogicFront::bringForward(logic.pid(), 4));
    EXPECT_FALSE(LogicFront::isFrontmost(logic.pid()));
    EXPECT_NEAR(elapsed(), 0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Languages, LogicFrontSimulatedTest, ::testing::Values("en", "de"));

}  // namespace
}  // namespace tavrel

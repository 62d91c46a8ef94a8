#include "QVXCore/Logic/LogicTrackColorCapture.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"
#include "HandBuiltLogicTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;

constexpr int32_t logicPid = test::HandBuiltLogicTest::logicPid;
constexpr int32_t otherPid = test::HandBuiltLogicTest::otherPid;


InputEvent marked(InputEventType type, ScreenPoint at) { return ActionMarks::marked(InputEvent::mouse(type, at)); }

std::vector<InputEvent> clickAt(ScreenPoint at, ScreenPoint back) {
    return {marked(InputEventType::mouseMoved, at), marked(InputEventType::leftMouseDown, at),
            marked(InputEventType::leftMouseUp, at), marked(InputEventType::mouseMoved, back)};
}

// Logic with its project window and colour window, another application,
// and a window server whose stacking also decides what the hit test finds.
class LogicClickTest : public test::HandBuiltLogicTest {
protected:
    void SetUp() override {
        HandBuiltLogicTest::SetUp();
        palette = addWindow(app, "Color", paletteBounds);
        main = addWindow(app, "Song - Tracks", mainBounds);
        app->set("AXMainWindow", main->element());
        app->set("AXWindows", std::vector<AXElement>{palette->element(), main->element()});
        other = ax->addApplication(otherPid);
        otherWindow = addWindow(other, "Notes", otherBounds);

        mainID = server->addWindow(info(logicPid, mainBounds));
        paletteID = server->addWindow(info(logicPid, paletteBounds));
        main->onAction("AXRaise", [this] { return raised("main", mainID, info(logicPid, mainBounds)); });
        palette->onAction("AXRaise", [this] { return raised("palette", paletteID, info(logicPid, paletteBounds)); });

        // What a point hits follows the window stacking, as on screen.
        ax->setHitTest([this](const MemoryAXNode::Ptr& application, AXPoint point) -> MemoryAXNode::Ptr {
            if (application) return deepest(application, point);
            for (const auto& w : server->windows()) {
                if (!w.bounds.contains(point) || w.alpha <= 0.01 || w.layer >= 20) continue;
                return deepest(ax->applicationNode(w.ownerPid), point);
            }
            return nullptr;
        });
    }

    static WindowInfo info(int32_t pid, ScreenRect bounds, double alpha = 1, int32_t layer = 0) {
        return windowInfo(pid, bounds, alpha, layer);
    }

    static MemoryAXNode::Ptr addWindow(const MemoryAXNode::Ptr& application, const std::string& title,
                                       ScreenRect frame) {
        auto window = application->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", title).frame(frame);
        window->addChild(MemoryAXNode::make("AXGroup"))->frame(frame);
        return window;
    }

    static MemoryAXNode::Ptr deepest(const MemoryAXNode::Ptr& node, ScreenPoint point) {
        if (!node) return nullptr;
        const auto children = node->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto found = deepest(*it, point)) return found;
        auto position = node->getAs<AXPoint>("AXPosition");
        auto size = node->getAs<AXSize>("AXSize");
        return position && size && AXRect{*position, *size}.contains(point) ? node : nullptr;
    }

    AXError raised(const std::string& name, uint32_t& id, WindowInfo w) {
        raises.push_back(name);
        if (!raiseWorks) return AXError::success;
        server->removeWindow(id);
        id = server->addWindow(w);
        return AXError::success;
    }

    // Another application's window in front of everything.
    uint32_t coverWith(ScreenRect bounds, double alpha = 1, int32_t layer = 0) {
        return server->addWindow(info(otherPid, bounds, alpha, layer));
    }

    const ScreenRect mainBounds{{0, 25}, {800, 600}};
    const ScreenRect paletteBounds{{300, 200}, {250, 180}};
    const ScreenRect otherBounds{{350, 250}, {300, 300}};
    MemoryAXNode::Ptr main, palette, other, otherWindow;
    uint32_t mainID = 0, paletteID = 0;
    std::vector<std::string> raises;
    bool raiseWorks = true;
};

TEST(LogicClickPointTest, FivePointsInAtTheVerticalMiddle) {
    EXPECT_EQ(LogicTrackColor::clickPoint({{100, 40}, {300, 20}}), (ScreenPoint{105, 50}));
}

TEST_F(LogicClickTest, AClickIsMarkedTimedBracketedAndPutsThePointerBack) {
    poster->recorder.setMouseLocation({7, 8});
    LogicTrackColor::click({105, 50});
    EXPECT_EQ(poster->events(), clickAt({105, 50}, {7, 8}));
    ASSERT_EQ(poster->seen.size(), 4u);
    const double expectedAt[] = {0, 0.06, 0.11, 0.16};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(poster->seen[i].at, expectedAt[i], 1e-9) << i;
        EXPECT_TRUE(poster->seen[i].inAction) << i;
    }
    EXPECT_EQ(poster->recorder.mouseLocation(), (ScreenPoint{7, 8}));
}

TEST_F(LogicClickTest, WithoutThePointersLocationTheClickStillHappensAndThePointerStays) {
    poster->locationUnknown = true;
    LogicTrackColor::click({105, 50});
    auto expected = clickAt({105, 50}, {});
    expected.pop_back();
    EXPECT_EQ(poster->events(), expected);
    EXPECT_EQ(poster->recorder.mouseLocation(), (ScreenPoint{105, 50}));
}

TEST_F(LogicClickTest, AButtonEventThatCannotBePostedEndsTheClick) {
    poster->recorder.setMouseLocation({7, 8});
    poster->refuse = InputEventType::leftMouseDown;
    LogicTrackColor::click({105, 50});
    EXPECT_EQ(poster->events(), (std::vector<InputEvent>{marked(InputEventType::mouseMoved, {105, 50}),
                                                         marked(InputEventType::mouseMoved, {7, 8})}));
}

TEST_F(LogicClickTest, TheElementAndTheWindowAtAPointMustBothBeLogics) {
    EXPECT_EQ(LogicTrackColor::elementOwner({100, 100}), logicPid);
    EXPECT_TRUE(LogicTrackColor::logicIsAt(logicPid, {100, 100}));
    EXPECT_EQ(LogicTrackColor::elementOwner({900, 900}), std::nullopt);
    EXPECT_FALSE(LogicTrackColor::logicIsAt(logicPid, {900, 900}));

    // The element is Logic's, the window over it another application's.
    ax->setHitTest([this](const MemoryAXNode::Ptr&, AXPoint point) { return deepest(app, point); });
    coverWith(otherBounds);
    EXPECT_EQ(LogicTrackColor::elementOwner({400, 300}), logicPid);
    EXPECT_FALSE(LogicTrackColor::logicIsAt(logicPid, {400, 300}));
}

TEST_F(LogicClickTest, AGuardedClickWhereLogicIsOnTopClicksAtOnce) {
    poster->recorder.setMouseLocation({1, 2});
    EXPECT_TRUE(LogicTrackColor::clickInLogic(logicPid, {100, 100}));
    EXPECT_EQ(poster->events(), clickAt({100, 100}, {1, 2}));
    EXPECT_TRUE(raises.empty());
    EXPECT_NEAR(test::secondsSince(poster->start), 0.16, 1e-9);
}

TEST_F(LogicClickTest, WindowsThatDoNotHideLogicAreClickedThrough) {
    coverWith(otherBounds, 0.01);
    coverWith(otherBounds, 1, 20);
    EXPECT_TRUE(LogicTrackColor::clickInLogic(logicPid, {400, 300}));
    EXPECT_TRUE(raises.empty());
    EXPECT_EQ(poster->events().size(), 4u);
}

TEST_F(LogicClickTest, AnotherApplicationOnTopMakesItRaiseLogicsWindowsThenClick) {
    coverWith(otherBounds);
    EXPECT_TRUE(LogicTrackColor::clickInLogic(logicPid, {400, 300}));
    // The main window first, then each window holding the point, the last listed first.
    EXPECT_EQ(raises, (std::vector<std::string>{"main", "main", "palette"}));
    EXPECT_EQ(poster->events().size(), 4u);
    EXPECT_NEAR(poster->seen[0].at, 0.15, 1e-9);
    EXPECT_EQ(LogicTrackColor::windowOwner(LogicTrackColor::onScreenWindows(), {400, 300}), logicPid);
}

TEST_F(LogicClickTest, LogicStayingBehindIsTriedThreeTimesWithoutAClick) {
    raiseWorks = false;
    coverWith(otherBounds);
    EXPECT_FALSE(LogicTrackColor::clickInLogic(logicPid, {400, 300}));
    EXPECT_TRUE(poster->events().empty());
    EXPECT_EQ(raises.size(), 9u);
    EXPECT_NEAR(test::secondsSince(poster->start), 3 * 0.15 + 2 * 0.3, 1e-9);
}

TEST_F(LogicClickTest, EscEndsTheGuardedClickAtOnce) {
    DriveStop::press();
    coverWith(otherBounds);
    EXPECT_FALSE(LogicTrackColor::clickInLogic(logicPid, {400, 300}));
    EXPECT_TRUE(poster->events().empty());
    EXPECT_TRUE(raises.empty());
    EXPECT_NEAR(test::secondsSince(poster->start), 0, 1e-9);
}

TEST_F(LogicClickTest, TheClickWaitsForTheUserToKeepStill) {
    session->noteInput();
    EXPECT_TRUE(LogicTrackColor::clickInLogic(logicPid, {100, 100}));
    ASSERT_FALSE(poster->seen.empty());
    EXPECT_GE(poster->seen[0].at, 0.6 - 1e-9);
    EXPECT_LT(poster->seen[0].at, 0.6 + UserActivity::pollSeconds + 1e-9);
}

TEST_F(LogicClickTest, LogicOutOfReachIsNeverClicked) {
    app->set("AXFrontmost", false);  // and it never answers a request to come forward
    app->onSet("AXFrontmost", [](const AXValue&) { return AXError::cannotComplete; });
    EXPECT_FALSE(LogicTrackColor::clickInLogic(logicPid, {100, 100}));
    EXPECT_TRUE(poster->events().empty());
    EXPECT_GE(test::secondsSince(poster->start), 3 * 2.0 + 2 * 0.3 - 1e-9);
}

TEST_F(LogicClickTest, AnUnreadableFrontmostFallsBackOnTheRunningApplication) {
    app->failRead("AXFrontmost", AXError::cannotComplete);
    EXPECT_TRUE(LogicTrackColor::clickInLogic(logicPid, {100, 100}));
    EXPECT_TRUE(workspace->activations().empty());
    EXPECT_EQ(poster->events().size(), 4u);
}

}  // namespace
}  // namespace tavrel

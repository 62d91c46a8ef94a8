#include "Platform/Session/UserSession.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "RawReads.h"

#include <gtest/gtest.h>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;

class SimulatedLogicWindowTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    MemoryWorkspace workspace;
    SimulatedLogic logic{ax, windows, events};

    AXElement app() { return ax.application(logic.pid()); }
    std::vector<AXElement> windowMenuEntries() {
        std::vector<AXElement> out;
        for (const auto& barItem : kids(element(app(), "AXMenuBar")))
            if (text(barItem, "AXTitle") == "Window")
                for (const auto& item : menuItems(barItem))
                    if (text(item, "AXTitle").find(" - ") != std::string::npos) out.push_back(item);
        return out;
    }
};

TEST_F(SimulatedLogicWindowTest, DocumentWindowsReadAsLogicListsThem) {
    logic.setProjectName("Song");
    logic.setProjectPath("/Users/me/Music/Song.logicx");
    logic.setEdited(true);
    logic.install();
    auto other = logic.addWindow("Demo - Tracks", "/Users/me/Music/Demo.logicx");

    // The newer window is in front and main; both are listed, front first.
    auto listed = elements(app(), "AXWindows");
    ASSERT_EQ(titles(listed), (std::vector<std::string>{"Demo - Tracks", "Song - Tracks"}));
    EXPECT_EQ(element(app(), "AXMainWindow"), listed[0]);
    EXPECT_EQ(flag(listed[0], "AXMain"), true);
    EXPECT_EQ(flag(listed[1], "AXMain"), false);
    EXPECT_EQ(text(listed[0], "AXDocument"), "/Users/me/Music/Demo.logicx");
    EXPECT_EQ(text(listed[1], "AXDocument"), "file:///Users/me/Music/Song.logicx/");
    EXPECT_EQ(flag(element(listed[1], "AXCloseButton"), "AXEdited"), true);
    EXPECT_EQ(flag(element(listed[0], "AXCloseButton"), "AXEdited"), false);

    // The Window menu lists them in the order they opened and ticks the main one.
    auto entries = windowMenuEntries();
    ASSERT_EQ(titles(entries), (std::vector<std::string>{"Song - Tracks", "Demo - Tracks"}));
    EXPECT_EQ(text(entries[0], "AXMenuItemMarkChar"), "");
    EXPECT_EQ(text(entries[1], "AXMenuItemMarkChar"), "\u2713");

    // Minimized, the other window is main; away, it is not even listed.
    EXPECT_EQ(listed[0].setAttribute("AXMinimized", true), AXError::success);
    EXPECT_EQ(text(element(app(), "AXMainWindow"), "AXTitle"), "Song - Tracks");
    logic.projectWindow().away();
    EXPECT_EQ(read(app(), "AXMainWindow"), std::nullopt);
    EXPECT_EQ(titles(elements(app(), "AXWindows")), (std::vector<std::string>{"Demo - Tracks"}));
    EXPECT_EQ(text(windowMenuEntries()[1], "AXMenuItemMarkChar"), "");

    // Choosing the project in the Window menu brings it back, in front.
    EXPECT_EQ(windowMenuEntries()[0].performAction("AXPress"), AXError::success);
    EXPECT_TRUE(logic.projectWindow().isMain());
    EXPECT_EQ(text(element(app(), "AXMainWindow"), "AXTitle"), "Song - Tracks");

    // Without a close button, or a document, those attributes are gone.
    other.closeButton(false).document(std::nullopt).title("Untitled 2 - Tracks");
    EXPECT_EQ(read(other.node()->element(), "AXCloseButton"), std::nullopt);
    EXPECT_EQ(read(other.node()->element(), "AXDocument"), std::nullopt);
    other.close();
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(titles(windowMenuEntries()), (std::vector<std::string>{"Song - Tracks"}));
    // Two windows of one title are two entries.
    logic.addWindow("Song - Tracks");
    EXPECT_EQ(titles(windowMenuEntries()), (std::vector<std::string>{"Song - Tracks", "Song - Tracks"}));
}

TEST_F(SimulatedLogicWindowTest, ComingForwardTakesTheActivationDelay) {
    logic.setActivationDelay(1s);
    logic.install();
    logic.setFrontmost(false);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);

    // The set is taken, but Logic reads frontmost only once the delay passed.
    EXPECT_EQ(app().setAttribute("AXFrontmost", true), AXError::success);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
    clock->sleep(0.9s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
    clock->sleep(0.1s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), true);
    EXPECT_TRUE(logic.frontmost());

    // Asking again while it is coming does not start the wait over.
    logic.setFrontmost(false);
    app().setAttribute("AXFrontmost", true);
    clock->sleep(0.5s);
    app().setAttribute("AXFrontmost", true);
    clock->sleep(0.5s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), true);

    // A Logic that never comes forward.
    logic.setActivationDelay(std::nullopt);
    logic.setFrontmost(false);
    app().setAttribute("AXFrontmost", true);
    clock->sleep(10s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
}

TEST_F(SimulatedLogicWindowTest, WorkspaceActivationAndTheScreenLock) {
    struct SessionReset {
        ~SessionReset() { resetUserSession(); }
    } reset;
    auto session = std::make_shared<MemoryUserSession>();
    setUserSession(session);
    logic.attach(workspace, "/Applications/Logic Pro.app", "11.2");
    logic.setActivationDelay(0.5s);
    logic.install();

    auto entry = workspace.application(logic.pid());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->bundleIdentifier, "com.apple.logic10");
    EXPECT_EQ(entry->bundlePath, "/Applications/Logic Pro.app");
    EXPECT_EQ(entry->version, "11.2");
    EXPECT_TRUE(entry->active);

    // Another application comes forward; Logic follows it back.
    RunningApplication other;
    other.pid = 77;
    workspace.add(other);
    workspace.activate(77);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
    EXPECT_FALSE(workspace.application(logic.pid())->active);

    // Activated, Logic is active only once it has come forward.
    workspace.activate(logic.pid());
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
    EXPECT_FALSE(workspace.application(logic.pid())->active);
    clock->sleep(0.5s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), true);
    EXPECT_TRUE(workspace.application(logic.pid())->active);

    // A locked Mac holds it back until unlocked.
    logic.setFrontmost(false);
    session->setScreenLocked(true);
    workspace.activate(logic.pid());
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);  // Logic hears of it on this call
    clock->sleep(3s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), false);
    session->setScreenLocked(false);
    clock->sleep(0.1s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), true);

    logic.quit();
    EXPECT_FALSE(workspace.application(logic.pid()));
}

}  // namespace
}  // namespace tavrel::platform

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;
using Kind = SimulatedLogic::DialogSpec::Kind;

class SimulatedLogicWindowListTest : public SimulatedLogicWindowTest {
protected:
    static constexpr int32_t otherPid = 77;

    std::vector<WindowInfo> logicWindows() {
        std::vector<WindowInfo> out;
        for (const auto& w : windows.windows())
            if (w.ownerPid == logic.pid()) out.push_back(w);
        return out;
    }
    // Another application's window over a rectangle, with a button filling it.
    uint32_t cover(ScreenRect bounds, double alpha = 1, int32_t layer = 0) {
        auto other = ax.addApplication(otherPid);
        other->addChild(MemoryAXNode::make("AXButton"))->frame(bounds);
        return windows.addWindow({0, otherPid, "Sketchpad", "Notes", bounds, alpha, layer, true});
    }
    void click(ScreenPoint at) {
        events.post(InputEvent::mouse(InputEventType::leftMouseDown, at));
        events.post(InputEvent::mouse(InputEventType::leftMouseUp, at));
    }
    std::optional<int32_t> ownerAt(ScreenPoint at) {
        auto hit = ax.elementAtPosition(AXElement(), static_cast<float>(at.x), static_cast<float>(at.y));
        if (!hit) return std::nullopt;
        auto owner = hit->pid();
        return owner ? std::optional(*owner) : std::nullopt;
    }
};

TEST_F(SimulatedLogicWindowListTest, LogicsWindowsAreListedWithTheirAlphaAndLayer) {
    logic.setProjectName("Song");
    logic.install();
    auto colours = logic.showDialog({.kind = Kind::floating, .title = "Colors"});
    auto key = logic.showDialog({.kind = Kind::dialog, .title = "Key Signature"});

    const auto listed = logicWindows();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].title, std::nullopt) << "titles need the screen-recording permission";
    windows.setPermission(true);
    const auto titled = logicWindows();
    EXPECT_EQ(titled[0].title, "Colors");  // floating windows stay on top
    EXPECT_EQ(titled[0].layer, 3);
    EXPECT_EQ(titled[1].title, "Key Signature");
    EXPECT_EQ(titled[1].layer, 0);
    EXPECT_EQ(titled[2].title, "Song - Tracks");
    EXPECT_EQ(titled[2].windowID, logic.windowID());
    EXPECT_EQ(titled[2].bounds, logic.windowFrame());
    for (const auto& w : titled) EXPECT_EQ(w.alpha, 1);
    const auto frame = *key.node()->getAs<AXPoint>("AXPosition");
    EXPECT_EQ(titled[1].bounds.origin, frame);
    EXPECT_EQ(titled[1].windowID, key.windowID());
    EXPECT_EQ(titled[2].windowID, logic.projectWindow().windowID());

    // Raising a dialog window brings it to the front of Logic's windows.
    EXPECT_EQ(colours.node()->element().performAction("AXRaise"), AXError::success);
    EXPECT_EQ(text(elements(app(), "AXWindows").at(0), "AXTitle"), "Colors");

    key.close();
    colours.close();
    EXPECT_EQ(logicWindows().size(), 1u);
    logic.projectWindow().minimized();
    EXPECT_FALSE(logicWindows().at(0).onScreen);
}

TEST_F(SimulatedLogicWindowListTest, AClickLandsInLogicOnlyWhereLogicsWindowTakesIt) {
    logic.setListMotion({Seconds{0}, Seconds{0}, Seconds{0}});  // stacks change at once
    logic.addStack("Drums", {"Snare"});
    logic.install();
    const auto at = *logic.triangleCentre(1);
    const auto triangle = ax.elementAtPosition(app(), static_cast<float>(at.x), static_cast<float>(at.y));

    // Another application's window over the triangle takes the click.
    const auto covering = cover(logic.tracksArea());
    click(at);
    EXPECT_FALSE(logic.stackOpen(1));
    EXPECT_EQ(ownerAt(at), otherPid);
    // Asked within Logic, the triangle is still there.
    EXPECT_EQ(ax.elementAtPosition(app(), static_cast<float>(at.x), static_cast<float>(at.y)), triangle);

    // Transparent windows and overlays from layer 20 up let it through.
    windows.removeWindow(covering);
    cover(logic.tracksArea(), 0.01);
    cover(logic.tracksArea(), 1, 25);
    EXPECT_EQ(ownerAt(at), logic.pid());
    click(at);
    EXPECT_TRUE(logic.stackOpen(1));

    // Raised, Logic's window comes over the other one...
    cover(logic.tracksArea());
    EXPECT_EQ(ownerAt(at), otherPid);
    EXPECT_EQ(element(app(), "AXMainWindow").performAction("AXRaise"), AXError::success);
    EXPECT_EQ(ownerAt(at), logic.pid());
    click(at);
    EXPECT_FALSE(logic.stackOpen(1));

    // ...unless the other keeps in front.
    logic.setRaisesOverOthers(false);
    cover(logic.tracksArea());
    element(app(), "AXMainWindow").performAction("AXRaise");
    EXPECT_EQ(ownerAt(at), otherPid);
}

TEST_F(SimulatedLogicWindowListTest, ComingForwardBringsLogicsWindowsOverOthers) {
    logic.setActivationDelay(0.5s);
    logic.install();
    logic.setFrontmost(false);
    const ScreenPoint middle{logic.windowFrame().minX() + 100, logic.windowFrame().minY() + 100};
    cover(logic.windowFrame());
    EXPECT_EQ(ownerAt(middle), otherPid);

    app().setAttribute("AXFrontmost", true);
    EXPECT_EQ(ownerAt(middle), otherPid);
    clock->sleep(0.5s);
    EXPECT_EQ(flag(app(), "AXFrontmost"), true);
    EXPECT_EQ(ownerAt(middle), logic.pid());
}

}  // namespace
}  // namespace tavrel::platform

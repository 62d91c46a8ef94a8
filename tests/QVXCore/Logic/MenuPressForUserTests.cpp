#include "LogicMenuTestTrees.h"

#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::MemoryAXNode;

constexpr int32_t pid = 4242;

class PressOrExplainTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        workspace.addLogic(pid);
        tree.app->set("AXFrontmost", true);
        mainWindow = addWindow("AXStandardWindow", "Song - Tracks");

        auto edit = tree.top("Edit");
        MenuTree::item(edit, "Undo");
        selectAll = MenuTree::item(edit, "Select All");
        paste = MenuTree::item(edit, "Paste");
        paste->onAction("AXPress", [] { return AXError::actionUnsupported; });
        auto file = tree.top("File");
        bounce = MenuTree::item(file, "Bounce Project\u2026");
        auto track = tree.top("Track");
        MenuTree::item(MenuTree::item(track, "Other"), "Delete Unused Tracks");
    }
    void TearDown() override {
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    MemoryAXNode::Ptr addWindow(const std::string& subrole, const std::string& title) {
        auto window = tree.app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXSubrole", subrole).set("AXTitle", title);
        windows.push_back(window->element());
        tree.app->set("AXWindows", windows);
        return window;
    }

    static MemoryAXNode::Ptr addButton(const MemoryAXNode::Ptr& parent, const std::string& title,
                                       MemoryAXNode::ActionHandler press = {}) {
        auto button = parent->addChild(MemoryAXNode::make("AXButton"));
        button->set("AXTitle", title).set("AXEnabled", true).onAction("AXPress", std::move(press));
        return button;
    }

    platform::ScopedMemoryAccessibility ax;
    ScopedScriptedMenuClock clock;
    ScopedWorkspace workspace;
    MenuTree tree{*ax, pid};
    std::vector<AXElement> windows;
    MenuTree::Node mainWindow, selectAll, paste, bounce;
};

TEST_F(PressOrExplainTest, APressedItemGivesNothing) {
    EXPECT_EQ(LogicMenu::pressOrExplain({"File", "Bounce Project..."}, pid, 2.0), std::nullopt);
    EXPECT_EQ(bounce->actionCount("AXPress"), 1);
}

TEST_F(PressOrExplainTest, SentencesForItemsNotFoundOrFailing) {
    struct Case {
        LogicMenu::TitlePath path;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"Edit", "Undo Everything"}, "Edit > Undo Everything isn't in this Logic's Edit menu."},
        {{"Track", "Other", "Delete Hidden Tracks"},
         "Track > Other > Delete Hidden Tracks isn't in this Logic's Track \u203A Other menu."},
        {{"Mix"}, "Mix isn't in this Logic's menu bar."},
        {{"Edit", "Paste"}, "Edit > Paste: actionUnsupported"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicMenu::pressOrExplain(c.path, pid, 2.0), c.message);
}

TEST_F(PressOrExplainTest, AnOpenDialogIsNamedAndNothingIsPressed) {
    auto sheet = mainWindow->addChild(MemoryAXNode::make("AXSheet"));
    sheet->addChild(MemoryAXNode::make("AXStaticText"))->set("AXValue", "Do you want to keep the changes?");
    addButton(sheet, "Keep");
    const std::string expected =
        "Logic is showing \u201CDo you want to keep the changes?\u201D. Answer it in Logic, then try again.";
    EXPECT_EQ(LogicMenu::pressOrExplain({"File", "Bounce Project\u2026"}, pid, 2.0), expected);
    EXPECT_EQ(bounce->actionCount("AXPress"), 0);
    EXPECT_EQ(clock->elapsed(), 0.0) << "refused at once";

    sheet->destroy();
    auto floating = addWindow("AXFloatingWindow", "Bounce \u201CSong\u201D");
    EXPECT_EQ(LogicMenu::pressOrExplain({"File", "Bounce Project\u2026"}, pid, 2.0), std::nullopt)
        << "a floating window that is not modal does not stand in the way";
    floating->set("AXModal", true);
    EXPECT_EQ(LogicMenu::pressOrExplain({"File", "Bounce Project\u2026"}, pid, 2.0),
              "Logic is showing \u201C" "Bounce \u201CSong\u201D" "\u201D. Answer it in Logic, then try again.");
    EXPECT_EQ(bounce->actionCount("AXPress"), 1);
}

TEST_F(PressOrExplainTest, AnAlertThatOnlyAsksToContinueIsAnsweredFirst) {
    auto alert = addWindow("AXDialog", "");
    alert->set("AXDescription", "Alert Collector");
    auto proceed = addButton(alert, "Continue", [&] {
        windows.pop_back();
        tree.app->set("AXWindows", windows);
        alert->destroy();
        return AXError::success;
    });
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid, 2.0), std::nullopt);
    EXPECT_EQ(proceed->actionCount("AXPress"), 1);
    EXPECT_EQ(selectAll->actionCount("AXPress"), 1);
}

TEST_F(PressOrExplainTest, AGreyedItemWithNoWaitIsReportedAfterOnePress) {
    selectAll->set("AXEnabled", false);
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid, 0),
              "Edit > Select All is greyed out in Logic. Click the project's main window in Logic, then try again.");
    EXPECT_EQ(clock->elapsed(), 0.0);
}

TEST_F(PressOrExplainTest, AnItemThatTurnsEnabledWithinTheWaitIsPressed) {
    selectAll->set("AXEnabled", false);
    clock->at(1.0, [&] { selectAll->set("AXEnabled", true); });
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid, 2.0), std::nullopt);
    EXPECT_EQ(selectAll->actionCount("AXPress"), 1);
    EXPECT_NEAR(clock->elapsed(), 1.2, 1e-9) << "looked again every 0.3 s";
    EXPECT_THAT(workspace->activations(), ::testing::IsEmpty()) << "Logic was in front all along";
}

TEST_F(PressOrExplainTest, LogicIsBroughtForwardWhileTheItemIsGreyed) {
    // Behind another application the item stays greyed until Logic comes forward.
    selectAll->set("AXEnabled", false);
    tree.app->set("AXFrontmost", false).onSet("AXFrontmost", [&](const platform::AXValue& value) {
        if (value.as<bool>() && *value.as<bool>()) selectAll->set("AXEnabled", true);
        return AXError::success;
    });
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid, 2.0), std::nullopt);
    EXPECT_EQ(selectAll->actionCount("AXPress"), 1);
    EXPECT_THAT(workspace->activations(), ::testing::ElementsAre(pid));
}

TEST_F(PressOrExplainTest, AfterTheWaitABlockingWindowIsNamed) {
    selectAll->set("AXEnabled", false);
    auto floating = addWindow("AXFloatingWindow", "Export");
    addButton(floating, "Cancel");
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid, 1.0),
              "Logic is showing \u201C" "Export" "\u201D. Answer it in Logic, then try again.");
    EXPECT_GE(clock->elapsed(), 1.0);
    EXPECT_LT(clock->elapsed(), 1.4);
    EXPECT_EQ(selectAll->actionCount("AXPress"), 0);
}

}  // namespace
}  // namespace tavrel::test

#include "LogicMenuTestTrees.h"

#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Support/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::AXError;
using platform::MemoryAXNode;
using PressResult = LogicMenu::PressResult;

constexpr int32_t pid = 4242;

class LogicMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        edit = tree.top("Edit");
        undo = MenuTree::item(edit, "Undo Rename Track");
        redo = MenuTree::item(edit, "Redo");
        selectAll = MenuTree::item(edit, "Select All");
        file = tree.top("File");
        saveAs = MenuTree::item(file, "Save As\u2026");
        track = tree.top("Track");
        other = MenuTree::item(track, "Other");
        deleteUnused = MenuTree::item(other, "Delete Unused Tracks");
        window = tree.top("Window");
        MenuTree::item(window, "Song - Tracks");
    }
    void TearDown() override { LogicLocale::resetForTests(); }

    platform::ScopedMemoryAccessibility ax;
    ScopedScriptedMenuClock clock;
    ScopedWorkspace workspace;
    MenuTree tree{*ax, pid};
    MenuTree::Node edit, undo, redo, selectAll, file, saveAs, track, other, deleteUnused, window;
};

bool same(const std::optional<platform::AXElement>& found, const MenuTree::Node& node) {
    return found && *found == node->element();
}

TEST_F(LogicMenuTest, FindsItemsByEnglishPathsInTheirNormalForm) {
    struct Case {
        LogicMenu::TitlePath path;
        MenuTree::Node expected;  // null: nothing
    };
    const std::vector<Case> cases{
        {{"Edit"}, edit},
        {{"Edit", "Select All"}, selectAll},
        {{"File", "Save As..."}, saveAs},
        {{" file ", "save as\u2026"}, saveAs},
        {{"Track", "Other", "Delete Unused Tracks"}, deleteUnused},
        {{"Track", "Delete Unused Tracks"}, nullptr},
        {{"Edit", "Select None"}, nullptr},
        {{"Mix"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = LogicMenu::find(c.path, pid);
        const std::string label = LogicMenu::label(c.path);
        if (c.expected) {
            EXPECT_TRUE(same(found, c.expected)) << label;
        } else {
            EXPECT_FALSE(found.has_value()) << label;
        }
    }
    EXPECT_EQ(LogicMenu::label({"Track", "Other", "Delete Unused Tracks"}), "Track > Other > Delete Unused Tracks");
}

TEST_F(LogicMenuTest, ChildrenAreTheItemsOfMenusAndItemsBesideThem) {
    auto loose = edit->addChild(MemoryAXNode::make("AXMenuItem"));
    loose->set("AXTitle", "Loose");
    edit->addChild(MemoryAXNode::make("AXButton"))->set("AXTitle", "Not an item");
    edit->addChild(MemoryAXNode::make("AXMenuItem"))->failRead("AXRole", AXError::cannotComplete);

    std::vector<std::string> titles;
    for (const auto& element : LogicMenu::children(edit->element())) titles.push_back(LogicMenu::titleOf(element));
    EXPECT_THAT(titles, ::testing::ElementsAre("undo rename track", "redo", "select all", "loose"));

    titles.clear();
    for (const auto& element : LogicMenu::children(tree.bar->element())) titles.push_back(LogicMenu::titleOf(element));
    EXPECT_THAT(titles, ::testing::ElementsAre("edit", "file", "track", "window"));
}

TEST_F(LogicMenuTest, AnUnknownTopTitleFallsBackToTheOneMenuHoldingTheRest) {
    // The top menu shows under a name no table knows.
    edit->set("AXTitle", "Redigera");
    EXPECT_TRUE(same(LogicMenu::find({"Edit", "Select All"}, pid), selectAll));
    EXPECT_FALSE(LogicMenu::find({"Edit"}, pid).has_value()) << "a single title has nothing to fall back on";

    // Two menus hold the rest: no guessing.
    MenuTree::item(window, "Select All");
    EXPECT_FALSE(LogicMenu::find({"Edit", "Select All"}, pid).has_value());
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid), PressResult::notFound("Edit > Select All"));
    EXPECT_EQ(selectAll->actionCount("AXPress"), 0);
}

TEST_F(LogicMenuTest, PressOutcomes) {
    auto disabled = MenuTree::item(edit, "Delete", /*enabled=*/false);
    auto unreadable = MenuTree::item(edit, "Cut");
    unreadable->failRead("AXEnabled", AXError::cannotComplete);
    auto notABoolean = MenuTree::item(edit, "Copy");
    notABoolean->set("AXEnabled", "yes");
    auto refusing = MenuTree::item(edit, "Paste");
    refusing->onAction("AXPress", [] { return AXError::actionUnsupported; });
    auto gone = MenuTree::item(edit, "Duplicate");
    gone->onAction("AXPress", [] { return AXError::invalidUIElement; });

    struct Case {
        LogicMenu::TitlePath path;
        PressResult expected;
        MenuTree::Node item;
        int presses;
    };
    const std::vector<Case> cases{
        {{"Edit", "Select All"}, PressResult::pressed(), selectAll, 1},
        {{"Edit", "Delete"}, PressResult::disabled("Edit > Delete"), disabled, 0},
        {{"Edit", "Cut"}, PressResult::disabled("Edit > Cut"), unreadable, 0},
        {{"Edit", "Copy"}, PressResult::disabled("Edit > Copy"), notABoolean, 0},
        {{"Edit", "Paste"}, PressResult::failed("Edit > Paste: actionUnsupported"), refusing, 1},
        {{"Edit", "Duplicate"}, PressResult::failed("Edit > Duplicate: invalidUIElement"), gone, 1},
        {{"Track", "Other", "Delete Unused Tracks"}, PressResult::pressed(), deleteUnused, 1},
        {{"Edit", "Select None"}, PressResult::notFound("Edit > Select None"), nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogicMenu::press(c.path, pid), c.expected) << LogicMenu::label(c.path);
        if (c.item) {
            EXPECT_EQ(c.item->actionCount("AXPress"), c.presses) << LogicMenu::label(c.path);
        }
    }
}

TEST_F(LogicMenuTest, APressUsesTheQuickTimeOutAndTakesALateAnswerAsDone) {
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid), PressResult::pressed());
    ASSERT_EQ(selectAll->performedActions().size(), 1u);
    EXPECT_FLOAT_EQ(selectAll->performedActions()[0].messagingTimeout, 0.35f);
    EXPECT_EQ(selectAll->lastMessagingTimeout(), 0.0f) << "the default is restored after the press";

    // Saving opens a panel and the host answers only after the time-out.
    bool saved = false;
    saveAs->callCost(platform::Seconds(0.5)).onAction("AXPress", [&] {
        saved = true;
        return AXError::success;
    });
    const double before = clock->elapsed();
    EXPECT_EQ(LogicMenu::press({"File", "Save As\u2026"}, pid), PressResult::pressed());
    EXPECT_TRUE(saved);
    // Two reads of the item (title, enabled) at 0.5 s each, the press cut off at 0.35 s.
    EXPECT_NEAR(clock->elapsed() - before, 0.5 + 0.5 + 0.35, 1e-6);
}

TEST_F(LogicMenuTest, AMissingItemIsLookedForFiveTimesOverAboutASecond) {
    EXPECT_EQ(LogicMenu::press({"Edit", "Select None"}, pid), PressResult::notFound("Edit > Select None"));
    EXPECT_NEAR(clock->elapsed(), 1.0, 1e-9);
}

TEST_F(LogicMenuTest, AnItemThatShowsUpLateIsPressed) {
    MenuTree::Node late;
    clock->at(0.6, [&] { late = MenuTree::item(edit, "Select None"); });
    EXPECT_EQ(LogicMenu::press({"Edit", "Select None"}, pid), PressResult::pressed());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->actionCount("AXPress"), 1);
    EXPECT_NEAR(clock->elapsed(), 0.75, 1e-9);
}

TEST_F(LogicMenuTest, WithoutAMenuBarNothingIsFound) {
    tree.app->remove("AXMenuBar");
    EXPECT_FALSE(LogicMenu::menuBar(pid).has_value());
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid), PressResult::notFound("Edit > Select All"));
    EXPECT_FALSE(LogicMenu::findAnywhere("Select All", pid, 5).has_value());
    EXPECT_FALSE(LogicMenu::undoTitle(pid).has_value());

    tree.app->set("AXMenuBar", "not an element");
    EXPECT_FALSE(LogicMenu::menuBar(pid).has_value());
}

TEST_F(LogicMenuTest, SearchingTheWholeTreeTakesMenuItemsOnlyAndHonoursTheDepth) {
    EXPECT_TRUE(same(LogicMenu::findAnywhere("Delete Unused Tracks", pid, 4), deleteUnused));
    EXPECT_FALSE(LogicMenu::findAnywhere("Delete Unused Tracks", pid, 3).has_value());
    EXPECT_TRUE(same(LogicMenu::findAnywhere("Song - Tracks", pid, 2), window->children()[0]->children()[0]));
    EXPECT_FALSE(LogicMenu::findAnywhere("Edit", pid, 5).has_value()) << "a menu-bar item is not a menu item";

    // An item is tested before its own submenu.
    auto shadow = MenuTree::item(other, "Other");
    EXPECT_TRUE(same(LogicMenu::findAnywhere("Other", pid, 5), other));
    EXPECT_FALSE(LogicMenu::search(tree.bar->element(), 6, 5, {"other"}).has_value());
    EXPECT_TRUE(same(LogicMenu::search(other->element(), 0, 5, {"other"}), shadow));
}

TEST_F(LogicMenuTest, UndoAndRedoAreTheFirstTwoEditItemsWhateverTheirTitles) {
    EXPECT_EQ(LogicMenu::undoTitle(pid), "Undo Rename Track");
    EXPECT_EQ(LogicMenu::redoTitle(pid), "Redo");
    EXPECT_TRUE(LogicMenu::undoEnabled(pid));
    EXPECT_EQ(LogicMenu::pressUndo(pid), PressResult::pressed());
    EXPECT_EQ(undo->actionCount("AXPress"), 1);

    undo->set("AXTitle", "Widerrufen: Spur umbenennen");
    EXPECT_EQ(LogicMenu::undoTitle(pid), "Widerrufen: Spur umbenennen");
    undo->set("AXEnabled", false);
    EXPECT_FALSE(LogicMenu::undoEnabled(pid));
    EXPECT_EQ(LogicMenu::pressUndo(pid), PressResult::disabled("Edit > Undo"));
    undo->set("AXEnabled", true).onAction("AXPress", [] { return AXError::failure; });
    EXPECT_EQ(LogicMenu::pressUndo(pid), PressResult::failed("Edit > Undo: failure"));
    undo->set("AXTitle", "");
    EXPECT_EQ(LogicMenu::undoTitle(pid), std::nullopt);

    redo->destroy();
    selectAll->destroy();
    EXPECT_EQ(LogicMenu::redoTitle(pid), std::nullopt);
    undo->destroy();
    EXPECT_FALSE(LogicMenu::undoEnabled(pid));
    EXPECT_EQ(LogicMenu::pressUndo(pid), PressResult::notFound("Edit > Undo"));
    EXPECT_NEAR(clock->elapsed(), 0.0, 1e-9) << "pressUndo looks once, without the press retries";
}

TEST_F(LogicMenuTest, WaitingForTheUndoTitle) {
    clock->at(0.5, [&] { undo->set("AXTitle", "Undo Colour Track"); });
    EXPECT_TRUE(LogicMenu::waitForUndoChange("Undo Rename Track", pid, 2.0));
    EXPECT_NEAR(clock->elapsed(), 0.6, 1e-9) << "polls every 0.15 s";

    EXPECT_TRUE(LogicMenu::waitForUndoTitle("Undo Colour Track", pid, 1.0));
    EXPECT_FALSE(LogicMenu::waitForUndoTitle("undo colour track", pid, 0.3)) << "compared exactly";
    EXPECT_NEAR(clock->elapsed(), 0.9, 1e-9);
    EXPECT_FALSE(LogicMenu::waitForUndoChange("Undo Colour Track", pid, 0.5));

    // No earlier title: any title that can be read is a change.
    EXPECT_TRUE(LogicMenu::waitForUndoChange(std::nullopt, pid, 1.0));
    undo->set("AXTitle", "");
    EXPECT_FALSE(LogicMenu::waitForUndoChange(std::nullopt, pid, 0.3)) << "no title against no title";
    clock->at(clock->elapsed() + 0.2, [&] { undo->set("AXTitle", "Undo Delete Track"); });
    EXPECT_TRUE(LogicMenu::waitForUndoTitle("Undo Delete Track", pid, 1.0));

    // A wait of nothing answers at once, without reading.
    const int calls = ax->callCount();
    const double at = clock->elapsed();
    EXPECT_FALSE(LogicMenu::waitForUndoChange(std::nullopt, pid, 0));
    EXPECT_FALSE(LogicMenu::waitForUndoTitle("Undo Delete Track", pid, -1));
    EXPECT_EQ(ax->callCount(), calls);
    EXPECT_EQ(clock->elapsed(), at);
}

// --- German ------------------------------------------------------------------

class GermanLogicMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        workspace.addLogic(pid);
        ASSERT_TRUE(setSettingValue(LogicLocale::appKitResourcesSettingKey, (logicFixtures() / "AppKit").string()));
        ablage = tree.top("Ablage");
        sichern = MenuTree::item(ablage, "Sichern unter \u2026");
        bearbeiten = tree.top("Bearbeiten");
        widerrufen = MenuTree::item(bearbeiten, "Widerrufen: Spur umbenennen");
        MenuTree::item(bearbeiten, "Wiederholen");
        alle = MenuTree::item(bearbeiten, "Alle ausw\u00e4hlen");
        spur = tree.top("Spur");
        andere = MenuTree::item(spur, "Andere");
        loeschen = MenuTree::item(andere, "Unbenutzte Spuren l\u00f6schen");
    }
    void TearDown() override {
        (void)SettingsStore::shared().remove(LogicLocale::appKitResourcesSettingKey);
        LogicLocale::resetForTests();
    }

    platform::ScopedMemoryAccessibility ax;
    ScopedScriptedMenuClock clock;
    ScopedWorkspace workspace;
    MenuTree tree{*ax, pid};
    MenuTree::Node ablage, sichern, bearbeiten, widerrufen, alle, spur, andere, loeschen;
};

TEST_F(GermanLogicMenuTest, EnglishPathsPressGermanItems) {
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid), PressResult::pressed());
    EXPECT_EQ(alle->actionCount("AXPress"), 1);
    EXPECT_EQ(LogicMenu::press({"Track", "Other", "Delete Unused Tracks"}, pid), PressResult::pressed());
    EXPECT_EQ(loeschen->actionCount("AXPress"), 1);
    EXPECT_EQ(LogicMenu::press({"File", "Save As..."}, pid), PressResult::pressed());
    EXPECT_EQ(sichern->actionCount("AXPress"), 1);
    EXPECT_TRUE(same(LogicMenu::findAnywhere("Delete Unused Tracks", pid, 5), loeschen));

    // Undo is the first Edit item, whatever it says.
    EXPECT_EQ(LogicMenu::undoTitle(pid), "Widerrufen: Spur umbenennen");
    EXPECT_EQ(LogicMenu::pressUndo(pid), PressResult::pressed());
    EXPECT_EQ(widerrufen->actionCount("AXPress"), 1);

    // The label stays English.
    EXPECT_EQ(LogicMenu::press({"Edit", "Select None"}, pid), PressResult::notFound("Edit > Select None"));
}

TEST_F(GermanLogicMenuTest, AppKitsWordingOfADocumentTitleIsFoundToo) {
    sichern->set("AXTitle", "Speichern unter \u2026");
    EXPECT_EQ(LogicMenu::press({"File", "Save As\u2026"}, pid), PressResult::pressed());
    EXPECT_EQ(sichern->actionCount("AXPress"), 1);
}

TEST_F(GermanLogicMenuTest, AGermanLogicNotRecognisedAsLogicIsMatchedInEnglishOnly) {
    workspace->remove(pid);
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid), PressResult::notFound("Edit > Select All"));
    EXPECT_EQ(alle->actionCount("AXPress"), 0);
}

}  // namespace
}  // namespace tavrel::test

// Menu pressing, localised titles and pressing for the user against the
// simulated Logic, in English and in German.

#include "LogicMenuTestTrees.h"

#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using platform::SimulatedLogic;
using platform::SimulatedMenuBar;
using PressResult = LogicMenu::PressResult;
using Kind = SimulatedLogic::DialogSpec::Kind;

SimulatedLogic::DialogSpec dialogSpec(Kind kind, std::string title, std::vector<std::string> texts) {
    SimulatedLogic::DialogSpec spec;
    spec.kind = kind;
    spec.title = std::move(title);
    spec.texts = std::move(texts);
    return spec;
}

class LogicMenuHostTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        ASSERT_TRUE(platform::simlogic::writeBundle(dir / "Logic Pro.app"));
        ASSERT_TRUE(platform::simlogic::writeAppKitTable(dir / "AppKit" / "Document.loctable"));
        ASSERT_TRUE(setSettingValue(LogicLocale::appKitResourcesSettingKey, (dir / "AppKit").string()));
        logic.attach(*workspace, (dir / "Logic Pro.app").string());
        logic.setLanguage(GetParam());
        logic.addTrack("Kick");
        logic.addTrack("Snare");
        logic.install();
    }
    void TearDown() override {
        (void)SettingsStore::shared().remove(LogicLocale::appKitResourcesSettingKey);
        UserActivity::resetForTests();
        LogicLocale::resetForTests();
    }

    bool german() const { return GetParam() == "de"; }
    int32_t pid() const { return logic.pid(); }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer windows;
    platform::RecordingEventPoster events;
    ScopedWorkspace workspace;
    TempDir dir;
    SimulatedLogic logic{*ax, windows, events};
};

TEST_P(LogicMenuHostTest, TheLanguageAndItsTitles) {
    EXPECT_EQ(LogicLocale::language(pid()), GetParam());
    if (german()) {
        EXPECT_THAT(LogicLocale::titles("Select All", pid()), ::testing::UnorderedElementsAre("select all", "alles auswählen"));
        EXPECT_THAT(LogicLocale::titles("Don\u2019t Save", pid()), ::testing::UnorderedElementsAre("don't save", "nicht sichern"));
    } else {
        EXPECT_THAT(LogicLocale::titles("Select All", pid()), ::testing::ElementsAre("select all"));
    }
}

TEST_P(LogicMenuHostTest, PressingAndUndoing) {
    EXPECT_EQ(LogicMenu::press({"Edit", "Select All"}, pid()), PressResult::pressed());
    EXPECT_EQ(LogicMenu::press({"Edit", "Undo"}, pid()), PressResult::disabled("Edit > Undo")) << "nothing to undo";
    EXPECT_EQ(LogicMenu::press({"Track", "Toggle Hide View"}, pid()), PressResult::pressed());
    clock->sleep(*logic.listMotion().hiddenDelay);  // the view changes a moment later
    EXPECT_TRUE(logic.hiddenShown());
    EXPECT_EQ(LogicMenu::press({"Track", "Colour Tracks"}, pid()), PressResult::notFound("Track > Colour Tracks"));

    bool renamed = true;
    logic.pushUndo("Rename Track", [&] { renamed = false; });
    const auto before = LogicMenu::undoTitle(pid());
    EXPECT_EQ(before, logic.undoTitle());
    EXPECT_EQ(before, german() ? "Widerrufen Rename Track" : "Undo Rename Track");
    EXPECT_TRUE(LogicMenu::undoEnabled(pid()));
    EXPECT_EQ(LogicMenu::pressUndo(pid()), PressResult::pressed());
    EXPECT_FALSE(renamed);
    EXPECT_EQ(logic.undoCount(), 1);
    EXPECT_TRUE(LogicMenu::waitForUndoChange(before, pid(), 1.0));
    EXPECT_EQ(LogicMenu::redoTitle(pid()), german() ? "Wiederholen Rename Track" : "Redo Rename Track");
}

TEST_P(LogicMenuHostTest, SaveAsOpensItsPanelAndPressingForTheUserThenNamesIt) {
    EXPECT_EQ(LogicMenu::pressOrExplain({"File", "Save As..."}, pid(), 2.0), std::nullopt);
    platform::clock().sleep(platform::Seconds(0.3));  // the panel shows a moment later
    ASSERT_EQ(logic.dialogs().size(), 1u);
    // The panel is a sheet that holds the document commands back.
    const auto message = LogicMenu::pressOrExplain({"File", "Save"}, pid(), 2.0);
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, ::testing::StartsWith("Logic is showing \u201C"));
    EXPECT_THAT(*message, ::testing::EndsWith("\u201D. Answer it in Logic, then try again."));
}

TEST_P(LogicMenuHostTest, PressingForTheUserAroundDialogs) {
    auto alertSpec = dialogSpec(Kind::dialog, "", {"Some plug-ins could not be found."});
    alertSpec.description = "Alert Collector";
    auto alert = logic.showDialog(alertSpec);
    alert.addButton("Continue");
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid(), 2.0), std::nullopt);
    EXPECT_EQ(alert.answer(), "Continue");

    auto floatingSpec = dialogSpec(Kind::floating, "Key Commands", {});
    floatingSpec.modal = true;
    auto floating = logic.showDialog(floatingSpec);
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid(), 2.0),
              "Logic is showing \u201CKey Commands\u201D. Answer it in Logic, then try again.");
    floating.close();

    auto sheet = logic.showDialog(dialogSpec(Kind::sheet, "", {"Do you want to keep the new tracks?"}));
    sheet.addButton("Keep");
    EXPECT_EQ(LogicMenu::pressOrExplain({"Edit", "Select All"}, pid(), 2.0),
              "Logic is showing \u201CDo you want to keep the new tracks?\u201D. Answer it in Logic, then try again.");
    EXPECT_TRUE(sheet.isOpen()) << "the user answers it, not us";
}

TEST_P(LogicMenuHostTest, AGreyedItemIsWaitedForWhileLogicComesForward) {
    logic.setFrontmost(false);
    logic.setActivationDelay(platform::Seconds(0.4));
    auto item = logic.menus().addItem({"Track"}, "Delete Unused Tracks", {}, /*enabled=*/false);
    logic.after(platform::Seconds(1.0), [&] { SimulatedMenuBar::setEnabled(item, true); });
    int presses = 0;
    SimulatedMenuBar::setHandler(item, [&] {
        ++presses;
        return platform::AXError::success;
    });

    EXPECT_EQ(LogicMenu::pressOrExplain({"Track", "Delete Unused Tracks"}, pid(), 3.0), std::nullopt);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(logic.frontmost());

    SimulatedMenuBar::setEnabled(item, false);
    const auto start = clock->monotonicNow();
    EXPECT_EQ(LogicMenu::pressOrExplain({"Track", "Delete Unused Tracks"}, pid(), 1.0),
              "Track > Delete Unused Tracks is greyed out in Logic. Click the project's main window in Logic, then "
              "try again.");
    EXPECT_GE(clock->monotonicNow() - start, std::chrono::seconds(1));
    EXPECT_EQ(presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, LogicMenuHostTest, ::testing::Values("en", "de"),
                         [](const auto& info) { return info.param == "de" ? "German" : "English"; });

}  // namespace
}  // namespace tavrel::test

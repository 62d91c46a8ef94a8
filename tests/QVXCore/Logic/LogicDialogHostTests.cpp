// Dialogs, sheets, alerts, the save panel and the bounce window of the
// simulated Logic, driven the way the callers drive them.

#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/SavePanel.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::Seconds;
using platform::SimulatedDialog;
using platform::SimulatedLogic;
using Spec = SimulatedLogic::DialogSpec;
using Kind = Spec::Kind;

// A sheet on the project window with these lines of text.
Spec sheetSpec(std::vector<std::string> texts) {
    Spec spec;
    spec.texts = std::move(texts);
    return spec;
}

// A window of its own.
Spec windowSpec(Kind kind, std::string title, std::vector<std::string> texts = {}) {
    Spec spec;
    spec.kind = kind;
    spec.title = std::move(title);
    spec.texts = std::move(texts);
    return spec;
}

Spec alertSpec(std::string text) {
    Spec spec = windowSpec(Kind::dialog, "", {std::move(text)});
    spec.description = "Alert Collector";
    return spec;
}

SimulatedLogic::BounceSpec bounceWithoutButton(bool heedsCommandPeriod = true) {
    SimulatedLogic::BounceSpec spec;
    spec.stopButton = std::nullopt;
    spec.stopsOnCommandPeriod = heedsCommandPeriod;
    return spec;
}

class LogicDialogHostTest : public ::testing::Test {
protected:
    LogicDialogHostTest() {
        LogicLocale::resetForTests();
        platform::setEventPoster(events);
        logic.setProjectName("Song");
        logic.install();
    }
    ~LogicDialogHostTest() override {
        logic.quit();
        platform::resetEventPoster();
        platform::resetWorkspace();
        (void)SettingsStore::shared().remove(LogicLocale::appKitResourcesSettingKey);
        LogicLocale::resetForTests();
    }

    // Logic running in German, with its string tables where LogicLocale
    // looks for them.
    void runInGerman() {
        const auto bundle = folder / "Logic Pro.app";
        ASSERT_TRUE(platform::simlogic::writeBundle(bundle));
        ASSERT_TRUE(platform::simlogic::writeAppKitTable(folder / "AppKit" / "Document.loctable"));
        ASSERT_TRUE(SettingsStore::shared()
                        .setValue(LogicLocale::appKitResourcesSettingKey, (folder / "AppKit").string())
                        .has_value());
        platform::setWorkspace(workspace);
        logic.attach(*workspace, bundle.string());
        logic.setLanguage("de");
    }

    double now() const {
        return std::chrono::duration<double>(platform::clock().monotonicNow().time_since_epoch()).count();
    }

    int32_t pid() const { return logic.pid(); }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    platform::MemoryWindowServer windows;
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    test::TempDir folder;
    SimulatedLogic logic{*ax, windows, *events};
};

// Before the action, take the windows; after it, wait for the new one, answer
// it by its button and see it go.
TEST_F(LogicDialogHostTest, AnswersASaveChangesSheet) {
    const auto before = LogicDialog::sheets(pid());
    SimulatedDialog sheet;
    logic.after(Seconds(0.4), [&] {
        auto spec = sheetSpec({"Do you want to save changes to “Song”?"});
        spec.closeDelay = Seconds(0.5);
        sheet = logic.showDialog(spec);
        sheet.addButton("Don’t Save");
        sheet.addButton("Cancel");
        sheet.addButton("Save");
    });

    auto found = LogicDialog::waitForSheet(pid(), before, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(AXSafe::string(*found, "AXRole"), "AXSheet");
    EXPECT_EQ(LogicDialog::caption(*found), "Do you want to save changes to “Song”?");
    EXPECT_EQ(LogicDialog::openDialogs(pid()), std::vector<AXElement>{*found});

    // Typed with a straight apostrophe, shown with a curly one.
    auto dontSave = LogicDialog::find("Don't Save", std::string_view("AXButton"), *found);
    ASSERT_TRUE(dontSave);
    EXPECT_EQ(dontSave->performAction("AXPress"), platform::AXError::success);
    const double pressed = now();
    EXPECT_TRUE(LogicDialog::waitUntilGone(*found, 2));
    EXPECT_NEAR(now() - pressed, 0.6, 1e-6);  // closes 0.5 s later, seen on the next poll
    EXPECT_EQ(sheet.answer(), "Don’t Save");
    EXPECT_TRUE(LogicDialog::openDialogs(pid()).empty());
}

TEST_F(LogicDialogHostTest, NoDialogComesAndAnOldOneIsNotNew) {
    auto old = logic.showDialog(sheetSpec({"Already here"}));
    const auto before = LogicDialog::sheets(pid());
    const double start = now();
    EXPECT_FALSE(LogicDialog::waitForSheet(pid(), before, 1.2));
    EXPECT_NEAR(now() - start, 1.2, 0.151);
    EXPECT_EQ(LogicDialog::openDialogs(pid()).size(), 1u);
    EXPECT_TRUE(old.isOpen());
}

TEST_F(LogicDialogHostTest, AnswersAGermanLogicByItsEnglishTitles) {
    runInGerman();
    auto sheet = logic.showDialog(sheetSpec({"Möchten Sie die Änderungen sichern?"}));
    auto dontSave = sheet.addButton("Don’t Save");
    sheet.addButton("Cancel");
    sheet.addButton("Save");
    ASSERT_EQ(dontSave->getAs<std::string>("AXTitle"), "Nicht sichern");

    const auto dialog = sheet.node()->element();
    auto found = LogicDialog::findButton("Don’t Save", dialog);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == dontSave->element());
    EXPECT_TRUE(LogicDialog::findButton("Save", dialog));

    // Cancel finds "Abbrechen".
    EXPECT_TRUE(LogicDialog::cancel(dialog));
    EXPECT_EQ(sheet.answer(), "Cancel");
}

TEST_F(LogicDialogHostTest, ContinuesAlertsThatCloseBeforeAnswering) {
    runInGerman();
    auto alert = alertSpec("Das Audiogerät wurde getrennt.");
    alert.answersLate = true;
    auto first = logic.showDialog(alert);
    first.addButton("Continue");  // "Fortfahren"
    auto second = logic.showDialog(alert);
    second.addButton("Continue");
    auto other = logic.showDialog(windowSpec(Kind::dialog, "", {"Nicht angefasst"}));
    other.addButton("Continue");

    EXPECT_EQ(DialogControl::pressAlertButton(pid()), 2);
    EXPECT_EQ(first.answer(), "Continue");
    EXPECT_EQ(second.answer(), "Continue");
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(DialogControl::pressAlertButton(pid()), 0);
}

TEST_F(LogicDialogHostTest, TheDialogThatBlocksLogic) {
    auto alert = logic.showDialog(alertSpec("A plug-in is missing."));
    alert.addButton("Continue");
    auto palette = logic.showDialog(windowSpec(Kind::floating, "Colors"));
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid(), true), std::nullopt);
    EXPECT_FALSE(alert.isOpen());

    auto modal = windowSpec(Kind::floating, "Time and Pitch");
    modal.modal = true;
    auto timeStretch = logic.showDialog(modal);
    EXPECT_EQ(LogicDialog::modalFloatingCaption(pid()), "Time and Pitch");
    EXPECT_TRUE(LogicDialog::openDialogs(pid()).empty());
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid(), false), std::nullopt);
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid(), true), "Time and Pitch");

    auto sheet = logic.showDialog(sheetSpec({"Revert to the saved version?"}));
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid(), false), "Revert to the saved version?");
    (void)palette, (void)timeStretch, (void)sheet;
}

TEST_F(LogicDialogHostTest, FloatingWindowsOpenedAfterTheListAreNew) {
    auto palette = logic.showDialog(windowSpec(Kind::floating, "Colors"));
    const auto before = LogicDialog::sheets(pid());
    EXPECT_FALSE(LogicDialog::waitForSheet(pid(), before, 0.5));

    SimulatedDialog system;
    logic.after(Seconds(0.2), [&] {
        auto spec = windowSpec(Kind::dialog, "Logic Pro");
        spec.subrole = "AXSystemDialog";
        system = logic.showDialog(spec);
    });
    auto found = LogicDialog::waitForSheet(pid(), before, 1);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == system.node()->element());
    (void)palette;
}

TEST_F(LogicDialogHostTest, DialogControlsOfASheet) {
    auto sheet = logic.showDialog(windowSpec(Kind::sheet, "Bounce “Song”"));
    sheet.addText("Format:");
    auto format = sheet.addPopUp({"AIFF", "WAVE", "CAF"}, "AIFF");
    auto normalize = sheet.addCheckBox("Normalize");
    sheet.addText("Bit Depth:");
    auto depth = sheet.addPopUp({"16 Bit", "24 Bit", "32 Bit Float"}, "24 Bit");
    sheet.addText("Start:");
    auto steppers = sheet.addSteppers(1, {10, 1, 0.1}, 1, 999);
    const auto dialog = sheet.node()->element();

    EXPECT_EQ(LogicDialog::controlsBesideLabel("Format", std::nullopt, dialog),
              (std::vector<AXElement>{format->element(), normalize->element()}));
    EXPECT_EQ(LogicDialog::controlsBesideLabel("format:", std::string_view("AXPopUpButton"), dialog),
              std::vector<AXElement>{format->element()});

    EXPECT_EQ(LogicDialog::popUpItems(format->element()), (std::vector<std::string>{"AIFF", "WAVE", "CAF"}));
    EXPECT_TRUE(LogicDialog::choosePopUpItem(format->element(), "wave"));
    EXPECT_EQ(format->getAs<std::string>("AXValue"), "WAVE");
    EXPECT_FALSE(LogicDialog::choosePopUpItem(format->element(), "MP3"));
    EXPECT_FALSE(LogicDialog::menuChild(format->element()));
    EXPECT_TRUE(DialogControl::setCheckbox(normalize->element(), true));
    EXPECT_TRUE(DialogControl::ensureChecked(normalize->element()));
    EXPECT_EQ(normalize->getAs<double>("AXValue"), 1);

    const auto popUps = LogicDialog::labelledPopUps(dialog);
    ASSERT_EQ(popUps.size(), 2u);
    EXPECT_EQ(popUps[0].label, "Format:");
    EXPECT_EQ(popUps[0].value, "WAVE");
    EXPECT_EQ(popUps[1].label, "Bit Depth:");
    EXPECT_TRUE(popUps[1].element == depth->element());

    std::vector<AXElement> parts;
    for (const auto& node : steppers) parts.push_back(node->element());
    auto reached = LogicDialog::walkSteppers(parts, 40, 24.4);
    ASSERT_TRUE(reached);
    EXPECT_NEAR(*reached, 24.4, 0.05);
}

// --- The save panel ----------------------------------------------------------

TEST_F(LogicDialogHostTest, SavesACopyThroughTheSavePanel) {
    SimulatedLogic::SavePanelSpec spec;
    spec.name = "Song";
    spec.showsExtension = true;
    auto panel = logic.showSavePanel(spec);
    const auto dialog = panel.node()->element();
    EXPECT_EQ(LogicDialog::textFieldSummary(dialog), R"(saveAsNameTextField="Song", TagsField="", Search="")");

    auto field = LogicDialog::saveNameField(dialog, 3);
    ASSERT_TRUE(field);
    EXPECT_TRUE(*field == panel.nameField()->element());
    // The panel adds ".logicx" to what was typed.
    EXPECT_TRUE(LogicDialog::setNameField(*field, "Song copy", {"logicx"}));
    EXPECT_EQ(AXSafe::string(*field, "AXValue"), "Song copy.logicx");
    EXPECT_FALSE(LogicDialog::setNameField(*field, "Song copy", {"band"}));

    auto save = LogicDialog::find("Save", std::string_view("AXButton"), dialog);
    ASSERT_TRUE(save);
    AXSafe::perform(*save, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    EXPECT_TRUE(LogicDialog::waitUntilGone(dialog, 10));
    EXPECT_EQ(panel.answer(), "Save");
    EXPECT_EQ(logic.document(), "file:///Users/me/Music/Logic/Song copy.logicx/");
}

TEST_F(LogicDialogHostTest, SavePanelWithoutTheNameIdentifier) {
    SimulatedLogic::SavePanelSpec spec;
    spec.name = "Song";
    spec.nameIdentifier = std::nullopt;
    auto panel = logic.showSavePanel(spec);
    auto field = LogicDialog::saveNameField(panel.node()->element(), 3);
    ASSERT_TRUE(field);
    EXPECT_TRUE(*field == panel.nameField()->element());  // not the tags or search field
    EXPECT_TRUE(LogicDialog::setNameField(*field, "Song 2", {"logicx"}));
}

TEST_F(LogicDialogHostTest, SavePanelThatClosesWhileLookingForItsField) {
    auto sheet = logic.showDialog(sheetSpec({"Preparing…"}));
    SimulatedDialog::TextField search;
    search.identifier = "Search";
    search.subrole = "AXSearchField";
    sheet.addTextField(search);
    logic.after(Seconds(0.5), [&] { sheet.close(); });
    const double start = now();
    EXPECT_FALSE(LogicDialog::saveNameField(sheet.node()->element(), 10));
    EXPECT_NEAR(now() - start, 0.6, 1e-6);
}

// --- The bounce window -----------------------------------------------------------

TEST_F(LogicDialogHostTest, StopsABounceWithItsButton) {
    EXPECT_FALSE(LogicDialog::stopBounce(pid()));
    auto bounce = logic.startBounce();
    const auto dialog = bounce.node()->element();
    EXPECT_TRUE(LogicDialog::showsBounceProgress(dialog));
    EXPECT_TRUE(LogicDialog::isDialog(dialog));

    EXPECT_TRUE(LogicDialog::stopBounce(pid()));
    EXPECT_EQ(bounce.answer(), "Cancel");
    EXPECT_EQ(logic.bounceStops(), 1);
    EXPECT_TRUE(events->events().empty());
    EXPECT_FALSE(LogicDialog::stopBounce(pid()));
}

TEST_F(LogicDialogHostTest, StopsABounceWithoutAButtonByCommandPeriod) {
    auto bounce = logic.startBounce(bounceWithoutButton());
    EXPECT_TRUE(LogicDialog::stopBounce(pid()));
    EXPECT_EQ(bounce.answer(), "Command-Period");
    EXPECT_EQ(logic.bounceStops(), 1);
    ASSERT_EQ(events->events().size(), 2u);
    EXPECT_EQ(events->events()[0].targetPid, pid());

    // Logic not heeding the key: a stop was still sent; reading back is the caller's.
    auto stubborn = logic.startBounce(bounceWithoutButton(false));
    EXPECT_TRUE(LogicDialog::stopBounce(pid()));
    EXPECT_TRUE(stubborn.isOpen());
}

}  // namespace
}  // namespace tavrel

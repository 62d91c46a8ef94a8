#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "RawReads.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;
using Kind = SimulatedLogic::DialogSpec::Kind;

class SimulatedLogicDialogTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic{ax, windows, events};

    AXElement app() { return ax.application(logic.pid()); }
    AXElement mainWindow() { return element(app(), "AXMainWindow"); }
    std::vector<AXElement> sheetsOf(const AXElement& window) {
        std::vector<AXElement> out;
        for (const auto& child : kids(window))
            if (text(child, "AXRole") == "AXSheet") out.push_back(child);
        return out;
    }
    AXElement menuItem(const std::string& menu, const std::string& title) {
        for (const auto& barItem : kids(element(app(), "AXMenuBar")))
            if (text(barItem, "AXTitle") == menu)
                for (const auto& item : menuItems(barItem))
                    if (text(item, "AXTitle") == title) return item;
        return AXElement();
    }
    AXElement field(const AXElement& root, std::string_view identifier) {
        return find(root, [&](const AXElement& e) {
                   return text(e, "AXRole") == "AXTextField" && text(e, "AXIdentifier") == identifier;
               })
            .value_or(AXElement());
    }
    void key(uint16_t code, uint64_t flags = 0) {
        events.post(InputEvent::key(code, true, flags).toProcess(logic.pid()));
        events.post(InputEvent::key(code, false, flags).toProcess(logic.pid()));
    }
};

TEST_F(SimulatedLogicDialogTest, AlertSheetAnswersAndGoesAfterTellingObservers) {
    logic.install();
    std::vector<std::string> heard;
    auto observer = ax.makeObserver(logic.pid(), [&](const AXElement&, const std::string& n) { heard.push_back(n); });
    ASSERT_TRUE(observer);
    (*observer)->add(app(), "AXSheetCreated");
    (*observer)->add(app(), "AXUIElementDestroyed");

    bool discarded = false;
    auto alert = logic.showDialog({.texts = {"Do you want to save the changes made to the project?"}});
    alert.addButton("Don\u2019t Save", [&] { discarded = true; });
    alert.addButton("Cancel");
    alert.addButton("Save");

    // A sheet on the main window, not a window of its own.
    const auto sheets = sheetsOf(mainWindow());
    ASSERT_EQ(sheets.size(), 1u);
    const auto sheet = sheets[0];
    EXPECT_EQ(elements(app(), "AXWindows").size(), 1u);
    EXPECT_EQ(text(titled(sheet, "AXStaticText", "Do you want to save the changes made to the project?"), "AXRole"),
              "AXStaticText");
    EXPECT_EQ(element(sheet, "AXCancelButton"), titled(sheet, "AXButton", "Cancel"));
    EXPECT_EQ(flag(menuItem("File", "Save"), "AXEnabled"), false);  // the sheet holds it back

    EXPECT_EQ(titled(sheet, "AXButton", "Don\u2019t Save").performAction("AXPress"), AXError::success);
    EXPECT_TRUE(discarded);
    EXPECT_EQ(alert.answer(), "Don\u2019t Save");
    EXPECT_EQ(sheet.copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_TRUE(sheetsOf(mainWindow()).empty());
    EXPECT_EQ(flag(menuItem("File", "Save"), "AXEnabled"), true);
    ax.runLoopSlice(0s);
    EXPECT_EQ(heard, (std::vector<std::string>{"AXSheetCreated", "AXUIElementDestroyed"}));

    // In a German Logic the same buttons show Logic's words.
    logic.setLanguage("de");
    auto german = logic.showDialog({});
    german.addButton("Don\u2019t Save");
    german.addButton("Cancel");
    EXPECT_EQ(titles(kids(sheetsOf(mainWindow()).at(0))), (std::vector<std::string>{"Nicht sichern", "Abbrechen"}));
}

TEST_F(SimulatedLogicDialogTest, DialogWindowsFloatAndCloseAsTold) {
    logic.install();
    auto modal = logic.showDialog({.kind = Kind::dialog, .title = "Key Signature", .modal = true});
    modal.addButton("OK");
    auto floating = logic.showDialog({.kind = Kind::floating, .title = "Colors", .cancelCloses = false});
    auto collector = logic.showDialog({.kind = Kind::dialog,
                                       .texts = {"Some plug-ins are missing."},
                                       .description = "Alert Collector",
                                       .closeDelay = 0.5s,
                                       .answersLate = true});
    collector.addButton("Continue");

    const auto listed = elements(app(), "AXWindows");
    ASSERT_EQ(titles(listed), (std::vector<std::string>{"", "Colors", "Key Signature", "Untitled - Tracks"}));
    EXPECT_EQ(text(listed[0], "AXDescription"), "Alert Collector");
    EXPECT_EQ(text(listed[1], "AXSubrole"), "AXFloatingWindow");
    EXPECT_EQ(text(listed[2], "AXSubrole"), "AXDialog");
    EXPECT_EQ(flag(listed[2], "AXModal"), true);
    EXPECT_EQ(flag(listed[1], "AXModal"), false);
    EXPECT_EQ(text(mainWindow(), "AXTitle"), "Untitled - Tracks");
    EXPECT_EQ(element(app(), "AXFocusedWindow"), listed[0]);

    // A floating window that ignores AXCancel stays; the modal one goes.
    EXPECT_EQ(listed[1].performAction("AXCancel"), AXError::success);
    EXPECT_TRUE(floating.isOpen());
    EXPECT_EQ(listed[2].performAction("AXCancel"), AXError::success);
    EXPECT_FALSE(modal.isOpen());
    EXPECT_EQ(modal.answer(), std::nullopt);

    // The collector's press answers late and the window goes a little later.
    EXPECT_EQ(titled(listed[0], "AXButton", "Continue").performAction("AXPress"), AXError::cannotComplete);
    EXPECT_EQ(text(listed[0], "AXDescription"), "Alert Collector");
    // The next call takes the time; the change runs within it.
    logic.setCallCost(0.5s);
    // The call that finds the time passed still reaches the window; the next does not.
    EXPECT_EQ(text(listed[0], "AXRole"), "AXWindow");
    EXPECT_EQ(listed[0].copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_EQ(collector.answer(), "Continue");
    EXPECT_EQ(titles(elements(app(), "AXWindows")), (std::vector<std::string>{"Colors", "Untitled - Tracks"}));
}

TEST_F(SimulatedLogicDialogTest, ControlsActAndSitBesideTheirLabels) {
    logic.install();
    auto dialog = logic.showDialog({.kind = Kind::dialog, .title = "Bounce \u201CSong\u201D"});
    auto label = dialog.addText("File Format:");
    auto format = dialog.addPopUp({"WAVE", "AIFF", "CAF"}, "AIFF");
    auto normalize = dialog.addCheckBox("Normalize", true);
    dialog.addText("Position:");
    auto steppers = dialog.addSteppers(12, {10, 1}, 1, 99);
    dialog.newRow();
    auto locked = dialog.addTextField({.value = "44100", .identifier = "rate", .settable = false});

    // Controls after a label share its row, to its right.
    const auto row = [](const MemoryAXNode::Ptr& n) { return n->getAs<AXPoint>("AXPosition")->y; };
    const auto left = [](const MemoryAXNode::Ptr& n) { return n->getAs<AXPoint>("AXPosition")->x; };
    EXPECT_EQ(row(format), row(label));
    EXPECT_EQ(row(normalize), row(label));
    EXPECT_LT(left(label), left(format));
    EXPECT_LT(left(format), left(normalize));
    EXPECT_GT(row(steppers[0]), row(label));
    EXPECT_GT(row(locked), row(steppers[0]));

    const auto box = normalize->element();
    EXPECT_EQ(number(box), 1.0);
    box.performAction("AXPress");
    EXPECT_EQ(number(box), 0.0);

    // The pop-up's menu shows on a press and goes with the choice.
    const auto popUp = format->element();
    std::vector<std::string> heard;
    auto observer = ax.makeObserver(logic.pid(), [&](const AXElement&, const std::string& n) { heard.push_back(n); });
    (*observer)->add(app(), "AXMenuOpened");
    EXPECT_TRUE(menuItems(popUp).empty());
    EXPECT_EQ(popUp.performAction("AXPress"), AXError::success);
    EXPECT_EQ(titles(menuItems(popUp)), (std::vector<std::string>{"WAVE", "AIFF", "CAF"}));
    ax.runLoopSlice(0s);
    EXPECT_EQ(heard, (std::vector<std::string>{"AXMenuOpened"}));
    EXPECT_EQ(menuItems(popUp).at(2).performAction("AXPress"), AXError::success);
    EXPECT_EQ(text(popUp, "AXValue"), "CAF");
    EXPECT_TRUE(menuItems(popUp).empty());
    popUp.performAction("AXPress");
    EXPECT_EQ(popUp.performAction("AXCancel"), AXError::success);
    EXPECT_TRUE(menuItems(popUp).empty());
    EXPECT_EQ(text(popUp, "AXValue"), "CAF");

    // Steppers move one value by their sizes, never out of range.
    const auto tens = steppers[0]->element(), ones = steppers[1]->element();
    tens.performAction("AXIncrement");
    ones.performAction("AXDecrement");
    EXPECT_EQ(number(tens), 21.0);
    EXPECT_EQ(number(ones), 21.0);
    for (int i = 0; i < 10; ++i) tens.performAction("AXIncrement");
    EXPECT_EQ(number(ones), 91.0);

    EXPECT_EQ(locked->element().isAttributeSettable("AXValue"), false);
    EXPECT_EQ(locked->element().setAttribute("AXValue", "48000"), AXError::attributeUnsupported);
}

TEST_F(SimulatedLogicDialogTest, FileSaveAsksWhereForAnUntitledProjectAndSavesThere) {
    test::TempDir dir;
    logic.addTrack("Kick");
    logic.setEdited(true);
    logic.install();

    EXPECT_EQ(menuItem("File", "Save").performAction("AXPress"), AXError::success);
    EXPECT_TRUE(logic.dialogs().empty()) << "the panel shows a moment later";
    clock->sleep(300ms);
    const auto open = logic.dialogs();
    ASSERT_EQ(open.size(), 1u);
    auto panel = open[0];
    const auto sheet = sheetsOf(mainWindow()).at(0);
    // The search and tags fields come in the same panel; the name field has its identifier.
    const auto name = field(sheet, "saveAsNameTextField");
    ASSERT_TRUE(name);
    EXPECT_TRUE(field(sheet, "TagsField"));
    EXPECT_EQ(text(field(sheet, "Search"), "AXSubrole"), "AXSearchField");
    EXPECT_EQ(text(name, "AXValue"), "Untitled");

    // Point the panel at the folder (as Go to Folder would) and save.
    key(5, ModifierFlag::command | ModifierFlag::shift);
    const auto goTo = sheetsOf(sheet).at(0);
    EXPECT_EQ(field(goTo, "").setAttribute("AXValue", (dir / "nowhere").string()), AXError::success);
    titled(goTo, "AXButton", "Go").performAction("AXPress");
    EXPECT_TRUE(titled(goTo, "AXStaticText", "The folder can\u2019t be found."));
    EXPECT_EQ(field(goTo, "").setAttribute("AXValue", dir.path().string() + "/"), AXError::success);
    key(36);  // Return
    EXPECT_EQ(goTo.copyAttribute("AXRole").error(), AXError::invalidUIElement);
    EXPECT_EQ(panel.folder(), dir.path().string());
    EXPECT_EQ(text(titled(sheet, "AXPopUpButton", dir.path().filename().string()), "AXRole"), "AXPopUpButton");

    EXPECT_EQ(name.setAttribute("AXValue", "Mix"), AXError::success);
    EXPECT_EQ(titled(sheet, "AXButton", "Save").performAction("AXPress"), AXError::success);
    EXPECT_EQ(panel.answer(), "Save");
    EXPECT_FALSE(panel.isOpen());
    const auto saved = dir / "Mix.logicx";
    EXPECT_TRUE(std::filesystem::is_directory(saved));
    EXPECT_EQ(text(mainWindow(), "AXDocument"), "file://" + saved.string() + "/");
    EXPECT_EQ(text(mainWindow(), "AXTitle"), "Mix - Tracks");
    EXPECT_EQ(flag(element(mainWindow(), "AXCloseButton"), "AXEdited"), false);

    // With a file, Save saves a moment later without asking; Save As… asks,
    // and a taken name asks to replace it.
    logic.setEdited(true);
    menuItem("File", "Save").performAction("AXPress");
    clock->sleep(300ms);
    EXPECT_FALSE(logic.edited());
    EXPECT_TRUE(logic.dialogs().empty());
    menuItem("File", "Save As\u2026").performAction("AXPress");
    clock->sleep(300ms);
    ASSERT_EQ(logic.dialogs().size(), 1u);
    logic.dialogs().at(0).close();
    std::string savedTo;
    auto again = logic.showSavePanel({.name = "Mix", .folder = dir.path().string(), .onSave = [&](const std::string& p) {
                                          savedTo = p;
                                      }});
    const auto panelSheet = again.node()->element();
    titled(panelSheet, "AXButton", "Save").performAction("AXPress");
    const auto replace = sheetsOf(panelSheet).at(0);
    EXPECT_EQ(text(kids(replace).at(0), "AXValue"), "\u201CMix.logicx\u201D already exists. Do you want to replace it?");
    EXPECT_TRUE(again.isOpen());
    titled(replace, "AXButton", "Replace").performAction("AXPress");
    EXPECT_FALSE(again.isOpen());
    EXPECT_EQ(savedTo, saved.string());
}

TEST_F(SimulatedLogicDialogTest, SavePanelThatShowsTheExtensionAddsIt) {
    logic.install();
    auto panel = logic.showSavePanel({.name = "Song", .nameIdentifier = std::nullopt, .showsExtension = true});
    const auto name = panel.nameField()->element();
    EXPECT_EQ(read(name, "AXIdentifier"), std::nullopt);
    EXPECT_EQ(name.setAttribute("AXValue", "Take 2"), AXError::success);
    EXPECT_EQ(text(name, "AXValue"), "Take 2.logicx");
    name.setAttribute("AXValue", "Take 3.logicx");
    EXPECT_EQ(text(name, "AXValue"), "Take 3.logicx");
}

TEST_F(SimulatedLogicDialogTest, BounceWindowStopsByItsButtonOrByCommandPeriod) {
    logic.install();
    auto first = logic.startBounce();
    const auto window = elements(app(), "AXWindows").at(0);
    EXPECT_EQ(text(window, "AXTitle"), "Bounce");
    // The texts sit a level down, in a group.
    const auto group = kids(window).at(0);
    EXPECT_EQ(text(group, "AXRole"), "AXGroup");
    EXPECT_EQ(titles(kids(group)).size(), 3u);
    EXPECT_EQ(text(kids(group).at(1), "AXValue"), "Bouncing \u201CUntitled\u201D");
    titled(window, "AXButton", "Cancel").performAction("AXPress");
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(logic.bounceStops(), 1);

    auto stubborn = logic.startBounce({.stopButton = std::nullopt, .stopsOnCommandPeriod = false});
    auto second = logic.startBounce({.texts = {"Press Command-Period to stop."}, .stopButton = std::nullopt});
    key(47);  // a period without Command does nothing
    EXPECT_TRUE(second.isOpen());
    key(47, ModifierFlag::command);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.answer(), "Command-Period");
    EXPECT_TRUE(stubborn.isOpen());
    key(47, ModifierFlag::command);
    EXPECT_TRUE(stubborn.isOpen());
    EXPECT_EQ(logic.bounceStops(), 2);
}

}  // namespace
}  // namespace tavrel::platform

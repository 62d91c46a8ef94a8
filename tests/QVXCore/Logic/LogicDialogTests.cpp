#include "QVXCore/Logic/LogicDialog.h"

#include "LogicDialogTestTrees.h"

#include "QVXCore/Logic/LogicLocale.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXRect;
using platform::MemoryAXNode;
using platform::Seconds;
using Node = MemoryAXNode::Ptr;

class LogicDialogTest : public ::testing::Test, protected test::DialogTrees {
protected:
    LogicDialogTest() { LogicLocale::resetForTests(); }
    ~LogicDialogTest() override { LogicLocale::resetForTests(); }

    static std::vector<std::string> paths(const std::vector<CollectedControl>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.control.path);
        return out;
    }
};

// --- The control walk ---------------------------------------------------------

TEST_F(LogicDialogTest, WalkCollectsControlRolesInPreOrderWithPaths) {
    auto dialog = window("AXDialog", "Bounce");
    auto group = add(dialog, "AXGroup");                   // 0/0, not a control
    add(group, "AXStaticText")->set("AXValue", "Format:");  // 0/0/0
    auto popUp = add(group, "AXPopUpButton", "WAV");        // 0/0/1
    add(popUp, "AXMenu");                                   // 0/0/1/0, not a control
    add(dialog, "AXButton", "OK");                          // 0/1
    add(dialog, "AXImage");                                 // 0/2

    const auto list = LogicDialog::controls(dialog->element());
    EXPECT_EQ(paths(list), (std::vector<std::string>{"0/0/0", "0/0/1", "0/1"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].control.role, "AXPopUpButton");
    EXPECT_EQ(list[1].control.title, "WAV");
    EXPECT_TRUE(list[1].element == popUp->element());
}

TEST_F(LogicDialogTest, SnapshotReadsEachKindOfValue) {
    struct Case {
        const char* name;
        std::optional<platform::AXValue> value;
        std::optional<std::string> text;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {"string", platform::AXValue("Song"), "Song", "string"},
        {"empty string", platform::AXValue(""), "", "string"},
        {"bool", platform::AXValue(true), "true", "bool"},
        {"number", platform::AXValue(1.5), "1.5", "number"},
        {"whole number", platform::AXValue(1), "1", "number"},
        {"geometry", platform::AXValue(platform::AXPoint{1, 2}), std::nullopt, "axvalue"},
        {"array", platform::AXValue(std::vector<std::string>{"a", "b"}), std::nullopt, "array[2]"},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = window("AXDialog");
        auto field = add(dialog, "AXTextField");
        if (c.value) field->set("AXValue", *c.value);
        const auto list = LogicDialog::controls(dialog->element());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].control.value, c.text);
        EXPECT_EQ(list[0].control.valueType, c.type);
    }
}

TEST_F(LogicDialogTest, SnapshotFieldsAndAbsentTexts) {
    auto dialog = window("AXDialog");
    auto box = add(dialog, "AXCheckBox", "");
    box->set("AXSubrole", "AXToggle").set("AXDescription", "Normalize").set("AXEnabled", false);
    box->set("AXValue", 1).settable("AXValue").onAction("AXPress");
    auto text = add(dialog, "AXStaticText");
    text->set("AXEnabled", "yes");  // not a boolean

    const auto list = LogicDialog::controls(dialog->element());
    ASSERT_EQ(list.size(), 2u);
    const DialogControl& c = list[0].control;
    EXPECT_EQ(c.path, "0/0");
    EXPECT_EQ(c.subrole, "AXToggle");
    EXPECT_EQ(c.title, std::nullopt);  // empty counts as absent
    EXPECT_EQ(c.desc, "Normalize");
    EXPECT_EQ(c.enabled, false);
    EXPECT_TRUE(c.valueSettable);
    EXPECT_EQ(c.actions, std::vector<std::string>{"AXPress"});
    EXPECT_EQ(list[1].control.enabled, std::nullopt);
    EXPECT_FALSE(list[1].control.valueSettable);
    EXPECT_TRUE(list[1].control.actions.empty());
}

TEST_F(LogicDialogTest, WalkReachesFifteenLevelsBelowTheRoot) {
    auto dialog = window("AXDialog");
    Node parent = dialog;
    for (int level = 1; level <= 16; ++level) {
        parent = add(parent, "AXButton", "level " + std::to_string(level));
    }
    const auto list = LogicDialog::controls(dialog->element());
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.back().control.title, "level 15");
}

TEST_F(LogicDialogTest, WalkThatRunsOutOfNodesReadsAsAnUnreadableDialog) {
    auto dialog = window("AXDialog");
    dialog->set("AXTitle", "");
    add(dialog, "AXStaticText")->set("AXValue", "Save changes?");
    add(dialog, "AXButton", "Cancel");
    auto list = add(dialog, "AXList");
    for (int i = 0; i < LogicDialog::walkNodeCap; ++i) add(list, "AXCell");

    std::vector<CollectedControl> found;
    auto budget = LogicDialog::walkBudget();
    EXPECT_FALSE(LogicDialog::collectControls(dialog->element(), "0", 0, LogicDialog::maxDepth,
                                              LogicDialog::controlRoles(), found, budget));
    EXPECT_TRUE(budget.exhaustedByCount);
    EXPECT_EQ(found.size(), 2u);  // what came before the cap

    EXPECT_TRUE(LogicDialog::controls(dialog->element()).empty());
    EXPECT_FALSE(LogicDialog::findButton("Cancel", dialog->element()));
    EXPECT_EQ(LogicDialog::caption(dialog->element()), "a dialog");
}

TEST_F(LogicDialogTest, WalkOfAStallingLogicStopsAtItsDeadline) {
    auto dialog = window("AXDialog");
    Node parent = dialog;
    for (int level = 1; level <= 14; ++level) {
        auto group = add(parent, "AXGroup");
        add(parent, "AXButton", "OK");
        parent = group;
    }
    // Each read takes a second: the whole walk would need well over a minute.
    ax->setCallCost(Seconds(1));
    const double start = clock->elapsed();
    EXPECT_TRUE(LogicDialog::controls(dialog->element()).empty());
    const double spent = clock->elapsed() - start;
    EXPECT_GE(spent, LogicDialog::walkSeconds);
    EXPECT_LT(spent, LogicDialog::walkSeconds + 10);
}

TEST_F(LogicDialogTest, SmallDialogsWalkWithinTheBudget) {
    auto dialog = window("AXDialog");
    for (int i = 0; i < 200; ++i) add(add(dialog, "AXGroup"), "AXCheckBox", "Track " + std::to_string(i));
    ax->setCallCost(Seconds(0.001));
    EXPECT_EQ(LogicDialog::controls(dialog->element()).size(), 200u);
}

// --- Windows, sheets and dialogs ----------------------------------------------

TEST_F(LogicDialogTest, SheetsListEveryWindowFollowedByItsSheets) {
    auto main = window("AXStandardWindow", "Song - Tracks");
    add(main, "AXGroup");
    auto sheet1 = add(main, "AXSheet");
    auto sheet2 = add(main, "AXSheet");
    auto mixer = window("AXStandardWindow", "Mixer");
    auto list = LogicDialog::sheets(pid);
    const std::vector<AXElement> expected{main->element(), sheet1->element(), sheet2->element(), mixer->element()};
    EXPECT_EQ(list, expected);
}

TEST_F(LogicDialogTest, WhatCountsAsADialog) {
    struct Case {
        const char* name;
        std::function<Node()> make;
        bool dialog;
        bool open;
    };
    const Case cases[] = {
        {"sheet", [&] { return add(window("AXStandardWindow"), "AXSheet"); }, true, true},
        {"dialog", [&] { return window("AXDialog"); }, true, true},
        {"system dialog", [&] { return window("AXSystemDialog"); }, true, true},
        {"modal window",
         [&] {
             auto w = window("AXStandardWindow");
             w->set("AXModal", true);
             return w;
         },
         true, true},
        {"floating window", [&] { return window("AXFloatingWindow"); }, true, false},
        {"modal floating window",
         [&] {
             auto w = window("AXFloatingWindow");
             w->set("AXModal", true);
             return w;
         },
         true, false},
        {"standard window", [&] { return window("AXStandardWindow"); }, false, false},
        {"modal read as text",
         [&] {
             auto w = window("AXStandardWindow");
             w->set("AXModal", "true");
             return w;
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& child : app->children()) child->destroy();
        syncWindows();
        auto node = c.make();
        EXPECT_EQ(LogicDialog::isDialog(node->element()), c.dialog);
        const auto open = LogicDialog::openDialogs(pid);
        EXPECT_EQ(open.size(), c.open ? 1u : 0u);
    }
}

TEST_F(LogicDialogTest, WaitForSheetWithNoTimeReadsNothing) {
    window("AXDialog");
    const int calls = ax->callCount();
    EXPECT_FALSE(LogicDialog::waitForSheet(pid, {}, 0));
    EXPECT_FALSE(LogicDialog::waitForSheet(pid, {}, -1));
    EXPECT_EQ(ax->callCount(), calls);
}

TEST_F(LogicDialogTest, WaitForSheetPassesOverWhatWasAlreadyOpen) {
    auto palette = window("AXFloatingWindow", "Colors");
    auto main = window("AXStandardWindow", "Song - Tracks");
    const auto before = LogicDialog::sheets(pid);

    // Nothing new: none after the limit, having polled every 0.15 s.
    EXPECT_FALSE(LogicDialog::waitForSheet(pid, before, 1.0));
    EXPECT_NEAR(clock->elapsed(), 1.05, 1e-9);

    // A sheet that shows after a while is found on the next poll.
    Node sheet;
    clock->at(0.5, [&] { sheet = add(main, "AXSheet"); });
    const double start = clock->elapsed();
    auto found = LogicDialog::waitForSheet(pid, before, 5);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == sheet->element());
    EXPECT_NEAR(clock->elapsed() - start, 0.6, 1e-9);

    // A floating window that opened after the list was taken counts.
    auto inspector = window("AXFloatingWindow", "Inspector");
    found = LogicDialog::waitForSheet(pid, LogicDialog::sheets(pid) /* includes it */, 0.3);
    EXPECT_FALSE(found);
    std::vector<AXElement> withoutInspector = before;
    withoutInspector.push_back(sheet->element());
    found = LogicDialog::waitForSheet(pid, withoutInspector, 0.3);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == inspector->element());
    (void)palette;
}

// --- Finding controls ----------------------------------------------------------

TEST_F(LogicDialogTest, FindComparesTitlesInNormalForm) {
    struct Case {
        const char* wanted;
        const char* shown;
        bool found;
    };
    const Case cases[] = {
        {"Save As…", "save as...", true},
        {"Save As...", "SAVE AS…", true},
        {" Save As… ", "Save As", true},
        {"Don’t Save", "don't save", true},
        {"Don't Save", "Don’t Save", true},
        {"Name", "Name:", false},  // find keeps colons
        {"Save", "Save As…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " / " + c.shown);
        auto dialog = window("AXDialog");
        auto button = add(add(dialog, "AXGroup"), "AXButton", c.shown);
        auto found = LogicDialog::findButton(c.wanted, dialog->element());
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_TRUE(*found == button->element());
        }
        close(dialog);
    }
}

TEST_F(LogicDialogTest, FindMatchesRolesExactlyAndReadsDescriptions) {
    auto dialog = window("AXDialog");
    auto popUp = add(dialog, "AXPopUpButton", "Save");
    auto described = add(dialog, "AXButton");
    described->set("AXDescription", "Save");
    auto titled = add(dialog, "AXButton", "Save");

    auto any = LogicDialog::find("Save", std::nullopt, dialog->element());
    ASSERT_TRUE(any);
    EXPECT_TRUE(*any == popUp->element());
    auto button = LogicDialog::findButton("Save", dialog->element());
    ASSERT_TRUE(button);
    EXPECT_TRUE(*button == described->element());  // the first button in walk order
    EXPECT_FALSE(LogicDialog::find("Save", std::string_view("AXButto"), dialog->element()));
    (void)titled;
}

TEST_F(LogicDialogTest, FindWithoutAProcessComparesTheEnglishTitleOnly) {
    // A node outside any application has no process id.
    auto loose = MemoryAXNode::make("AXSheet");
    add(loose, "AXButton", "Don’t Save");
    EXPECT_TRUE(LogicDialog::findButton("don't save", loose->element()));
}

// --- Waiting for a dialog to go, cancelling -----------------------------------

TEST_F(LogicDialogTest, WaitUntilGone) {
    auto dialog = window("AXDialog");
    EXPECT_TRUE(LogicDialog::exists(dialog->element()));
    clock->at(1.0, [&] { close(dialog); });
    const double start = clock->elapsed();
    EXPECT_TRUE(LogicDialog::waitUntilGone(dialog->element(), 5));
    EXPECT_NEAR(clock->elapsed() - start, 1.0, 1e-9);
    EXPECT_FALSE(LogicDialog::exists(dialog->element()));

    auto stays = window("AXDialog");
    EXPECT_FALSE(LogicDialog::waitUntilGone(stays->element(), 2));
    // Going right at the deadline still counts.
    clock->at(2.0, [&] { close(stays); });
    EXPECT_TRUE(LogicDialog::waitUntilGone(stays->element(), 2));
}

TEST_F(LogicDialogTest, CancelTriesTheCancelButtonThenTheDefaultCancelThenTheAction) {
    {
        SCOPED_TRACE("Cancel button");
        auto dialog = window("AXDialog");
        auto cancel = add(dialog, "AXButton", "Cancel");
        cancel->onAction("AXPress", closes(dialog));
        dialog->onAction("AXCancel");
        EXPECT_TRUE(LogicDialog::cancel(dialog->element()));
        EXPECT_EQ(cancel->actionCount("AXPress"), 1);
        EXPECT_EQ(dialog->actionCount("AXCancel"), 0);
    }
    {
        SCOPED_TRACE("AXCancelButton");
        auto main = window("AXStandardWindow");
        auto sheet = add(main, "AXSheet");
        auto abort = add(sheet, "AXButton", "Abbrechen");
        sheet->set("AXCancelButton", abort->element());
        abort->onAction("AXPress", closes(sheet));
        EXPECT_TRUE(LogicDialog::cancel(sheet->element()));
        EXPECT_EQ(abort->actionCount("AXPress"), 1);
    }
    {
        SCOPED_TRACE("AXCancel on a dialog that stays");
        auto dialog = window("AXDialog");
        dialog->onAction("AXCancel");
        const double start = clock->elapsed();
        EXPECT_FALSE(LogicDialog::cancel(dialog->element()));
        EXPECT_EQ(dialog->actionCount("AXCancel"), 1);
        EXPECT_NEAR(clock->elapsed() - start, LogicDialog::cancelWaitSeconds, 0.21);
    }
}

// --- Alerts --------------------------------------------------------------------

TEST_F(LogicDialogTest, PressAlertButtonAnswersEveryAlertAndCountsTheClosingPress) {
    // Closes before it answers: the press reports -25204 after 0.35 s.
    auto closing = window("AXDialog");
    closing->set("AXDescription", "Alert Collector");
    auto closingButton = add(closing, "AXButton", "Continue");
    closingButton->onAction("AXPress", closes(closing)).callCost(Seconds(1));
    // Answers at once.
    auto quick = window("AXDialog");
    quick->set("AXDescription", "Alert Collector");
    auto quickButton = add(add(quick, "AXGroup"), "AXButton");
    quickButton->set("AXValue", "Continue");  // labelled by its value only
    quickButton->onAction("AXPress", closes(quick));
    // Refuses.
    auto broken = window("AXDialog");
    broken->set("AXDescription", "Alert Collector");
    add(broken, "AXButton", "Continue")->onAction("AXPress", [] { return AXError::failure; });
    // Not an alert window.
    auto other = window("AXDialog");
    auto otherButton = add(other, "AXButton", "Continue");
    otherButton->onAction("AXPress");

    EXPECT_EQ(DialogControl::pressAlertButton(pid), 2);
    EXPECT_FALSE(closing->isValid());
    EXPECT_FALSE(quick->isValid());
    EXPECT_EQ(otherButton->actionCount("AXPress"), 0);
    EXPECT_EQ(closingButton->performedActions(),
              (std::vector<MemoryAXNode::PerformedAction>{{"AXPress", LogicDialog::closingPressTimeoutSeconds}}));
    EXPECT_EQ(closingButton->lastMessagingTimeout(), 0.0f);
}

TEST_F(LogicDialogTest, PressAlertButtonWithNoAlertPressesNothing) {
    auto dialog = window("AXDialog");
    auto button = add(dialog, "AXButton", "Continue");
    button->onAction("AXPress");
    EXPECT_EQ(DialogControl::pressAlertButton(pid), 0);
    EXPECT_EQ(button->actionCount("AXPress"), 0);
    EXPECT_EQ(DialogControl::pressAlertButton(9999), 0);
}

// --- Captions ------------------------------------------------------------------

TEST_F(LogicDialogTest, Captions) {
    const std::string longText(100, 'x');
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::vector<std::string> texts;
        std::string caption;
    };
    const std::vector<Case> cases{
        {"title trimmed", "  Bounce \t", {"ignored"}, "Bounce"},
        {"blank title", " \t ", {"Do you want to save?"}, "Do you want to save?"},
        {"first text empty", std::nullopt, {"", "Project changed"}, "Project changed"},
        {"long title", longText, {}, std::string(80, 'x')},
        {"long text", std::nullopt, {longText}, std::string(80, 'x')},
        {"nothing", std::nullopt, {""}, "a dialog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = window("AXDialog", c.title);
        for (const auto& text : c.texts) add(add(dialog, "AXGroup"), "AXStaticText")->set("AXValue", text);
        EXPECT_EQ(LogicDialog::caption(dialog->element()), c.caption);
        close(dialog);
    }
}

TEST_F(LogicDialogTest, CaptionsCutAtCharactersNotBytes) {
    std::string title;
    for (int i = 0; i < 90; ++i) title += "ü";
    auto dialog = window("AXDialog", title);
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "ü";
    EXPECT_EQ(LogicDialog::caption(dialog->element()), expected);
}

TEST_F(LogicDialogTest, BlockingDialogAnswersAlertsFirst) {
    auto alert = window("AXDialog", "Alert");
    alert->set("AXDescription", "Alert Collector");
    add(alert, "AXButton", "Continue")->onAction("AXPress", closes(alert));
    auto floating = window("AXFloatingWindow", "Bounce “Song”");
    add(floating, "AXButton", "OK");

    // The alert goes; the floating window blocks only when asked for.
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid, false), std::nullopt);
    EXPECT_FALSE(alert->isValid());
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid, true), "Bounce “Song”");
    EXPECT_EQ(LogicDialog::modalFloatingCaption(pid), std::nullopt);

    auto sheet = add(window("AXStandardWindow", "Song - Tracks"), "AXSheet");
    add(sheet, "AXStaticText")->set("AXValue", "Save changes to “Song”?");
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid, false), "Save changes to “Song”?");
}

TEST_F(LogicDialogTest, FloatingWindowsThatBlock) {
    auto tool = window("AXFloatingWindow", "Tool");  // no Cancel, no OK, not modal
    add(tool, "AXButton", "Close");
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid, true), std::nullopt);
    auto modal = window("AXFloatingWindow", "Time Stretch");
    modal->set("AXModal", true);
    EXPECT_EQ(LogicDialog::blockingDialogCaption(pid, true), "Time Stretch");
    EXPECT_EQ(LogicDialog::modalFloatingCaption(pid), "Time Stretch");
    EXPECT_TRUE(LogicDialog::openDialogs(pid).empty());
}

// --- Controls beside a label ---------------------------------------------------

class BesideLabelTest : public LogicDialogTest {
protected:
    BesideLabelTest() {
        dialog = window("AXDialog");
        label = add(dialog, "AXStaticText");
        label->set("AXValue", "Format:").frame({{100, 100}, {60, 20}});  // rows 94..126 count
    }

    Node control(const char* role, double x, double y, double height = 20, const char* title = nullptr) {
        auto node = add(dialog, role, title ? std::optional<std::string>(title) : std::nullopt);
        node->frame({{x, y}, {50, height}});
        return node;
    }

    Node dialog, label;
};

TEST_F(BesideLabelTest, ControlsInTheLabelsRowLeftToRight) {
    auto right = control("AXPopUpButton", 300, 100);
    auto near = control("AXPopUpButton", 170, 100);
    auto check = control("AXCheckBox", 230, 102);
    auto atTop = control("AXButton", 400, 84);       // middle 94: on the edge
    auto tooHigh = control("AXButton", 400, 83.9);   // middle 93.9
    auto atBottom = control("AXButton", 400, 116);   // middle 126
    auto tooLow = control("AXButton", 400, 116.1);
    auto leftOfLabel = control("AXPopUpButton", 20, 100);
    auto text = control("AXStaticText", 250, 100);
    auto sameLeft = control("AXCheckBox", 300, 100);  // equal left edge, later in walk order
    auto noFrame = add(dialog, "AXPopUpButton");

    auto all = LogicDialog::controlsBesideLabel("format", std::nullopt, dialog->element());
    const std::vector<AXElement> expected{near->element(),  check->element(),  right->element(),
                                          sameLeft->element(), atTop->element(), atBottom->element()};
    EXPECT_EQ(all, expected);
    auto popUps = LogicDialog::controlsBesideLabel("Format:", std::string_view("AXPopUpButton"), dialog->element());
    EXPECT_EQ(popUps, (std::vector<AXElement>{near->element(), right->element()}));
    (void)tooHigh, (void)tooLow, (void)leftOfLabel, (void)text, (void)noFrame;
}

TEST_F(BesideLabelTest, LabelByTitleOrDescriptionAndNoSecondChance) {
    auto popUp = control("AXPopUpButton", 200, 100);
    EXPECT_TRUE(LogicDialog::controlsBesideLabel("Bit Depth", std::nullopt, dialog->element()).empty());

    // The first label with the text has no frame: the second is not looked for.
    auto dialog2 = window("AXDialog");
    add(dialog2, "AXStaticText")->set("AXDescription", "Bit Depth :");
    add(dialog2, "AXStaticText", "Bit Depth")->frame({{100, 100}, {60, 20}});
    add(dialog2, "AXPopUpButton")->frame({{200, 100}, {50, 20}});
    EXPECT_TRUE(LogicDialog::controlsBesideLabel("bit depth", std::nullopt, dialog2->element()).empty());

    auto dialog3 = window("AXDialog");
    add(dialog3, "AXStaticText", "Bit Depth:")->frame({{100, 100}, {60, 20}});
    auto depth = add(dialog3, "AXPopUpButton");
    depth->frame({{200, 100}, {50, 20}});
    EXPECT_EQ(LogicDialog::controlsBesideLabel("Bit Depth", std::nullopt, dialog3->element()),
              std::vector<AXElement>{depth->element()});
    (void)popUp;
}

TEST_F(LogicDialogTest, LabelNormalForm) {
    EXPECT_EQ(LogicDialog::labelNormalForm(" Sample Rate::  "), "sample rate");
    EXPECT_EQ(LogicDialog::labelNormalForm("Name...:"), "name...");  // full stops before a colon stay
    EXPECT_EQ(LogicDialog::labelNormalForm("Name :"), "name");
}

TEST_F(LogicDialogTest, LabelledPopUps) {
    auto dialog = window("AXDialog");
    add(dialog, "AXStaticText")->set("AXValue", "Normalize");  // no colon: not a label
    auto first = add(dialog, "AXPopUpButton");
    first->set("AXValue", "Off");
    add(dialog, "AXStaticText")->set("AXValue", "Bit Depth:");
    auto depth = add(dialog, "AXPopUpButton");
    depth->set("AXValue", "24 Bit");
    auto titled = add(dialog, "AXPopUpButton", "Format");

    const auto list = LogicDialog::labelledPopUps(dialog->element());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].label, "");
    EXPECT_EQ(list[0].value, "Off");
    EXPECT_EQ(list[1].label, "Bit Depth:");
    EXPECT_EQ(list[1].value, "24 Bit");
    EXPECT_TRUE(list[1].element == depth->element());
    EXPECT_EQ(list[2].label, "Format");
    EXPECT_EQ(list[2].value, "");
    (void)titled;
}

}  // namespace
}  // namespace tavrel

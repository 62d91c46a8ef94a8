// Moving Logic's playhead through a hand-built Go To Position dialog that
// takes typed keys only while its New field has the keyboard.

#include "LogicMenuTestTrees.h"

#include "Platform/Input/EventPoster.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicPlayhead.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tavrel::test {
namespace {

using LogicPlayhead::Result;
using platform::AXError;
using platform::InputEvent;
using platform::InputEventType;
using platform::MemoryAXNode;
using Node = MemoryAXNode::Ptr;
using Numbers = std::vector<int64_t>;

// Logic with Navigate › Go To › Position…, which opens the dialog: "Current:"
// shows the playhead, "New:" is a field of four sliders. Keys typed while a
// slider of New has Logic's focus (and Logic is the active application)
// write into it: a digit replaces, then extends, the current number; a
// space moves to the next; Return moves the playhead and closes the dialog.
class PlayheadTree : public ::testing::Test {
protected:
    static constexpr int32_t pid = 6006;

    void SetUp() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        LogicLocale::resetForTests();
        platform::setEventPoster(events);
        events->setHandler([this](const InputEvent& event) { key(event); });
        workspace.addLogic(pid);
        tree.app->set("AXFrontmost", true);
        mainWindow = tree.app->addChild(MemoryAXNode::make("AXWindow"));
        mainWindow->set("AXTitle", "Song - Tracks");
        tree.app->set("AXMainWindow", mainWindow->element());
        syncWindows();
        auto navigate = tree.top("Navigate");
        auto goTo = MenuTree::item(navigate, "Go To");
        menuItem = MenuTree::item(goTo, "Position\u2026");
        menuItem->onAction("AXPress", [this] {
            openDialog();
            return AXError::success;
        });
    }
    void TearDown() override {
        platform::resetEventPoster();
        LogicLocale::resetForTests();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
    }

    void syncWindows() {
        std::vector<platform::AXElement> windows;
        for (const auto& child : tree.app->children())
            if (child->role() == "AXWindow") windows.push_back(child->element());
        tree.app->set("AXWindows", std::move(windows));
    }

    // A label and its field of four sliders in one row.
    Node row(const Node& window, const std::string& label, double top) {
        auto text = window->addChild(MemoryAXNode::make("AXStaticText"));
        text->set("AXValue", label).frame({{20, top}, {60, 20}});
        auto field = window->addChild(MemoryAXNode::make("AXGroup"));
        field->frame({{100, top}, {200, 20}});
        for (int i = 3; i >= 0; --i) {  // listed right to left: the parts are sorted by their left edge
            auto slider = field->addChild(MemoryAXNode::make("AXSlider"));
            slider->frame({{100.0 + 50 * i, top}, {40, 20}}).set("AXDescription", fmt::format("part {}", i));
        }
        return field;
    }

    std::vector<Node> parts(const Node& field) {
        auto sliders = field->children();
        return {sliders.rbegin(), sliders.rend()};
    }

    void openDialog() {
        ++opened;
        dialog = tree.app->addChild(MemoryAXNode::make("AXWindow"));
        dialog->set("AXTitle", "Go To Position").set("AXSubrole", "AXDialog");
        current = row(dialog, "Current:", 20);
        current->set("AXValue", text(playhead));
        newField = row(dialog, "New:", 60);
        typed = playhead;
        part = 0;
        fresh = true;
        showTyped();
        for (const auto& slider : parts(newField)) {
            slider->onSet("AXFocused", [this, slider](const platform::AXValue&) {
                if (focusTaken) tree.app->set("AXFocusedUIElement", slider->element());
                return AXError::success;
            });
        }
        auto cancel = dialog->addChild(MemoryAXNode::make("AXButton"));
        cancel->set("AXTitle", "Cancel").onAction("AXPress", [this] {
            ++cancels;
            closeDialog();
            return AXError::success;
        });
        syncWindows();
    }

    void closeDialog() {
        if (!dialog) return;
        dialog->destroy();
        dialog.reset();
        tree.app->set("AXFocusedUIElement", mainWindow->element());
        syncWindows();
    }

    static std::string text(const Numbers& numbers) { return fmt::format("{}", fmt::join(numbers, " ")); }
    void showTyped() { newField->set("AXValue", text(typed)); }

    bool newFieldHasKeyboard() {
        if (!dialog || !keyboardInLogic) return false;
        const auto focused = tree.app->getAs<platform::AXElement>("AXFocusedUIElement");
        for (const auto& slider : parts(newField))
            if (focused && *focused == slider->element()) return true;
        return false;
    }

    void key(const InputEvent& event) {
        if (event.type == InputEventType::keyDown) ++keysDown;
        if (onKey) onKey(event);
        if (event.type != InputEventType::keyDown || !newFieldHasKeyboard()) return;
        ++keysTaken;
        if (event.keyCode == LogicPlayhead::returnKey) {
            if (returnMoves) playhead = typed;
            if (returnCloses) closeDialog();
            return;
        }
        if (event.keyCode == LogicPlayhead::spaceKey) {
            part = std::min(part + 1, 3);
            fresh = true;
            return;
        }
        for (int digit = 0; digit < 10; ++digit) {
            if (LogicPlayhead::digitKeys[digit] != event.keyCode) continue;
            if (ignoresPart == part) return;
            typed[part] = fresh ? digit : typed[part] * 10 + digit;
            fresh = false;
            showTyped();
        }
    }

    std::vector<uint16_t> keyDownCodes() const {
        std::vector<uint16_t> codes;
        for (const auto& event : events->events())
            if (event.type == InputEventType::keyDown) codes.push_back(event.keyCode);
        return codes;
    }

    bool dialogOpen() const { return dialog != nullptr; }

    Result goTo(const Numbers& position) { return LogicPlayhead::goTo(position, pid); }

    ScopedScriptedMenuClock clock;
    platform::ScopedMemoryAccessibility ax;
    ScopedWorkspace workspace;
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    MenuTree tree{*ax, pid};
    Node mainWindow, menuItem, dialog, current, newField;

    Numbers playhead{9, 1, 1, 1};
    Numbers typed;
    int part = 0;
    bool fresh = true;
    int opened = 0, cancels = 0, keysDown = 0, keysTaken = 0;
    // Faults.
    bool focusTaken = true;
    bool keyboardInLogic = true;
    bool returnMoves = true;
    bool returnCloses = true;
    int ignoresPart = -1;
    std::function<void(const InputEvent&)> onKey;
};

TEST_F(PlayheadTree, TypesThePositionConfirmsAndReadsItBack) {
    const auto result = goTo({12, 3, 2, 140});
    EXPECT_EQ(result, Result::moved({12, 3, 2, 140})) << result;
    EXPECT_EQ(playhead, (Numbers{12, 3, 2, 140}));
    const auto& d = LogicPlayhead::digitKeys;
    const uint16_t space = LogicPlayhead::spaceKey;
    EXPECT_EQ(keyDownCodes(), (std::vector<uint16_t>{d[1], d[2], space, d[3], space, d[2], space, d[1], d[4], d[0],
                                                     LogicPlayhead::returnKey}));
    for (const auto& event : events->events()) {
        EXPECT_TRUE(ActionMarks::isOwn(event));
        EXPECT_EQ(event.flags, 0u);
        EXPECT_FALSE(event.targetPid);
    }
    // Opened to type, opened again to read back; both closed.
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(UserActivity::statistics().nearMissCount, 0);
}

TEST_F(PlayheadTree, NotAPositionTouchesNothing) {
    for (const Numbers& bad : {Numbers{1, 1, 1}, Numbers{1, 0, 1, 1}, Numbers{}})
        EXPECT_EQ(goTo(bad), Result::failed("not a position"));
    EXPECT_EQ(menuItem->actionCount("AXPress"), 0);
    EXPECT_TRUE(events->events().empty());
}

TEST_F(PlayheadTree, ADialogLeftOpenIsCancelledFirst) {
    openDialog();
    const auto stale = dialog;
    EXPECT_EQ(goTo({2, 1, 1, 1}), Result::moved({2, 1, 1, 1}));
    EXPECT_FALSE(stale->isValid());
    EXPECT_EQ(cancels, 2);  // the stale one, then the read-back's
}

TEST_F(PlayheadTree, OtherNumbersInTheFieldCancelWithoutReturn) {
    ignoresPart = 1;
    EXPECT_EQ(goTo({5, 2, 1, 1}), Result::failed("the field read [5, 1, 1, 1] after typing [5, 2, 1, 1]"));
    const auto codes = keyDownCodes();
    EXPECT_EQ(std::ranges::count(codes, LogicPlayhead::returnKey), 0);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(playhead, (Numbers{9, 1, 1, 1}));
}

TEST_F(PlayheadTree, APlayheadElsewhereIsReported) {
    returnMoves = false;
    EXPECT_EQ(goTo({12, 1, 1, 1}), Result::failed("the playhead is at [9, 1, 1, 1], not [12, 1, 1, 1]"));
    EXPECT_FALSE(dialogOpen());

    returnCloses = false;
    EXPECT_EQ(goTo({12, 1, 1, 1}), Result::failed("Go To Position did not close on Return"));
    EXPECT_FALSE(dialogOpen());  // cancelled
}

TEST_F(PlayheadTree, NoKeyIsTypedUnlessTheFieldHasTheKeyboard) {
    // Logic's focus never reaches the field.
    focusTaken = false;
    EXPECT_EQ(goTo({3, 1, 1, 1}), Result::failed("the New position field did not take the keyboard"));
    EXPECT_EQ(keysDown, 0);
    EXPECT_FALSE(dialogOpen());

    // Logic reads frontmost, but the system's active application is another.
    focusTaken = true;
    platform::RunningApplication mail;
    mail.pid = 777;
    mail.active = true;
    workspace->add(mail);
    EXPECT_EQ(goTo({3, 1, 1, 1}), Result::failed("the New position field did not take the keyboard"));
    EXPECT_EQ(keysDown, 0);
    EXPECT_FALSE(dialogOpen());
}

TEST_F(PlayheadTree, TypingStopsTheMomentTheFieldLosesTheKeyboard) {
    // The user clicks into another window after the second key.
    onKey = [this](const InputEvent& event) {
        if (event.type == InputEventType::keyUp && keysDown == 2) tree.app->set("AXFocusedUIElement", mainWindow->element());
    };
    EXPECT_EQ(goTo({12, 3, 1, 1}), Result::failed("the New position field lost the keyboard while typing"));
    EXPECT_EQ(keysDown, 2);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(playhead, (Numbers{9, 1, 1, 1}));

    // Another application comes forward after the last digit: no Return.
    keysDown = 0;
    onKey = [this](const InputEvent& event) {
        if (event.type == InputEventType::keyUp && keysDown == 7) tree.app->set("AXFrontmost", false);
    };
    EXPECT_EQ(goTo({4, 1, 1, 1}), Result::failed("the field lost the keyboard before OK"));
    EXPECT_EQ(std::ranges::count(keyDownCodes(), LogicPlayhead::returnKey), 0);
    EXPECT_EQ(playhead, (Numbers{9, 1, 1, 1}));
}

TEST_F(PlayheadTree, WaitsForStillnessBeforeTypingAndStopsOnEsc) {
    UserActivity::noteInput(platform::clock().monotonicNow());
    EXPECT_EQ(goTo({2, 1, 1, 1}), Result::moved({2, 1, 1, 1}));
    EXPECT_GE(UserActivity::statistics().waitCount, 1);

    // Esc during typing: the dialog is cancelled, Return never pressed.
    onKey = [](const InputEvent& event) {
        if (event.type == InputEventType::keyUp) DriveStop::press();
    };
    EXPECT_EQ(goTo({3, 1, 1, 1}), Result::failed("stopped because you pressed Esc"));
    EXPECT_EQ(std::ranges::count(keyDownCodes(), LogicPlayhead::returnKey), 1);  // only the first move's
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(playhead, (Numbers{2, 1, 1, 1}));
}

TEST_F(PlayheadTree, CurrentPositionIsReadThroughTheDialog) {
    playhead = {33, 4, 4, 240};
    EXPECT_EQ(LogicPlayhead::currentPosition(pid), (Numbers{33, 4, 4, 240}));
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(cancels, 1);

    menuItem->onAction("AXPress", [] { return AXError::success; });
    EXPECT_EQ(LogicPlayhead::currentPosition(pid), std::nullopt);
}

TEST_F(PlayheadTree, FieldsAreFoundBesideTheirLabelsAndReadWithTabs) {
    openDialog();
    // A wider field further right in the same row, and one in no row.
    auto right = dialog->addChild(MemoryAXNode::make("AXGroup"));
    right->frame({{400, 62}, {50, 16}});
    right->addChild(MemoryAXNode::make("AXSlider"));
    auto loose = dialog->addChild(MemoryAXNode::make("AXGroup"));
    loose->frame({{10, 200}, {50, 20}});
    loose->addChild(MemoryAXNode::make("AXSlider"));

    EXPECT_EQ(LogicPlayhead::positionField(dialog->element(), "New:"), newField->element());
    EXPECT_EQ(LogicPlayhead::positionField(dialog->element(), "Current:"), current->element());
    EXPECT_EQ(LogicPlayhead::positionField(dialog->element(), "Later:"), std::nullopt);

    const auto sliders = LogicPlayhead::fieldParts(newField->element());
    ASSERT_EQ(sliders.size(), 4u);
    EXPECT_EQ(sliders.front(), parts(newField).front()->element());

    newField->set("AXValue", "5\t2 \t1\t1");
    EXPECT_EQ(LogicPlayhead::readField(newField->element()), (Numbers{5, 2, 1, 1}));
    newField->set("AXValue", "bar 7 x2 1");
    EXPECT_EQ(LogicPlayhead::readField(newField->element()), (Numbers{7, 1}));
    newField->remove("AXValue");
    EXPECT_TRUE(LogicPlayhead::readField(newField->element()).empty());
}

}  // namespace
}  // namespace tavrel::test

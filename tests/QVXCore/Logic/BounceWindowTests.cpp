#include "QVXCore/Logic/BounceWindow.h"

#include "LogicDialogTestTrees.h"

#include "Platform/Input/EventPoster.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::InputEvent;
using platform::InputEventType;
using platform::MemoryAXNode;
using Node = MemoryAXNode::Ptr;

class BounceWindowTest : public ::testing::Test, protected test::DialogTrees {
protected:
    BounceWindowTest() { platform::setEventPoster(events); }
    ~BounceWindowTest() override { platform::resetEventPoster(); }

    // A chain of groups `levels` deep under `parent`; gives the deepest.
    static Node nest(Node parent, int levels) {
        for (int i = 0; i < levels; ++i) parent = add(parent, "AXGroup");
        return parent;
    }

    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
};

TEST_F(BounceWindowTest, RecognisesTheProgressText) {
    struct Case {
        const char* text;
        const char* role;
        int depth;  // levels below the window
        bool shows;
    };
    const Case cases[] = {
        {"Bouncing “Song”…", "AXStaticText", 1, true},
        {"Bouncing", "AXStaticText", 5, true},
        {"Bouncing", "AXStaticText", 6, false},
        {"Press Command-Period to cancel.", "AXStaticText", 3, true},
        {"bouncing", "AXStaticText", 1, false},
        {"Offline Bouncing", "AXStaticText", 1, false},
        {"Bouncing", "AXTextField", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.depth));
        auto w = window("AXFloatingWindow");
        add(nest(w, c.depth - 1), c.role)->set("AXValue", c.text);
        EXPECT_EQ(LogicDialog::showsBounceProgress(w->element()), c.shows);
        close(w);
    }
}

TEST_F(BounceWindowTest, StopButtonTitlesAreExactAndWithinSixLevels) {
    struct Case {
        const char* title;
        int depth;
        bool found;
    };
    const Case cases[] = {
        {"Cancel", 1, true}, {"Stop", 6, true},   {"Abort", 3, true},
        {"Stop", 7, false},  {"cancel", 1, false}, {"Cancel…", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.depth));
        auto w = window("AXFloatingWindow");
        auto button = add(nest(w, c.depth - 1), "AXButton", c.title);
        auto found = LogicDialog::stopButton(w->element());
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_TRUE(*found == button->element());
        }
        close(w);
    }
}

TEST_F(BounceWindowTest, StopBounceWithNothingBouncingSendsNothing) {
    auto main = window("AXStandardWindow", "Song - Tracks");
    add(main, "AXButton", "Stop")->onAction("AXPress");
    add(main, "AXStaticText")->set("AXValue", "Bounce");
    EXPECT_FALSE(LogicDialog::stopBounce(pid));
    EXPECT_TRUE(events->events().empty());
    EXPECT_EQ(main->children()[0]->actionCount("AXPress"), 0);
}

TEST_F(BounceWindowTest, StopBouncePressesTheProgressWindowsStopButton) {
    window("AXStandardWindow", "Song - Tracks");
    auto progress = window("AXFloatingWindow");
    add(progress, "AXStaticText")->set("AXValue", "Bouncing “Song”");
    auto stop = add(add(progress, "AXGroup"), "AXButton", "Stop");
    // Logic takes the window away before answering.
    stop->onAction("AXPress", closes(progress)).callCost(platform::Seconds(2));

    EXPECT_TRUE(LogicDialog::stopBounce(pid));
    EXPECT_FALSE(progress->isValid());
    EXPECT_EQ(stop->performedActions(),
              (std::vector<MemoryAXNode::PerformedAction>{{"AXPress", LogicDialog::closingPressTimeoutSeconds}}));
    EXPECT_EQ(stop->lastMessagingTimeout(), 0.0f);
    EXPECT_TRUE(events->events().empty());
}

TEST_F(BounceWindowTest, StopBounceWithoutAButtonSendsCommandPeriodToLogicOnly) {
    auto main = window("AXStandardWindow", "Song - Tracks");
    add(add(main, "AXSheet"), "AXStaticText")->set("AXValue", "Bouncing… Press Command-Period to stop.");
    EXPECT_TRUE(LogicDialog::stopBounce(pid));

    const auto posted = events->events();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, InputEventType::keyDown);
    EXPECT_EQ(posted[1].type, InputEventType::keyUp);
    for (const auto& event : posted) {
        EXPECT_EQ(event.keyCode, LogicDialog::periodKeyCode);
        EXPECT_EQ(event.flags & platform::ModifierFlag::command, platform::ModifierFlag::command);
        EXPECT_EQ(event.targetPid, pid);
        EXPECT_TRUE(ActionMarks::isOwn(event));
    }
}

}  // namespace
}  // namespace tavrel

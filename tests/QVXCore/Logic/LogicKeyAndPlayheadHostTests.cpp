// Setting the project key through the Key Signature pop-up and moving the
// playhead through Go To Position on the simulated Logic.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicKeySignature.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicPlayhead.h"
#include "QVXCore/Logic/UserActivity.h"

#include "SimulatedLogicTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tavrel {
namespace {

using namespace platform;
using KeyOutcome = LogicKeySignature::Outcome;
using LogicPlayhead::Result;
using Numbers = std::vector<int64_t>;

constexpr std::string_view projectPath = "/Users/me/Music/Song.logicx";

class KeyAndPlayheadHostTest : public test::SimulatedLogicTest {
protected:
    void SetUp() override {
        setWorkspace(workspace);
        logic.addTrack("Kick").regions(1);
        logic.setProjectName("Song");
        logic.setProjectPath(std::string(projectPath));
        logic.attach(*workspace);
        logic.install();
    }

    void TearDown() override {
        logic.quit();
        resetWorkspace();
    }

    KeyOutcome setKey(int64_t tonic, bool minor, std::string_view project = projectPath) {
        return LogicKeySignature::set(tonic, minor, logic.pid(), std::filesystem::path(project));
    }

    Result goTo(const Numbers& position) { return LogicPlayhead::goTo(position, logic.pid()); }

    std::vector<uint16_t> keyDowns() const {
        std::vector<uint16_t> codes;
        for (const auto& event : events->events())
            if (event.type == InputEventType::keyDown) codes.push_back(event.keyCode);
        return codes;
    }

    int returns() const { return static_cast<int>(std::ranges::count(keyDowns(), LogicPlayhead::returnKey)); }

    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
};

// --- The key signature ---------------------------------------------------------

TEST_F(KeyAndPlayheadHostTest, SetsTheKeyFromLogicsOwnMenu) {
    EXPECT_EQ(LogicKeySignature::displayValue(logic.pid()), "C Major");
    EXPECT_EQ(setKey(1, false), KeyOutcome::set("D\u266D Major"));
    EXPECT_EQ(logic.keySignature(), "D\u266D Major");
    EXPECT_EQ(setKey(-3, true), KeyOutcome::set("A Minor"));
    EXPECT_EQ(logic.keySignature(), "A Minor");
    EXPECT_EQ(setKey(9, true), KeyOutcome::alreadySet("A Minor"));
}

TEST_F(KeyAndPlayheadHostTest, TheSecondSpellingServesAndAMissingKeyIsNamed) {
    logic.setKeySignature({.value = "C Major", .items = {"C Major", "C\u266F Major", "D Major"}});
    EXPECT_EQ(setKey(1, false), KeyOutcome::set("C\u266F Major"));
    EXPECT_EQ(setKey(3, false), KeyOutcome::refused("Logic's key menu has no E\u266D Major. Nothing was changed."));
    EXPECT_EQ(logic.keySignature(), "C\u266F Major");
}

TEST_F(KeyAndPlayheadHostTest, APickThatDoesNotShowIsAMismatch) {
    logic.setKeySignature({.value = "C Major", .takesPicks = false});
    EXPECT_EQ(setKey(7, false), KeyOutcome::mismatch("G Major", "C Major"));

    // A display that follows late, within the three seconds, is a success.
    logic.setKeySignature({.value = "C Major", .changeDelay = Seconds(2)});
    EXPECT_EQ(setKey(7, false), KeyOutcome::set("G Major"));
}

TEST_F(KeyAndPlayheadHostTest, AnotherProjectInFrontIsRefused) {
    EXPECT_EQ(setKey(2, false, "/Users/me/Music/Other.logicx"),
              KeyOutcome::refused("Logic is showing a different project. Open this one in Logic first. Nothing was "
                                  "changed."));
    EXPECT_EQ(logic.keySignature(), "C Major");
}

TEST_F(KeyAndPlayheadHostTest, TheKeyWaitsForTheUserAndStopsOnEsc) {
    UserActivity::noteInput(clock->monotonicNow());
    clock->schedule(Seconds(0.3), [&] {
        UserActivity::noteInput(clock->monotonicNow());
        DriveStop::press();
    });
    EXPECT_EQ(setKey(2, false), KeyOutcome::refused("Stopped: you pressed Esc. Nothing was changed."));
    EXPECT_EQ(logic.keySignature(), "C Major");
}

// --- The playhead ----------------------------------------------------------------

TEST_F(KeyAndPlayheadHostTest, MovesThePlayheadAndReadsItBack) {
    logic.setPlayhead({3, 1, 1, 1});
    EXPECT_EQ(LogicPlayhead::currentPosition(logic.pid()), (Numbers{3, 1, 1, 1}));
    const auto result = goTo({12, 3, 2, 140});
    EXPECT_EQ(result, Result::moved({12, 3, 2, 140})) << result;
    EXPECT_EQ(logic.playhead(), (std::vector<int>{12, 3, 2, 140}));
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());
    EXPECT_EQ(returns(), 1);
}

TEST_F(KeyAndPlayheadHostTest, ASlowDialogAndOneLeftOpenAreHandled) {
    ASSERT_TRUE(LogicMenu::press({"Navigate", "Go To", "Position\u2026"}, logic.pid()).wasPressed());
    ASSERT_TRUE(logic.goToPositionDialog().isOpen());
    logic.setGoToPosition({.openDelay = Seconds(1)});
    EXPECT_EQ(goTo({2, 1, 1, 1}), Result::moved({2, 1, 1, 1}));
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());
}

TEST_F(KeyAndPlayheadHostTest, PlayheadFailuresAreNamedAndLeaveTheDialogClosed) {
    logic.setPlayhead({9, 1, 1, 1});

    logic.setGoToPosition({.landsAt = std::vector<int>{9, 1, 1, 1}});
    EXPECT_EQ(goTo({12, 1, 1, 1}), Result::failed("the playhead is at [9, 1, 1, 1], not [12, 1, 1, 1]"));
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());

    logic.setGoToPosition({.closesOnReturn = false});
    EXPECT_EQ(goTo({12, 1, 1, 1}), Result::failed("Go To Position did not close on Return"));
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());

    // A field that drops keys: cancelled without Return.
    const int before = returns();
    logic.setGoToPosition({.keepsDigits = 1});
    const auto dropped = goTo({12, 3, 1, 1});
    EXPECT_THAT(dropped.phrase(), ::testing::StartsWith("the field read ["));
    EXPECT_THAT(dropped.phrase(), ::testing::EndsWith("] after typing [12, 3, 1, 1]"));
    EXPECT_EQ(returns(), before);
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());
    EXPECT_EQ(logic.playhead(), (std::vector<int>{9, 1, 1, 1}));
}

TEST_F(KeyAndPlayheadHostTest, NoKeyGoesOutUnlessTheFieldHasTheKeyboard) {
    logic.setGoToPosition({.takesFocus = false});
    EXPECT_EQ(goTo({4, 1, 1, 1}), Result::failed("the New position field did not take the keyboard"));
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());
}

TEST_F(KeyAndPlayheadHostTest, TypingStopsWhenTheUserClicksElsewhere) {
    logic.setPlayhead({9, 1, 1, 1});
    // The user clicks into the tracks area after the second key.
    clock->onEverySleep([&] {
        if (keyDowns().size() == 2 && logic.keyboardFocus() && logic.goToPositionDialog().isOpen())
            logic.setKeyboardFocus(logic.headerNode());
    });
    EXPECT_EQ(goTo({12, 3, 1, 1}), Result::failed("the New position field lost the keyboard while typing"));
    EXPECT_EQ(keyDowns().size(), 2u);
    EXPECT_FALSE(logic.goToPositionDialog().isOpen());
    EXPECT_EQ(logic.playhead(), (std::vector<int>{9, 1, 1, 1}));
}

TEST_F(KeyAndPlayheadHostTest, TypingStopsWhenAnotherApplicationComesForward) {
    logic.setPlayhead({9, 1, 1, 1});
    clock->onEverySleep([&] {
        if (keyDowns().size() == 3 && logic.frontmost()) logic.setFrontmost(false);
    });
    EXPECT_EQ(goTo({12, 3, 1, 1}), Result::failed("the New position field lost the keyboard while typing"));
    EXPECT_EQ(keyDowns().size(), 3u);
    EXPECT_EQ(logic.playhead(), (std::vector<int>{9, 1, 1, 1}));
}

}  // namespace
}  // namespace tavrel

// The Stop command and track Mute on the simulated Logic.

#include "QVXCore/Organise/LogicTrackMute.h"
#include "QVXCore/Organise/StopNow.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"
#include "QVXCore/Support/SerialQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;

class StopNowHostTest : public test::SimulatedLogicTest {
protected:
    StopNowHostTest() {
        MainQueue::resetForTests();
        logic.addTrack("Keys");
        logic.install();
    }
    ~StopNowHostTest() override { MainQueue::resetForTests(); }

    // Stops and waits for the sentences to come back through the main queue.
    std::optional<std::vector<std::string>> stop(std::optional<int32_t> pid) {
        std::optional<std::vector<std::string>> heard;
        StopNow::stop(pid, [&](std::vector<std::string> sentences) { heard = std::move(sentences); });
        EXPECT_FALSE(heard);  // never answered on the caller's thread
        StopNow::waitForCancels();
        MainQueue::drain();
        return heard;
    }

    SimulatedDialog sheet(std::string text) {
        auto dialog = logic.showDialog({.texts = {std::move(text)}});
        dialog.addButton("Cancel");
        dialog.addButton("OK");
        return dialog;
    }
};

TEST_F(StopNowHostTest, WithoutLogicTheStopIsStillRaised) {
    EXPECT_EQ(stop(std::nullopt), std::vector<std::string>{});
    EXPECT_TRUE(DriveStop::wasPressed());
}

TEST_F(StopNowHostTest, ASecondStopKeepsTheFirstTime) {
    stop(std::nullopt);
    const auto first = DriveStop::pressedAt();
    clock->advance(Seconds(5));
    stop(logic.pid());
    DriveStop::press();
    EXPECT_EQ(DriveStop::pressedAt(), first);
}

TEST_F(StopNowHostTest, DuringADriveEveryOpenDialogIsCancelledOnAWorker) {
    DriveStop::Drive drive;
    auto first = sheet("Replace the file?");
    auto second = sheet("Save changes?");
    auto palette = logic.showDialog({.kind = SimulatedLogic::DialogSpec::Kind::floating, .title = "Color"});
    const auto sentences = stop(logic.pid());
    EXPECT_EQ(sentences, (std::vector<std::string>(2, "a window the export had open was cancelled")));
    EXPECT_FALSE(first.isOpen());
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(palette.isOpen());
    EXPECT_EQ(first.answer(), "Cancel");
}

TEST_F(StopNowHostTest, DuringADriveABounceIsCancelledFirst) {
    DriveStop::Drive drive;
    auto bounce = logic.startBounce();
    auto other = sheet("Replace the file?");
    EXPECT_EQ(stop(logic.pid()),
              (std::vector<std::string>{"Logic's bounce was cancelled", "a window the export had open was cancelled"}));
    EXPECT_EQ(logic.bounceStops(), 1);
}

TEST_F(StopNowHostTest, WithNothingRunningTheUsersWindowsStayOpen) {
    auto mine = sheet("Save changes?");
    EXPECT_EQ(stop(logic.pid()), std::vector<std::string>{});
    EXPECT_TRUE(mine.isOpen());
    EXPECT_TRUE(DriveStop::wasPressed());
}

TEST_F(StopNowHostTest, ADialogThatStaysAddsNothing) {
    DriveStop::Drive drive;
    auto stuck = logic.showDialog({.texts = {"Busy"}, .cancelCloses = false});
    stuck.addButton("Cancel", {}, false);
    EXPECT_EQ(stop(logic.pid()), std::vector<std::string>{});
    EXPECT_TRUE(stuck.isOpen());
}

class LogicTrackMuteHostTest : public test::SimulatedLogicTest {};

TEST_F(LogicTrackMuteHostTest, ByNameOnlyWhenTheNameIsOneTracks) {
    logic.addTrack("Bass");
    logic.addTrack("Bass");
    logic.addTrack("Keys");
    logic.install();
    EXPECT_FALSE(LogicTrackMute::setByName("Bass", true, logic.pid()));
    EXPECT_FALSE(LogicTrackMute::setByName("keys", true, logic.pid()));
    EXPECT_EQ(logic.mutePresses() + logic.muteClicks(), 0);
    EXPECT_TRUE(LogicTrackMute::setByName("Keys", true, logic.pid()));
    EXPECT_TRUE(logic.trackMuted(3));
    EXPECT_FALSE(logic.trackMuted(1));
}

TEST_F(LogicTrackMuteHostTest, ByNumberReachesIntoAShutStackAndShutsItAgain) {
    logic.addTrack("Vox");
    logic.addStack("Drums", {"Kick", "Snare"});
    logic.install();
    ASSERT_FALSE(logic.stackOpen(2));
    EXPECT_FALSE(LogicTrackMute::setByName("Snare", true, logic.pid()));  // not listed while shut
    EXPECT_TRUE(LogicTrackMute::setByNumber(4, true, logic.pid()));
    EXPECT_TRUE(logic.trackMuted(4));
    EXPECT_FALSE(logic.trackMuted(3));
    EXPECT_FALSE(logic.stackOpen(2));
    EXPECT_TRUE(LogicTrackMute::setByNumber(4, false, logic.pid()));
    EXPECT_FALSE(logic.trackMuted(4));
}

}  // namespace
}  // namespace tavrel

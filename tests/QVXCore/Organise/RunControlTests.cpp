#include "QVXCore/Organise/RunControl.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tavrel {
namespace {

using URL = RunControl::URL;

class RunControlTest : public ::testing::Test {
protected:
    RunControlTest() { DriveStop::resetForTests(); }
    ~RunControlTest() override { DriveStop::resetForTests(); }

    // Lets the other thread run until the test holds; the manual clock makes
    // its sleeps instant, so no real time passes for the run.
    template <class Done>
    static void until(Done&& done) {
        while (!done()) std::this_thread::yield();
    }

    platform::ScopedManualClock clock;
};

TEST_F(RunControlTest, ReorderKeepsBegunProjectsInFrontAndIgnoresStrangers) {
    RunControl control({"A", "B", "C", "D"});
    control.reorder({"C", "A", "X", "B"}, {"A"});
    EXPECT_EQ(control.currentOrder(), (std::vector<URL>{"A", "C", "B", "D"}));
    control.reorder({"D", "A"}, {"A", "C"});
    EXPECT_EQ(control.currentOrder(), (std::vector<URL>{"A", "C", "D", "B"}));
}

TEST_F(RunControlTest, NextProjectSkipsDoneAndLeftOut) {
    RunControl control({"A", "B", "C"});
    control.setLeftOut("B", true);
    control.setLeftOut("Z", false);
    EXPECT_EQ(control.nextProject({"A"}), URL("C"));
    control.setLeftOut("C", true);
    EXPECT_EQ(control.nextProject({"A"}), std::nullopt);
    control.setLeftOut("B", false);
    EXPECT_EQ(control.nextProject({"A"}), URL("B"));
    EXPECT_FALSE(control.isLeftOut("B"));
}

TEST_F(RunControlTest, NotPausedAnswersAtOnceByTheStopRequest) {
    RunControl control({});
    EXPECT_TRUE(control.waitWhilePaused());
    DriveStop::press();
    EXPECT_FALSE(control.waitWhilePaused());
    EXPECT_FALSE(control.waiting());
}

TEST_F(RunControlTest, APauseAskedDuringAStepWaitsAtTheNextCheckpointUntilResumed) {
    RunControl control({"A"});
    std::promise<void> stepGoesOn;
    auto stepOver = stepGoesOn.get_future();
    std::atomic<bool> inStep = false;
    auto run = std::async(std::launch::async, [&] {
        inStep = true;
        stepOver.wait();  // the step under way
        return control.waitWhilePaused();
    });
    until([&] { return inStep.load(); });
    control.pause();
    EXPECT_FALSE(control.waiting());  // the step is still working
    stepGoesOn.set_value();
    until([&] { return control.waiting(); });
    EXPECT_TRUE(control.isPaused());
    control.resume();
    EXPECT_TRUE(run.get());
    EXPECT_FALSE(control.waiting());
}

TEST_F(RunControlTest, APauseTakenBackBeforeTheCheckpointLeavesNoTrace) {
    RunControl control({"A"});
    control.pause();
    control.resume();
    EXPECT_TRUE(control.waitWhilePaused());
    EXPECT_FALSE(control.waiting());
    EXPECT_EQ(clock->slept().count(), 0);
}

TEST_F(RunControlTest, AStopWhilePausedEndsTheWaitWithinATenthOfASecond) {
    RunControl control({"A"});
    control.pause();
    // The run's polls after the press: the wait may sleep once more (a poll
    // that had just looked), never twice.
    std::atomic<bool> pressed = false;
    std::atomic<int> pollsAfterPress = 0;
    clock->onEverySleep([&] {
        if (pressed) ++pollsAfterPress;
    });
    auto run = std::async(std::launch::async, [&] { return control.waitWhilePaused(); });
    until([&] { return control.waiting(); });
    DriveStop::press();
    pressed = true;
    EXPECT_FALSE(run.get());
    EXPECT_LE(pollsAfterPress.load(), 1);
    EXPECT_FALSE(control.waiting());
    EXPECT_TRUE(control.isPaused());
}

}  // namespace
}  // namespace tavrel

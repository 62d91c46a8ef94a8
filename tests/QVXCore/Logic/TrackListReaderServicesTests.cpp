// The two process-wide services a read leans on: the Esc stop and the step
// timings.

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tavrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DriveStopTest : public ::testing::Test {
protected:
    void SetUp() override { DriveStop::resetForTests(); }
    void TearDown() override { DriveStop::resetForTests(); }
    platform::ScopedManualClock clock;
};

TEST_F(DriveStopTest, ASecondPressKeepsTheFirstTime) {
    EXPECT_FALSE(DriveStop::pressedAt().has_value());
    DriveStop::press();
    const auto first = DriveStop::pressedAt();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, clock->now());
    clock->advance(platform::Seconds(3));
    DriveStop::press();
    EXPECT_EQ(DriveStop::pressedAt(), first);
    DriveStop::reset();
    EXPECT_FALSE(DriveStop::isPressed());
    DriveStop::reset();
    EXPECT_FALSE(DriveStop::isPressed());
}

TEST_F(DriveStopTest, APressLastsAsLongAsTheOutermostDrive) {
    DriveStop::press();
    {
        DriveStop::Drive outer;
        EXPECT_FALSE(DriveStop::isPressed()) << "the press belonged to an earlier drive";
        DriveStop::press();
        {
            DriveStop::Drive inner;
            EXPECT_TRUE(DriveStop::isPressed()) << "the outer drive was stopped; so is everything inside it";
            EXPECT_EQ(DriveStop::activeDrives(), 2);
        }
        EXPECT_TRUE(DriveStop::isPressed()) << "an inner drive's end leaves the outer drive stopped";
    }
    EXPECT_EQ(DriveStop::activeDrives(), 0);
    EXPECT_FALSE(DriveStop::isPressed()) << "the stopped drive is over; what comes after (Undo, a save) may act";
    DriveStop::endDrive();
    EXPECT_EQ(DriveStop::activeDrives(), 0) << "never below none";
}

class StopwatchTest : public ::testing::Test {
protected:
    void SetUp() override { Stopwatch::reset(); }
    void TearDown() override { Stopwatch::reset(); }
    platform::ScopedManualClock clock;
};

TEST_F(StopwatchTest, RecordsAddUpPerLabelAndSummariseLongestFirst) {
    auto start = clock->now();
    clock->advance(platform::Seconds(0.75));
    Stopwatch::record("scan: page the list", start);
    start = clock->now();
    clock->advance(platform::Seconds(1.5));
    Stopwatch::record("scan: page the list", start);
    const auto mono = clock->monotonicNow();
    clock->advance(platform::Seconds(3));
    Stopwatch::record("scan: read the rows on screen", mono);

    EXPECT_EQ(Stopwatch::entries().at("scan: page the list"), (Stopwatch::Entry{2.25, 2}));
    EXPECT_THAT(Stopwatch::summary(),
                ElementsAre("scan: read the rows on screen 3.00 s \u00d71", "scan: page the list 2.25 s \u00d72"));
    Stopwatch::reset();
    EXPECT_THAT(Stopwatch::summary(), IsEmpty());
}

TEST_F(StopwatchTest, TimeRunningBackwardsCountsAsNothing) {
    const auto later = clock->now() + std::chrono::seconds(5);
    Stopwatch::record("scan: fixed pauses", later);
    EXPECT_EQ(Stopwatch::entries().at("scan: fixed pauses"), (Stopwatch::Entry{0, 1}));
}

TEST_F(StopwatchTest, ALapRecordsItsScope) {
    {
        Stopwatch::Lap lap("scan: open/shut a folder (click)");
        clock->sleep(platform::Seconds(0.5));
    }
    EXPECT_EQ(Stopwatch::entries().at("scan: open/shut a folder (click)"), (Stopwatch::Entry{0.5, 1}));
}

TEST_F(StopwatchTest, ThreadsRecordingTheSameStepAllCount) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) Stopwatch::recordSeconds("scan: page the list", 0.25);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Stopwatch::entries().at("scan: page the list"), (Stopwatch::Entry{1000, 4000}));
}

}  // namespace
}  // namespace tavrel::test

#include "QVXCore/Export/KeepAwake.h"
#include "QVXCore/Export/ExportScheduleGate.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using platform::MemoryPower;

class KeepAwakeTest : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
    std::shared_ptr<MemoryPower> power = std::make_shared<MemoryPower>();
};

TEST_F(KeepAwakeTest, PulsesAtOnceThenEveryMinuteWhileTheDisplayIsHeld) {
    KeepAwake awake(power);
    EXPECT_FALSE(awake.isOn());
    EXPECT_FALSE(awake.keepsDisplayOn());
    EXPECT_EQ(awake.reason(), std::nullopt);

    awake.on("Tavrel is exporting “Nightly”", true);
    EXPECT_TRUE(awake.keepsDisplayOn());
    EXPECT_TRUE(awake.isPulsing());
    EXPECT_EQ(awake.reason(), "Tavrel is exporting “Nightly”");
    const auto pulses = [&] { return power->reasserts(); };
    EXPECT_EQ(pulses(), 1);
    clock->advance(59.9s);
    EXPECT_EQ(pulses(), 1);
    clock->advance(0.1s);
    EXPECT_EQ(pulses(), 2);
    clock->advance(120s);
    EXPECT_EQ(pulses(), 4);

    // Dropping the display cancels the timer and holds sleep alone.
    awake.on("Tavrel is exporting “Nightly”", false);
    EXPECT_FALSE(awake.isPulsing());
    EXPECT_FALSE(awake.keepsDisplayOn());
    EXPECT_TRUE(awake.isOn());
    EXPECT_EQ(clock->pendingJobs(), 0u);
    clock->advance(300s);
    EXPECT_EQ(pulses(), 4);
    ASSERT_EQ(power->holds().size(), 2u);
    EXPECT_TRUE(power->holds()[0].display);
    EXPECT_FALSE(power->holds()[1].display);
    EXPECT_EQ(power->activeHolds(), 1);

    awake.off();
    EXPECT_FALSE(awake.isOn());
    EXPECT_EQ(awake.reason(), std::nullopt);
    EXPECT_EQ(power->activeHolds(), 0);
    awake.off();
    EXPECT_EQ(power->holds().size(), 2u);
}

TEST_F(KeepAwakeTest, OnTwiceHoldsOneLockAndInstancesHoldTheirOwn) {
    KeepAwake first(power);
    KeepAwake second(power);
    first.on("export", true);
    first.on("export", true);
    EXPECT_EQ(power->activeHolds(), 1);
    EXPECT_EQ(clock->pendingJobs(), 1u);  // one pulse timer
    second.on("schedule", false);
    EXPECT_EQ(power->activeHolds(), 2);
    first.off();
    EXPECT_EQ(power->activeHolds(), 1);
    EXPECT_TRUE(second.isOn());
    EXPECT_EQ(second.reason(), "schedule");
}

TEST_F(KeepAwakeTest, ProcessWideServiceAndSharedInstance) {
    platform::setPower(power);
    KeepAwake::shared().on("export", false);
    EXPECT_EQ(power->activeHolds(), 1);
    KeepAwake::shared().off();
    EXPECT_EQ(power->activeHolds(), 0);
    platform::resetPower();
}

TEST(KeepAwakeDisplay, WhichWorkHoldsTheDisplay) {
    struct DAWRow {
        std::optional<DAWKind> daw;
        bool display;
    };
    for (const auto& row : std::vector<DAWRow>{{DAWKind::logic, true},
                                               {DAWKind::proTools, true},
                                               {DAWKind::ableton, false},
                                               {std::nullopt, false}})
        EXPECT_EQ(KeepAwake::needsDisplayForDAW(row.daw), row.display);
    struct RouteRow {
        ExportRoute route;
        bool display;
    };
    for (const auto& row : std::vector<RouteRow>{{ExportRoute::logic, true},
                                                 {ExportRoute::proToolsSession, true},
                                                 {ExportRoute::proToolsFiles, true},
                                                 {ExportRoute::mixedQueue, true},
                                                 {ExportRoute::live, false},
                                                 {ExportRoute::liveSets, false}})
        EXPECT_EQ(KeepAwake::needsDisplayForRoute(row.route), row.display) << static_cast<int>(row.route);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A Logic schedule waits for five minutes without input while the scheduler
// holds the display for it; the hold's pulse must not look like input.
TEST(KeepAwakeAndTheGate, APulseNeverKeepsALogicScheduleWaiting) {
    platform::ScopedManualClock clock;
    auto session = std::make_shared<platform::MemoryUserSession>();
    auto power = std::make_shared<platform::MemoryPower>();
    const ExportSchedule nightly{"5B0A5A52-8E0B-4C8E-9B1A-3D3B7C4A1E21",
                                 "Nightly",
                                 {"/m/Song.logicx"},
                                 DeliveryTarget::mixEngineer,
                                 ExportSchedule::Repeat{ExportSchedule::Repeat::Daily{21, 0}},
                                 true,
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt};
    KeepAwake awake(power);
    session->noteInput();  // the user leaves now
    awake.on("Tavrel keeps the Mac awake for “Nightly”", KeepAwake::needsDisplayForDAW(ExportScheduleGate::daw(nightly)));
    ASSERT_TRUE(awake.isPulsing());
    clock->advance(std::chrono::seconds(300));
    EXPECT_GE(power->reasserts(), 5);
    ExportScheduleGate::Mac mac;
    mac.idle = ExportScheduleGate::idleSeconds(*session);
    EXPECT_DOUBLE_EQ(mac.idle, 300.0);
    EXPECT_EQ(ExportScheduleGate::decide(nightly, mac, false), ExportScheduleGate::Decision{ExportScheduleGate::Run{}});
}

}  // namespace
}  // namespace tavrel

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRoute.h"
#include "QVXCore/Logic/ActionMarks.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class DriveStopTest : public ::testing::Test {
protected:
    void SetUp() override { DriveStop::resetForTests(); }
    void TearDown() override { DriveStop::resetForTests(); }
    platform::ScopedManualClock clock;
};

TEST_F(DriveStopTest, AnEscOfOurOwnOrItsEchoNeverCounts) {
    const auto esc = platform::InputEvent::key(53, true);
    // Nothing posted yet: every unmarked Esc is the user's.
    EXPECT_TRUE(DriveStop::isUserEsc(esc));
    EXPECT_TRUE(DriveStop::isUserEsc(std::nullopt));
    EXPECT_FALSE(DriveStop::isUserEsc(ActionMarks::marked(esc)));
    EXPECT_EQ(DriveStop::marker, ActionMarks::ownEventMarker);

    struct Row {
        double after;
        bool counts;
    };
    for (const auto& row : std::vector<Row>{{0.0, false}, {0.3, false}, {0.31, true}}) {
        DriveStop::notePostedKey();
        clock->advance(platform::Seconds(row.after));
        EXPECT_EQ(DriveStop::isUserEsc(esc), row.counts) << row.after;
        EXPECT_EQ(DriveStop::isUserEsc(std::nullopt), row.counts) << row.after;
        EXPECT_FALSE(DriveStop::isUserEsc(ActionMarks::marked(esc))) << row.after;
    }
}

TEST_F(DriveStopTest, PauseNoticesAPressWithinAPoll) {
    const auto start = clock->elapsed();
    clock->schedule(platform::Seconds(1), [] { DriveStop::press(); });
    EXPECT_FALSE(DriveStop::pause(2));
    const double waited = std::chrono::duration<double>(clock->elapsed() - start).count();
    EXPECT_GE(waited, 1.0);
    EXPECT_LE(waited, 1.05 + 1e-9);

    DriveStop::reset();
    const auto again = clock->elapsed();
    EXPECT_TRUE(DriveStop::pause(2));
    EXPECT_NEAR(std::chrono::duration<double>(clock->elapsed() - again).count(), 2.0, 1e-9);
    EXPECT_TRUE(DriveStop::pause(0));
}

TEST_F(DriveStopTest, ASecondPressKeepsTheFirstTime) {
    DriveStop::press();
    const auto first = DriveStop::pressedAt();
    clock->advance(platform::Seconds(3));
    DriveStop::press();
    EXPECT_EQ(DriveStop::pressedAt(), first);
}

TEST(ExportRouteTest, RoutesFromTheSourceAndTheDAWs) {
    using enum DAWKind;
    struct Row {
        bool projects;
        std::vector<DAWKind> daws;
        DAWKind open;
        ExportRoute route;
    };
    for (const auto& row : std::vector<Row>{
             {false, {}, logic, ExportRoute::logic},
             {false, {logic, ableton}, proTools, ExportRoute::proToolsSession},
             {false, {}, ableton, ExportRoute::live},
             {true, {logic, logic, ableton}, logic, ExportRoute::mixedQueue},
             {true, {}, proTools, ExportRoute::logic},
             {true, {proTools, proTools}, logic, ExportRoute::proToolsFiles},
             {true, {ableton}, logic, ExportRoute::liveSets},
         })
        EXPECT_EQ(ExportRoutes::route(row.projects, row.daws, row.open), row.route);
}

}  // namespace
}  // namespace tavrel

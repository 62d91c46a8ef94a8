#include "QVXCore/Logic/ActionMarks.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrel {
namespace {

using platform::InputEvent;
using platform::InputEventType;
using platform::Seconds;

class ActionMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserActivity::resetForTests();
        poster_ = std::make_shared<platform::RecordingEventPoster>();
        // The shell's event tap sees every event and records the foreign ones.
        poster_->setHandler([](const InputEvent& event) {
            if (UserActivity::isForeign(event)) UserActivity::noteInput(platform::clock().monotonicNow());
        });
        platform::setEventPoster(poster_);
    }
    void TearDown() override {
        platform::resetEventPoster();
        UserActivity::resetForTests();
    }

    platform::ScopedManualClock clock_;
    std::shared_ptr<platform::RecordingEventPoster> poster_;
};

TEST_F(ActionMarksTest, MarkIsToldApart) {
    const InputEvent events[] = {
        InputEvent::mouse(InputEventType::leftMouseDown, {4, 4}),
        InputEvent::key(53, true),
        InputEvent::scroll(platform::ScrollUnit::line, -3, 0, {1, 1}),
    };
    for (const auto& event : events) {
        EXPECT_FALSE(ActionMarks::isOwn(event));
        EXPECT_FALSE(ActionMarks::isOwn(event.withUserData(ActionMarks::ownEventMarker + 1)));
        const auto own = ActionMarks::marked(event);
        EXPECT_TRUE(ActionMarks::isOwn(own));
        // Only the mark differs.
        EXPECT_EQ(own.withUserData(event.userData), event);
    }
}

// One driver step: wait, then the marked click inside one action. The tap
// records nothing of it; the user's own click a moment later is recorded and
// makes the next step wait.
TEST_F(ActionMarksTest, DriverStepIsNotTakenForTheUser) {
    ASSERT_TRUE(UserActivity::waitForStillness(UserActivity::stillSeconds));
    {
        ActionMarks::Action action;
        EXPECT_TRUE(ActionMarks::post(InputEvent::mouse(InputEventType::leftMouseDown, {50, 60})));
        clock_->sleep(Seconds(0.04));
        EXPECT_TRUE(ActionMarks::post(InputEvent::mouse(InputEventType::leftMouseUp, {50, 60})));
        // While the action runs, sampled input is taken for its own.
        EXPECT_FALSE(UserActivity::noteSampledInput(platform::clock().monotonicNow()));
    }
    for (const auto& event : poster_->events()) EXPECT_EQ(event.userData, ActionMarks::ownEventMarker);
    EXPECT_FALSE(UserActivity::secondsSinceInput());
    EXPECT_EQ(UserActivity::statistics(), UserActivity::Statistics{});

    clock_->advance(Seconds(0.1));
    poster_->post(InputEvent::mouse(InputEventType::leftMouseDown, {7, 7}));  // the user's own click
    EXPECT_EQ(UserActivity::secondsSinceInput(), 0.0);
    const auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds);
    EXPECT_TRUE(wait);
    EXPECT_NEAR(wait.waitedSeconds, 0.6, 1e-9);
}

TEST_F(ActionMarksTest, ActionEndingOnTheUsersInputIsANearMiss) {
    {
        ActionMarks::Action action;
        ActionMarks::post(InputEvent::key(36, true));
        poster_->post(InputEvent::key(0, true));  // the user types meanwhile
        clock_->advance(Seconds(0.1));
    }
    EXPECT_EQ(UserActivity::statistics().nearMissCount, 1);
}

TEST_F(ActionMarksTest, RefusedPostIsReported) {
    poster_->setRefusing(true);
    ActionMarks::Action action;
    EXPECT_FALSE(ActionMarks::post(InputEvent::key(36, true)));
}

}  // namespace
}  // namespace tavrel

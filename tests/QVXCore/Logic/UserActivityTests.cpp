#include "QVXCore/Logic/UserActivity.h"

#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>

namespace tavrel {
namespace {

using platform::MonoTime;
using platform::Seconds;
using Outcome = UserActivity::WaitResult::Outcome;

MonoTime now() { return platform::clock().monotonicNow(); }

MonoTime offset(MonoTime from, double seconds) {
    return from + std::chrono::duration_cast<MonoTime::duration>(Seconds(seconds));
}

// A user at the desk, as the session's idle time shows them: busy (input
// every moment) until `busyFor` seconds after the start, still afterwards,
// pressing Esc at `escAfter`. Idle time is unknown when nobody is busy.
class ScriptedUser final : public platform::UserSession {
public:
    std::optional<double> busyFor;
    std::optional<double> escAfter;
    // Whether the overlay would show its waiting notice at each look.
    std::vector<bool> waitingSeen;

    bool isScreenLocked() override { return false; }
    std::optional<double> secondsSinceLastInput() override {
        const double t = Seconds(now() - start_).count();
        waitingSeen.push_back(UserActivity::isWaiting());
        if (escAfter && t >= *escAfter) DriveStop::press();
        if (!busyFor) return std::nullopt;
        return t < *busyFor ? 0.0 : t - *busyFor;
    }

private:
    MonoTime start_ = now();
};

class UserActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
    }
    void TearDown() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        platform::resetUserSession();
    }
    std::shared_ptr<ScriptedUser> installUser() {
        auto user = std::make_shared<ScriptedUser>();
        platform::setUserSession(user);
        return user;
    }

    platform::ScopedManualClock clock_;
};

TEST_F(UserActivityTest, WaitForStillness) {
    constexpr double forever = 1e9;
    const struct {
        const char* name;
        std::optional<double> inputAgo;  // one input noted this long before the wait
        std::optional<double> busyFor;   // the session shows input until then
        std::optional<double> escAfter;
        bool escBefore;
        double limit;
        Outcome outcome;
        double waited;  // seconds slept on the clock
        int64_t counted;
    } cases[] = {
        {"no input ever", {}, {}, {}, false, 180, Outcome::still, 0, 0},
        {"input exactly 0.6 s ago counts as still", 0.6, {}, {}, false, 180, Outcome::still, 0, 0},
        {"input 5 s ago", 5.0, {}, {}, false, 180, Outcome::still, 0, 0},
        {"input 0.59 s ago waits one poll", 0.59, {}, {}, false, 180, Outcome::still, 0.05, 1},
        {"user stops after 2 s", {}, 2.0, {}, false, 180, Outcome::still, 2.6, 1},
        {"user idle 0.3 s in the session", {}, -0.3, {}, false, 180, Outcome::still, 0.3, 1},
        {"Esc pressed during the wait", {}, forever, 1.0, false, 180, Outcome::stopped, 1.0, 1},
        {"Esc pressed before, nobody busy", {}, {}, {}, true, 180, Outcome::stopped, 0, 0},
        {"Esc pressed before, user busy", {}, forever, {}, true, 180, Outcome::stopped, 0, 1},
        {"never still: the limit ends it", {}, forever, {}, false, 180, Outcome::gaveUp, 180, 1},
        {"a shorter limit", {}, forever, {}, false, 90, Outcome::gaveUp, 90, 1},
        {"stillness wins over the limit at the same look", {}, 2.0, {}, false, 2.6, Outcome::still, 2.6, 1},
        {"a zero limit gives up at the first look", 0.3, {}, {}, false, 0, Outcome::gaveUp, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        auto user = installUser();
        user->busyFor = c.busyFor;
        user->escAfter = c.escAfter;
        if (c.inputAgo) UserActivity::noteInput(offset(now(), -*c.inputAgo));
        if (c.escBefore) DriveStop::press();
        const Seconds sleptBefore = clock_->slept();

        const auto result = UserActivity::waitForStillness(UserActivity::stillSeconds, c.limit);

        const double slept = (clock_->slept() - sleptBefore).count();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(static_cast<bool>(result), c.outcome == Outcome::still);
        EXPECT_NEAR(slept, c.waited, 1e-9);
        EXPECT_NEAR(result.waitedSeconds, c.waited, 1e-9);
        const auto stats = UserActivity::statistics();
        EXPECT_EQ(stats.waitCount, c.counted);
        EXPECT_NEAR(stats.waitedSeconds, c.waited, 1e-9);
        EXPECT_FALSE(UserActivity::isWaiting());
        const char* sentence = c.outcome == Outcome::stopped ? "Stopped: you pressed Esc."
                               : c.outcome == Outcome::still ? ""
                                                             : "Stopped: waited ";
        EXPECT_TRUE(result.sentence.starts_with(sentence)) << result.sentence;
    }
}

TEST_F(UserActivityTest, LimitSentenceSaysWhatWaitedAndHowLong) {
    installUser()->busyFor = 1e9;
    const auto result = UserActivity::waitForStillness(UserActivity::stillSeconds);
    EXPECT_TRUE(result.gaveUp());
    EXPECT_EQ(result.sentence,
              "Stopped: waited 3 minutes for a 0.6-second pause in keyboard and mouse input, and none came. "
              "Let go of the keyboard and mouse, then try again.");

    const struct {
        double seconds, limit;
        const char* start;
    } texts[] = {
        {0.6, 60, "Stopped: waited 1 minute for a 0.6-second pause"},
        {0.6, 90, "Stopped: waited 90 seconds for a 0.6-second pause"},
        {2, 1, "Stopped: waited 1 second for a 2-second pause"},
        {0.6, 600, "Stopped: waited 10 minutes for a 0.6-second pause"},
    };
    for (const auto& t : texts) EXPECT_TRUE(UserActivity::gaveUpSentence(t.seconds, t.limit).starts_with(t.start)) << t.start;
}

TEST_F(UserActivityTest, WaitingNoticeShowsOnlyWhileWaiting) {
    auto user = installUser();
    user->busyFor = 0.2;
    ASSERT_TRUE(UserActivity::waitForStillness(UserActivity::stillSeconds));
    // The first look decides whether to wait at all; every later one is inside the wait.
    ASSERT_GT(user->waitingSeen.size(), 2u);
    EXPECT_FALSE(user->waitingSeen.front());
    for (std::size_t i = 1; i < user->waitingSeen.size(); ++i) EXPECT_TRUE(user->waitingSeen[i]) << i;
    EXPECT_FALSE(UserActivity::isWaiting());
}

TEST_F(UserActivityTest, MainThreadNeverWaits) {
    UserActivity::markMainThread();
    installUser()->busyFor = 1e9;
    UserActivity::noteInput(now());
    EXPECT_TRUE(UserActivity::waitForStillness(UserActivity::stillSeconds));
    DriveStop::press();
    EXPECT_TRUE(UserActivity::waitForStillness(UserActivity::stillSeconds).stopped());
    EXPECT_EQ(clock_->slept().count(), 0);
    EXPECT_EQ(UserActivity::statistics(), UserActivity::Statistics{});

    // Another thread is no main thread and waits as usual.
    DriveStop::reset();
    std::optional<UserActivity::WaitResult> worker;
    std::thread([&] { worker = UserActivity::waitForStillness(UserActivity::stillSeconds, 1.0); }).join();
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->gaveUp());
}

TEST_F(UserActivityTest, SampledInputAroundAnAction) {
    const struct {
        const char* name;
        bool actionUnderWay;
        std::optional<double> actionEnded;  // seconds after t0
        std::optional<double> lastInput;
        double sample;
        bool recorded;
    } cases[] = {
        {"nothing known", false, {}, {}, 0.0, true},
        {"during an action", true, {}, {}, 0.0, false},
        {"0.1 s after the action's end", false, 0.0, {}, 0.1, false},
        {"before the action's end", false, 1.0, {}, 0.5, false},
        {"exactly 0.15 s after", false, 0.0, {}, 0.15, true},
        {"0.2 s after", false, 0.0, {}, 0.2, true},
        {"not later than the last input", false, {}, 1.0, 1.0, false},
        {"earlier than the last input", false, {}, 1.0, 0.5, false},
        {"later than the last input", false, {}, 1.0, 1.01, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserActivity::resetForTests();
        const MonoTime t0 = now();
        if (c.lastInput) UserActivity::noteInput(offset(t0, *c.lastInput));
        if (c.actionEnded) {
            clock_->advance(Seconds(*c.actionEnded));
            UserActivity::beginAction();
            UserActivity::endAction();
        }
        if (c.actionUnderWay) UserActivity::beginAction();
        EXPECT_EQ(UserActivity::noteSampledInput(offset(t0, c.sample)), c.recorded);
        const auto since = UserActivity::secondsSinceInput();
        if (c.recorded) {
            ASSERT_TRUE(since);
            EXPECT_NEAR(*since, Seconds(now() - offset(t0, c.sample)).count(), 1e-9);
        } else if (!c.lastInput) {
            EXPECT_FALSE(since);
        }
        if (c.actionUnderWay) UserActivity::endAction();
    }
}

// The event tap's input is the user's, whatever actions are under way.
TEST_F(UserActivityTest, TappedInputAlwaysRecorded) {
    UserActivity::beginAction();
    UserActivity::noteInput(now());
    EXPECT_EQ(UserActivity::secondsSinceInput(), 0.0);
    // Going back in time too: the tap's time is taken as it comes.
    UserActivity::noteInput(offset(now(), -2));
    EXPECT_EQ(UserActivity::secondsSinceInput(), 2.0);
    UserActivity::endAction();
}

TEST_F(UserActivityTest, SessionSampling) {
    auto session = std::make_shared<platform::MemoryUserSession>();
    platform::setUserSession(session);
    EXPECT_FALSE(UserActivity::sampleSession());  // idle time unknown

    session->setIdle(1.5);
    EXPECT_FALSE(UserActivity::sampleSession());  // older than the horizon
    EXPECT_TRUE(UserActivity::sampleSession(2.0));
    EXPECT_NEAR(*UserActivity::secondsSinceInput(), 1.5, 1e-9);

    session->setIdle(0.3);
    EXPECT_TRUE(UserActivity::sampleSession());
    EXPECT_NEAR(*UserActivity::secondsSinceInput(), 0.3, 1e-9);

    // The session's idle time is reset by the system's own clicks too: the
    // sample right after an action is its echo, not the user.
    clock_->advance(Seconds(1));
    UserActivity::beginAction();
    session->noteInput();
    clock_->advance(Seconds(0.1));
    UserActivity::endAction();
    EXPECT_FALSE(UserActivity::sampleSession());
    clock_->advance(Seconds(0.5));
    EXPECT_FALSE(UserActivity::sampleSession());
    EXPECT_NEAR(*UserActivity::secondsSinceInput(), 1.9, 1e-9);
    // So a driver right after its own click does not wait for itself.
    EXPECT_EQ(UserActivity::waitForStillness(UserActivity::stillSeconds).waitedSeconds, 0);
}

TEST_F(UserActivityTest, NearMisses) {
    const struct {
        const char* name;
        std::optional<double> inputBeforeEnd;
        int64_t nearMisses;
    } cases[] = {
        {"no input", {}, 0},
        {"input 0.2 s before the end", 0.2, 1},
        {"input 0.3 s before the end", 0.3, 0},
        {"input exactly 0.25 s before", 0.25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserActivity::resetForTests();
        UserActivity::beginAction();
        if (c.inputBeforeEnd) UserActivity::noteInput(offset(now(), -*c.inputBeforeEnd));
        UserActivity::endAction();
        EXPECT_EQ(UserActivity::statistics().nearMissCount, c.nearMisses);
    }
}

TEST_F(UserActivityTest, ResetForgetsEverything) {
    installUser()->busyFor = 0.2;
    UserActivity::waitForStillness(UserActivity::stillSeconds);
    UserActivity::beginAction();
    UserActivity::noteInput(now());
    UserActivity::endAction();
    ASSERT_NE(UserActivity::statistics(), UserActivity::Statistics{});
    platform::resetUserSession();

    UserActivity::reset();
    EXPECT_EQ(UserActivity::statistics(), UserActivity::Statistics{});
    EXPECT_FALSE(UserActivity::secondsSinceInput());
    // The action's end is forgotten too: a sample just after it counts.
    EXPECT_TRUE(UserActivity::noteSampledInput(now()));
}

TEST_F(UserActivityTest, ForeignEventsAreThoseWithoutTheMark) {
    const auto click = platform::InputEvent::mouse(platform::InputEventType::leftMouseDown, {10, 10});
    EXPECT_TRUE(UserActivity::isForeign(click));
    EXPECT_TRUE(UserActivity::isForeign(click.withUserData(1)));
    EXPECT_FALSE(UserActivity::isForeign(ActionMarks::marked(click)));
}

}  // namespace
}  // namespace tavrel

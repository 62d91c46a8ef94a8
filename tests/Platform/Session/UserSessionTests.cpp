#include "Platform/Session/UserSession.h"

#include "Platform/Session/LogindUserSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;

TEST(MemoryUserSession, IdleTimeRunsOnTheClock) {
    ScopedManualClock clock;
    MemoryUserSession session;
    EXPECT_FALSE(session.secondsSinceLastInput());
    session.noteInput();
    clock->advance(3s);
    EXPECT_DOUBLE_EQ(*session.secondsSinceLastInput(), 3.0);
    session.setIdle(120.0);
    EXPECT_DOUBLE_EQ(*session.secondsSinceLastInput(), 120.0);
    session.setIdle(std::nullopt);
    EXPECT_FALSE(session.secondsSinceLastInput());
    session.setScreenLocked(true);
    EXPECT_TRUE(session.isScreenLocked());
}

TEST(MemoryUserSession, SleepNoticesReachHeldObserversOnly) {
    MemoryUserSession session;
    std::vector<bool> heard;
    auto token = session.observeSleep([&](bool sleeping) { heard.push_back(sleeping); });
    session.announceSleep(true);
    session.announceSleep(false);
    token.reset();
    session.announceSleep(true);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(UserSessionRegistry, DefaultIsUnlockedAndUnknown) {
    resetUserSession();
    EXPECT_FALSE(userSession().isScreenLocked());
    EXPECT_FALSE(userSession().secondsSinceLastInput());
    auto memory = std::make_shared<MemoryUserSession>();
    memory->setScreenLocked(true);
    setUserSession(memory);
    EXPECT_TRUE(userSession().isScreenLocked());
    resetUserSession();
}

// logind's answers behind the reader seam; no bus is involved.
TEST(LogindUserSession, IdleTimeAndLockAreWhatLogindSays) {
    ScopedManualClock clock;
    clock->advance(std::chrono::hours(5));
    const auto micros = [](auto timePoint) {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(timePoint.time_since_epoch()).count());
    };
    const uint64_t monoNow = micros(clock->monotonicNow());
    const uint64_t wallNow = micros(clock->now());
    struct Case {
        std::string name;
        std::optional<LogindSessionState> state;
        std::optional<double> idle;
        bool locked;
    };
    const std::vector<Case> cases{
        {"no answer from logind", std::nullopt, std::nullopt, false},
        {"active session: idle time unknown", LogindSessionState{false, monoNow - 90'000'000, 0, false}, std::nullopt,
         false},
        {"idle for 90 s by the monotonic hint", LogindSessionState{true, monoNow - 90'000'000, 0, false}, 90.0, false},
        {"idle for 30 s by the wall-clock hint", LogindSessionState{true, 0, wallNow - 30'000'000, false}, 30.0, false},
        {"idle without a time", LogindSessionState{true, 0, 0, false}, std::nullopt, false},
        {"idle since a time still to come", LogindSessionState{true, monoNow + 5'000'000, 0, false}, std::nullopt,
         false},
        {"locked", LogindSessionState{true, monoNow - 1'000'000, 0, true}, 1.0, true},
    };
    for (const auto& c : cases) {
        LogindUserSession session([&] { return c.state; });
        const auto idle = session.secondsSinceLastInput();
        ASSERT_EQ(idle.has_value(), c.idle.has_value()) << c.name;
        if (idle) {
            EXPECT_NEAR(*idle, *c.idle, 1e-6) << c.name;
        }
        EXPECT_EQ(session.isScreenLocked(), c.locked) << c.name;
    }
}

TEST(LogindUserSession, WithoutASystemBusNothingIsKnown) {
    // The test main points the system bus at nothing.
    ScopedManualClock clock;
    EXPECT_FALSE(readLogindSession());
    LogindUserSession session;
    EXPECT_FALSE(session.secondsSinceLastInput());
    EXPECT_FALSE(session.isScreenLocked());
}

}  // namespace
}  // namespace tavrel::platform

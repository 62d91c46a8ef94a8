#include "Platform/Session/UserSession.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrel::platform

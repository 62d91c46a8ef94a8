#pragma once

#include "Platform/System/Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrel::platform {

// The logged-in user's session: screen lock and time since the last input.
class UserSession {
public:
    virtual ~UserSession() = default;
    virtual bool isScreenLocked() = 0;
    // Seconds since the last mouse, key or scroll input; none when unknown.
    virtual std::optional<double> secondsSinceLastInput() = 0;

    // Hears true before the computer sleeps and false once it woke, until
    // the returned token is dropped. None where the session cannot tell.
    using SleepObserver = std::function<void(bool aboutToSleep)>;
    virtual std::shared_ptr<void> observeSleep(SleepObserver) { return nullptr; }
};

// A session a test drives; idle time runs on platform::clock().
class MemoryUserSession final : public UserSession {
public:
    void setScreenLocked(bool locked);
    // The user touched a key or the mouse now.
    void noteInput();
    // The last input was `seconds` ago; none makes the idle time unknown.
    void setIdle(std::optional<double> seconds);

    bool isScreenLocked() override;
    std::optional<double> secondsSinceLastInput() override;
    std::shared_ptr<void> observeSleep(SleepObserver observer) override;
    // Tells the observers still held that the computer sleeps or woke.
    void announceSleep(bool aboutToSleep);

private:
    std::mutex mutex_;
    bool locked_ = false;
    std::vector<std::weak_ptr<SleepObserver>> sleepObservers_;
    std::optional<MonoTime> lastInput_;
};

// The process-wide session. Until one is installed: what logind says
// (LogindUserSession.h), unlocked and idle unknown where it says nothing.
UserSession& userSession();
void setUserSession(std::shared_ptr<UserSession> session);
void resetUserSession();

}  // namespace tavrel::platform

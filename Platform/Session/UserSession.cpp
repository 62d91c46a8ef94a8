#include "Platform/Session/UserSession.h"

#include "Platform/Session/LogindUserSession.h"
#include "Platform/System/ServiceSlot.h"

#include <vector>

namespace tavrel::platform {

void MemoryUserSession::setScreenLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

void MemoryUserSession::noteInput() { setIdle(0.0); }

void MemoryUserSession::setIdle(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    if (!seconds) {
        lastInput_.reset();
        return;
    }
    lastInput_ = clock().monotonicNow() -
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(*seconds));
}

bool MemoryUserSession::isScreenLocked() {
    std::lock_guard lock(mutex_);
    return locked_;
}

std::optional<double> MemoryUserSession::secondsSinceLastInput() {
    std::lock_guard lock(mutex_);
    if (!lastInput_) return std::nullopt;
    return Seconds(clock().monotonicNow() - *lastInput_).count();
}

std::shared_ptr<void> MemoryUserSession::observeSleep(SleepObserver observer) {
    auto held = std::make_shared<SleepObserver>(std::move(observer));
    std::lock_guard lock(mutex_);
    sleepObservers_.push_back(held);
    return held;
}

void MemoryUserSession::announceSleep(bool aboutToSleep) {
    std::vector<std::shared_ptr<SleepObserver>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(sleepObservers_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : sleepObservers_)
            if (auto observer = weak.lock()) live.push_back(observer);
    }
    for (const auto& observer : live) (*observer)(aboutToSleep);
}

namespace {

ServiceSlot<UserSession>& slot() {
    static ServiceSlot<UserSession> instance([] { return std::make_shared<LogindUserSession>(); });
    return instance;
}
}  // namespace

UserSession& userSession() { return slot().get(); }

void setUserSession(std::shared_ptr<UserSession> session) { slot().set(std::move(session)); }

void resetUserSession() { slot().reset(); }

}  // namespace tavrel::platform

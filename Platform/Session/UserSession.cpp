#include "Platform/Session/UserSession.h"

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

namespace {

class UnknownUserSession final : public UserSession {
public:
    bool isScreenLocked() override { return false; }
    std::optional<double> secondsSinceLastInput() override { return std::nullopt; }
};

std::mutex gSessionMutex;
std::shared_ptr<UserSession> gSession;

}  // namespace

UserSession& userSession() {
    std::lock_guard lock(gSessionMutex);
    if (!gSession) gSession = std::make_shared<UnknownUserSession>();
    return *gSession;
}

void setUserSession(std::shared_ptr<UserSession> session) {
    // Replaced sessions stay alive: a caller may still hold one.
    static std::vector<std::shared_ptr<UserSession>> retired;
    std::lock_guard lock(gSessionMutex);
    if (gSession) retired.push_back(gSession);
    gSession = std::move(session);
}

void resetUserSession() { setUserSession(nullptr); }

}  // namespace tavrel::platform

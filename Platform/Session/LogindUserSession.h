#pragma once

#include "Platform/Session/UserSession.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrel::platform {

// What logind says about the user's session (org.freedesktop.login1.Session).
struct LogindSessionState {
    bool idleHint = false;
    // When the session went idle, in microseconds of CLOCK_MONOTONIC and of
    // the wall clock since 1970; 0 when logind does not say.
    uint64_t idleSinceMonotonicMicros = 0;
    uint64_t idleSinceMicros = 0;
    bool lockedHint = false;
};

// Asks logind over the system bus: the session this process belongs to,
// else the user's display session. None when there is no bus, no logind or
// no such session.
std::optional<LogindSessionState> readLogindSession();

// The Linux session: the lock and the idle time as logind knows them. The
// idle time is known only while logind says the session is idle (the
// desktop sets that after its own idle delay, so it is a lower bound of the
// time since the last input); otherwise it is unknown.
class LogindUserSession final : public UserSession {
public:
    using Reader = std::function<std::optional<LogindSessionState>()>;
    explicit LogindUserSession(Reader reader = readLogindSession);

    bool isScreenLocked() override;
    std::optional<double> secondsSinceLastInput() override;
    // logind's PrepareForSleep (LogindSleepWatch.h).
    std::shared_ptr<void> observeSleep(SleepObserver observer) override;

private:
    Reader reader_;
};

}  // namespace tavrel::platform

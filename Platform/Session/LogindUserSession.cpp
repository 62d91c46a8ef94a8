#include "Platform/Session/LogindUserSession.h"

#include "Platform/Session/LogindSleepWatch.h"
#include "Platform/System/Clock.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tavrel::platform {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kUserInterface = "org.freedesktop.login1.User";
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
constexpr const char* kOwnUser = "/org/freedesktop/login1/user/self";
// After the bus or logind could not be reached, it is not asked again for this long.
constexpr Seconds kRetryAfter{5};

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;

// sd_bus_error released on every way out.
struct Error {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&error); }
};

std::optional<bool> readFlag(sd_bus* bus, const std::string& path, const char* name) {
    Error e;
    int value = 0;
    if (sd_bus_get_property_trivial(bus, kService, path.c_str(), kSessionInterface, name, &e.error, 'b', &value) < 0)
        return std::nullopt;
    return value != 0;
}

uint64_t readMicros(sd_bus* bus, const std::string& path, const char* name) {
    Error e;
    uint64_t value = 0;
    if (sd_bus_get_property_trivial(bus, kService, path.c_str(), kSessionInterface, name, &e.error, 't', &value) < 0)
        return 0;
    return value;
}

// The object path of the user's display session; none without one.
std::optional<std::string> displaySession(sd_bus* bus) {
    Error e;
    sd_bus_message* reply = nullptr;
    if (sd_bus_get_property(bus, kService, kOwnUser, kUserInterface, "Display", &e.error, &reply, "(so)") < 0)
        return std::nullopt;
    const char* id = nullptr;
    const char* path = nullptr;
    std::optional<std::string> result;
    if (sd_bus_message_read(reply, "(so)", &id, &path) >= 0 && path && id && *id) result = path;
    sd_bus_message_unref(reply);
    return result;
}

// One connection, kept while it works; a failure drops it and holds off
// the next attempt for a while, so that a machine without logind is not
// asked on every look.
struct Connection {
    std::mutex mutex;
    Bus bus;
    std::string sessionPath;
    std::optional<MonoTime> failedAt;
};

Connection& connection() {
    static Connection instance;
    return instance;
}

std::optional<LogindSessionState> readOver(sd_bus* bus, const std::string& path) {
    const auto idle = readFlag(bus, path, "IdleHint");
    if (!idle) return std::nullopt;
    LogindSessionState state;
    state.idleHint = *idle;
    state.idleSinceMonotonicMicros = readMicros(bus, path, "IdleSinceHintMonotonic");
    state.idleSinceMicros = readMicros(bus, path, "IdleSinceHint");
    state.lockedHint = readFlag(bus, path, "LockedHint").value_or(false);
    return state;
}

}  // namespace

std::optional<LogindSessionState> readLogindSession() {
    auto& c = connection();
    std::lock_guard lock(c.mutex);
    const auto now = clock().monotonicNow();
    if (c.failedAt && now - *c.failedAt < std::chrono::duration_cast<MonoTime::duration>(kRetryAfter))
        return std::nullopt;
    auto fail = [&]() -> std::optional<LogindSessionState> {
        c.bus.reset();
        c.sessionPath.clear();
        c.failedAt = now;
        return std::nullopt;
    };
    if (!c.bus) {
        sd_bus* opened = nullptr;
        if (sd_bus_open_system(&opened) < 0) return fail();
        c.bus.reset(opened);
    }
    if (!c.sessionPath.empty())
        if (auto state = readOver(c.bus.get(), c.sessionPath)) return state;
    // This process's own session, else the user's display session (a
    // process started outside any session, by a user service, has none).
    for (const auto& path : {std::optional<std::string>(kOwnSession), displaySession(c.bus.get())}) {
        if (!path) continue;
        if (auto state = readOver(c.bus.get(), *path)) {
            c.sessionPath = *path;
            c.failedAt.reset();
            return state;
        }
    }
    return fail();
}

LogindUserSession::LogindUserSession(Reader reader) : reader_(std::move(reader)) {}

std::shared_ptr<void> LogindUserSession::observeSleep(SleepObserver observer) {
    return std::make_shared<LogindSleepWatch>(std::move(observer));
}

bool LogindUserSession::isScreenLocked() {
    const auto state = reader_ ? reader_() : std::nullopt;
    return state && state->lockedHint;
}

std::optional<double> LogindUserSession::secondsSinceLastInput() {
    const auto state = reader_ ? reader_() : std::nullopt;
    if (!state || !state->idleHint) return std::nullopt;
    using Micros = std::chrono::microseconds;
    double seconds = -1;
    if (state->idleSinceMonotonicMicros > 0) {
        const auto since = MonoTime(std::chrono::duration_cast<MonoTime::duration>(
            Micros(static_cast<int64_t>(state->idleSinceMonotonicMicros))));
        seconds = Seconds(clock().monotonicNow() - since).count();
    } else if (state->idleSinceMicros > 0) {
        const auto since = WallTime(std::chrono::duration_cast<WallTime::duration>(
            Micros(static_cast<int64_t>(state->idleSinceMicros))));
        seconds = Seconds(clock().now() - since).count();
    }
    // A time in the future says nothing.
    if (seconds < 0) return std::nullopt;
    return seconds;
}

}  // namespace tavrel::platform

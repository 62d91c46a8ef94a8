#include "QVXCore/Logic/UserActivity.h"

#include "Platform/Session/UserSession.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace tavrel::UserActivity {

namespace {

struct State {
    std::mutex mutex;
    std::optional<Time> lastInputAt;
    std::optional<Time> waitStartedAt;
    int64_t waitCount = 0;
    double waitedSeconds = 0;
    int64_t nearMissCount = 0;
    std::optional<Time> actionStartedAt;
    std::optional<Time> actionEndedAt;
};

State& state() {
    static State instance;
    return instance;
}

std::atomic<std::thread::id> mainThread{};

Time now() { return platform::clock().monotonicNow(); }

double secondsBetween(Time from, Time to) { return platform::Seconds(to - from).count(); }

Time before(Time at, double seconds) {
    // Rounded, not truncated: an age read back from the session must give the
    // same time point each look, or one input would seem to move later.
    return at - std::chrono::round<Time::duration>(platform::Seconds(seconds));
}

// Seconds since the last recorded input, read under the lock; none before
// the first input.
std::optional<double> stillFor() {
    auto& s = state();
    std::optional<Time> last;
    {
        std::lock_guard lock(s.mutex);
        last = s.lastInputAt;
    }
    if (!last) return std::nullopt;
    return secondsBetween(*last, now());
}

bool isStill(double seconds) {
    const auto since = stillFor();
    return !since || *since >= seconds;
}

void finishWait(Time startedAt) {
    const double waited = secondsBetween(startedAt, now());
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.waitStartedAt.reset();
    ++s.waitCount;
    s.waitedSeconds += waited;
}

WaitResult stoppedResult(double waited) {
    return {WaitResult::Outcome::stopped, waited, std::string(DriveStop::message)};
}

std::string durationText(double seconds) {
    const double minutes = seconds / 60;
    if (seconds >= 60 && minutes == std::floor(minutes))
        return fmt::format("{:g} minute{}", minutes, minutes == 1 ? "" : "s");
    return fmt::format("{:g} second{}", seconds, seconds == 1 ? "" : "s");
}

}  // namespace

bool isForeign(const platform::InputEvent& event) { return !ActionMarks::isOwn(event); }

void noteInput(Time at) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lastInputAt = at;
}

bool noteSampledInput(Time at) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.actionStartedAt) return false;
    if (s.actionEndedAt && secondsBetween(*s.actionEndedAt, at) < ownInputGraceSeconds) return false;
    if (s.lastInputAt && at <= *s.lastInputAt) return false;
    s.lastInputAt = at;
    return true;
}

bool sampleSession(double horizonSeconds) {
    // Ask the session before taking our lock: it has a lock of its own.
    const auto age = platform::userSession().secondsSinceLastInput();
    if (!age || *age < 0 || *age >= horizonSeconds) return false;
    return noteSampledInput(before(now(), *age));
}

std::optional<double> secondsSinceInput() { return stillFor(); }

bool isWaiting() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.waitStartedAt.has_value();
}

std::string gaveUpSentence(double seconds, double limitSeconds) {
    return fmt::format(
        "Stopped: waited {} for a {:g}-second pause in keyboard and mouse input, and none came. "
        "Let go of the keyboard and mouse, then try again.",
        durationText(limitSeconds), seconds);
}

WaitResult waitForStillness(double seconds, double limitSeconds) {
    // The main thread draws the waiting notice; it must never sleep here.
    if (isMainThread()) return DriveStop::isPressed() ? stoppedResult(0) : WaitResult{};

    // The wait also samples the session itself, so it sees the user's input
    // whether or not the shell's sampling loop runs.
    const double horizon = std::max(1.0, seconds);
    sampleSession(horizon);
    if (isStill(seconds)) return DriveStop::isPressed() ? stoppedResult(0) : WaitResult{};

    const Time startedAt = now();
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.waitStartedAt = startedAt;
    }
    for (;;) {
        sampleSession(horizon);
        if (isStill(seconds)) break;
        if (DriveStop::isPressed()) {
            finishWait(startedAt);
            return stoppedResult(secondsBetween(startedAt, now()));
        }
        const double waited = secondsBetween(startedAt, now());
        if (waited >= limitSeconds) {
            finishWait(startedAt);
            return {WaitResult::Outcome::gaveUp, waited, gaveUpSentence(seconds, limitSeconds)};
        }
        platform::clock().sleep(platform::Seconds(pollSeconds));
    }
    const bool stopped = DriveStop::isPressed();
    finishWait(startedAt);
    const double waited = secondsBetween(startedAt, now());
    if (stopped) return stoppedResult(waited);
    return {WaitResult::Outcome::still, waited, {}};
}

void beginAction() {
    const Time at = now();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.actionStartedAt = at;
}

void endAction() {
    const Time at = now();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.lastInputAt && secondsBetween(*s.lastInputAt, at) < nearMissSeconds) ++s.nearMissCount;
    s.actionStartedAt.reset();
    s.actionEndedAt = at;
}

Statistics statistics() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return {s.waitCount, s.nearMissCount, s.waitedSeconds};
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lastInputAt.reset();
    s.waitStartedAt.reset();
    s.actionStartedAt.reset();
    s.actionEndedAt.reset();
    s.waitCount = 0;
    s.nearMissCount = 0;
    s.waitedSeconds = 0;
}

void markMainThread() { mainThread.store(std::this_thread::get_id()); }

bool isMainThread() {
    const auto marked = mainThread.load();
    return marked != std::thread::id{} && marked == std::this_thread::get_id();
}

void resetForTests() {
    reset();
    mainThread.store(std::thread::id{});
}

}  // namespace tavrel::UserActivity

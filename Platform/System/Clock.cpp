#include "Platform/System/Clock.h"

#include <thread>
#include <vector>

namespace tavrel::platform {

namespace {
std::mutex gClockMutex;
std::shared_ptr<Clock> gClock;

std::chrono::steady_clock::duration toSteady(Seconds d) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
}
}  // namespace

WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }
MonoTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }
void SystemClock::sleep(Seconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

ManualClock::ManualClock(WallTime start) : wall_(start), mono_(std::chrono::hours{1}) {}

WallTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

MonoTime ManualClock::monotonicNow() const {
    std::lock_guard lock(mutex_);
    return mono_;
}

void ManualClock::sleep(Seconds duration) {
    if (duration.count() <= 0) return;
    std::lock_guard lock(mutex_);
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    mono_ += toSteady(duration);
    slept_ += duration;
}

void ManualClock::advance(Seconds duration) {
    std::lock_guard lock(mutex_);
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    mono_ += toSteady(duration);
}

Seconds ManualClock::slept() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

Clock& clock() {
    std::lock_guard lock(gClockMutex);
    if (!gClock) gClock = std::make_shared<SystemClock>();
    return *gClock;
}

void setClock(std::shared_ptr<Clock> replacement) {
    // A caller may still hold a reference from clock(); retired clocks are
    // kept for the life of the process (only tests replace the clock).
    static std::vector<std::shared_ptr<Clock>> retired;
    std::lock_guard lock(gClockMutex);
    if (gClock) retired.push_back(gClock);
    gClock = std::move(replacement);
}

void resetClock() { setClock(nullptr); }

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) { setClock(clock_); }
ScopedManualClock::~ScopedManualClock() { resetClock(); }

}  // namespace tavrel::platform

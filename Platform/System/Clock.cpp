#include "Platform/System/Clock.h"

#include "Platform/System/ServiceSlot.h"

#include <thread>
#include <vector>

namespace tavrel::platform {

namespace {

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

namespace {

ServiceSlot<Clock>& slot() {
    static ServiceSlot<Clock> instance([] { return std::make_shared<SystemClock>(); });
    return instance;
}

}  // namespace

Clock& clock() { return slot().get(); }

void setClock(std::shared_ptr<Clock> replacement) { slot().set(std::move(replacement)); }

void resetClock() { slot().reset(); }

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) { setClock(clock_); }
ScopedManualClock::~ScopedManualClock() { resetClock(); }

}  // namespace tavrel::platform

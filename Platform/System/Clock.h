#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace tavrel::platform {

using Seconds = std::chrono::duration<double>;
using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

// Every time-out, poll and retry asks this clock, so tests can run on a
// manual one and never wait for real.
class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual MonoTime monotonicNow() const = 0;
    virtual void sleep(Seconds duration) = 0;

    // Seconds since the monotonic clock's epoch; handy for deadlines.
    MonoTime deadlineAfter(Seconds duration) const {
        return monotonicNow() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    }
};

class SystemClock final : public Clock {
public:
    WallTime now() const override;
    MonoTime monotonicNow() const override;
    void sleep(Seconds duration) override;
};

// Time moves only when told to; sleep() advances it at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime{std::chrono::seconds{1'800'000'000}});
    WallTime now() const override;
    MonoTime monotonicNow() const override;
    void sleep(Seconds duration) override;
    void advance(Seconds duration);
    // Total time slept through sleep() (not advance()).
    Seconds slept() const;

private:
    mutable std::mutex mutex_;
    WallTime wall_;
    MonoTime mono_;
    Seconds slept_{0};
};

// The process-wide clock. Defaults to the system clock.
Clock& clock();
void setClock(std::shared_ptr<Clock> replacement);
void resetClock();

// Installs a manual clock for one scope and restores the system clock after.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& operator*() const { return *clock_; }
    ManualClock* operator->() const { return clock_.get(); }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace tavrel::platform

#pragma once

#include <chrono>
#include <functional>

namespace tavrel::uninstaller {

using Seconds = std::chrono::duration<double>;

// The uninstaller's own clock seam: every wait reads it, so tests run on a
// manual one and never wait for real.
class Clock {
public:
    using Time = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual Time now() const = 0;
    virtual void sleep(Seconds duration) = 0;
};

class SystemClock final : public Clock {
public:
    Time now() const override { return std::chrono::steady_clock::now(); }
    void sleep(Seconds duration) override;
};

// Time moves only when someone sleeps; `onSleep` runs after each move.
class ManualClock final : public Clock {
public:
    Time now() const override { return now_; }
    void sleep(Seconds duration) override {
        now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
        if (onSleep) onSleep();
    }
    std::function<void()> onSleep;

private:
    Time now_{};
};

Clock& clock();
// Installs `replacement` (none: the system clock) and returns the previous one.
Clock* setClock(Clock* replacement);

}  // namespace tavrel::uninstaller

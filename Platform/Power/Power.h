#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::platform {

// One hold against the computer sleeping (and, with the display, against the
// screen blanking). The system keeps it until release() or destruction.
class PowerHold {
public:
    virtual ~PowerHold() = default;
    // Takes the hold again where the system let go of part of it (a screen
    // saver that restarted). Never counts as user input. Thread-safe.
    virtual void reassert() = 0;
    virtual void release() = 0;
};

class Power {
public:
    virtual ~Power() = default;
    // `who` is the product, `why` the sentence the system shows.
    virtual std::shared_ptr<PowerHold> hold(const std::string& why, bool display) = 0;
    // Nothing here declares user activity: that would reset the session's
    // idle time, and unattended Logic work waits for real idleness.
};

// Records holds and their re-assertions.
class MemoryPower final : public Power {
public:
    struct Record {
        std::string why;
        bool display = false;
        bool released = false;
        int reasserts = 0;
    };

    std::shared_ptr<PowerHold> hold(const std::string& why, bool display) override;

    std::vector<Record> holds() const;
    int activeHolds() const;
    int reasserts() const;

private:
    class Hold;
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

// The process-wide power service. Until one is installed: logind's
// inhibitor locks and the desktop's screen saver (LinuxPower.h).
Power& power();
void setPower(std::shared_ptr<Power> replacement);
void resetPower();

}  // namespace tavrel::platform

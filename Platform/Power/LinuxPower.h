#pragma once

#include "Platform/Power/Power.h"

#include <string>

namespace tavrel::platform {

// Holds on Linux: a logind inhibitor lock on the system bus ("sleep", or
// "sleep:idle" while the display is held; mode "block"), whose descriptor
// is the hold, and, for the display, the desktop's
// org.freedesktop.ScreenSaver inhibition on the session bus when one is
// offered. Re-asserting takes again whatever was lost (a screen saver that
// restarted); it never simulates input. A bus that cannot be reached holds
// nothing and is asked again at the next re-assertion.
class LinuxPower final : public Power {
public:
    explicit LinuxPower(std::string product = "Tavrel");
    std::shared_ptr<PowerHold> hold(const std::string& why, bool display) override;

private:
    std::string product_;
};

}  // namespace tavrel::platform

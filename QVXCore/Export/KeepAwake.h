#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Export/ExportRoute.h"

#include "Platform/Power/Power.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavrel {

// Keeps the computer from sleeping while unattended work runs, and the
// display on while a DAW is driven through its windows. While the display
// is held, a pulse every 60 s (the first at once) re-asserts the hold.
class KeepAwake {
public:
    static constexpr double pulseInterval = 60;

    // The process-wide instance of the export controller.
    static KeepAwake& shared();

    // Holds through `power`, or the process-wide power service when none.
    explicit KeepAwake(std::shared_ptr<platform::Power> power = nullptr);
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Replaces any earlier hold, reason and display choice.
    void on(const std::string& reason, bool display);
    void off();

    bool isOn() const;
    bool keepsDisplayOn() const;
    std::optional<std::string> reason() const;
    bool isPulsing() const;

    static bool needsDisplayForDAW(std::optional<DAWKind> daw);
    static bool needsDisplayForRoute(ExportRoute route);

private:
    struct Presence;
    void stopPresence();  // caller holds lock_

    mutable std::mutex lock_;
    std::shared_ptr<platform::Power> power_;
    std::shared_ptr<platform::PowerHold> token_;
    bool displayOn_ = false;
    std::optional<std::string> why_;
    std::shared_ptr<Presence> presence_;
};

}  // namespace tavrel

#pragma once

// A question that holds the simulated Pro Tools' bounces, as a plug-in's
// window or a Pro Tools alert does: when a bounce (Export Mix or Track
// Bounce) first comes in, the dialog goes up in the window tree and the
// bounce waits until one of its buttons answers it (or the windows close
// it), then goes on. Later bounces wait while it is still up and pass once
// it is gone; it never comes back.
//
// Time passes while Pro Tools waits: each turn of the wait moves the
// process's manual clock `step` ahead (and lets the caller's thread run for
// a moment), so that a question nobody answers shows for a minute within a
// test. After `limit` of waiting the bounce goes on regardless: the real
// Pro Tools waits for ever, the simulator must end. On any other clock the
// wait only lasts `limit` of real time.
//
//   ScopedManualClock clock;
//   SimulatedProToolsWindows windows(pt, *ax);
//   SimulatedProToolsLog log;
//   SimulatedProToolsHeldBounce held(pt, windows, {.dialog = {.texts = {"Authorize Comp X?"},
//                                                              .buttons = {"Later"}},
//                                                  .plugIn = {{"Comp X", "Vox"}}, .log = &log});
//   ... a bounce now waits behind "Authorize Comp X?" ...
//   held.press("Later");   // from a clock job, as the user would

#include "Platform/SimulatedProTools/SimulatedProToolsLog.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tavrel::platform {

class SimulatedProToolsHeldBounce {
public:
    struct Options {
        SimulatedProToolsWindows::Dialog dialog{};
        Seconds step{1};
        Seconds limit{300};
        // Written to `log` as the dialog goes up: the plug-in (and its
        // track) Pro Tools was loading.
        std::optional<std::pair<std::string, std::optional<std::string>>> plugIn{};
        SimulatedProToolsLog* log = nullptr;
    };

    SimulatedProToolsHeldBounce(SimulatedProTools& pt, SimulatedProToolsWindows& windows, Options options);
    // Lets every waiting bounce go and stops holding new ones.
    ~SimulatedProToolsHeldBounce();
    SimulatedProToolsHeldBounce(const SimulatedProToolsHeldBounce&) = delete;
    SimulatedProToolsHeldBounce& operator=(const SimulatedProToolsHeldBounce&) = delete;

    // Presses the showing dialog's button of that title; false when the
    // dialog is not up or has no such button.
    bool press(const std::string& title);
    bool showing() const;
    // Bounces that waited behind the dialog, and how often it went up.
    int held() const;
    int shown() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel::platform

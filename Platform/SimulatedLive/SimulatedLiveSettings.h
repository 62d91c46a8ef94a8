#pragma once

// Live › Settings… of a simulated Live and its window: the tabs, of which
// "Link, Tempo & MIDI" shows the Control Surface slots as pop-ups described
// "Remote Script <n> Type". A slot's pop-up opens a menu of "None" and the
// surfaces Live lists; choosing one sets the slot and tells `chosen`, which
// is how Live starts (or stops) a control surface. The window's close button
// closes it.
//
//   SimulatedLiveSettings settings(live, {.chosen = [&](int slot, const std::string& s) { ... }});
//   settings.install();   // after live.install()

#include "Platform/SimulatedLive/SimulatedLive.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform {

class SimulatedLiveSettings {
public:
    struct Options {
        // What each slot shows, slot 1 first.
        std::vector<std::string> slots = std::vector<std::string>(6, "None");
        // The control surfaces Live lists in a slot's menu, after "None".
        std::vector<std::string> surfaces = {"Tavrel"};
        std::function<void(int slot, const std::string& surface)> chosen{};
    };

    SimulatedLiveSettings(SimulatedLive& live, Options options);
    ~SimulatedLiveSettings();
    SimulatedLiveSettings(const SimulatedLiveSettings&) = delete;
    SimulatedLiveSettings& operator=(const SimulatedLiveSettings&) = delete;

    // The Apple and Live menus in front of the menu bar (made when Live has
    // none), Live › Settings… among them.
    void install();
    bool isOpen() const;
    std::vector<std::string> slots() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrel::platform

#pragma once

// The inside of the mixer slots' plug-in windows (SimulatedMixerWindows.h).

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/SimulatedMixerWindows.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::platform::simlogic {

struct MixerWindowState {
    std::vector<SimulatedMixerWindows::Plugin> plugins;
    std::map<std::pair<int, std::size_t>, int> open;  // (strip key, slot) → dialog id
    std::vector<int> order;                            // dialog ids, newest first
    int presses = 0, openings = 0, closings = 0;
};

// The host's state, made on first use. Call with the lock held.
MixerWindowState& mixerWindowState(Host& host);
// Forgets the windows closed by their own close button. Call with the lock held.
void forgetClosedMixerWindows(Host& host, MixerWindowState& state);
// What a slot's "open" button does. Takes the lock.
AXError pressMixerSlotOpen(Host& host, int stripKey, std::size_t slot);

}  // namespace tavrel::platform::simlogic

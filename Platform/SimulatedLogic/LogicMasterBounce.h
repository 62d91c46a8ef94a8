#pragma once

// The inside of the simulated master bounce (SimulatedMasterBounce.h).

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"

namespace tavrel::platform::simlogic {

struct MasterBounceState;
// Made on first use, with its menu item. Call with the lock held.
MasterBounceState& masterBounceState(Host& host);

// Keeps the menu item and the Edit menu in step with a bounce under way.
// Call with the lock held.
void refreshMasterBounce(Host& host);

}  // namespace tavrel::platform::simlogic

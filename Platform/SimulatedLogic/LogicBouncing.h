#pragma once

// The inside of the simulated bounces (SimulatedBounces.h): their state on
// the host and the hook the host's view calls.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/SimulatedBounces.h"

#include <map>
#include <vector>

namespace tavrel::platform::simlogic {

struct BounceState {
    SimulatedBounces::Spec spec;
    std::map<int, SimulatedBounces::Signal> signals;  // by track id
    MemoryAXNode::Ptr tracksItem, regionsItem;
    std::vector<SimulatedBounces::Done> done;
    int stopped = 0;
    int running = 0;  // the progress window of the bounce under way
};

// Made on first use, with its menu items. Call with the lock held.
BounceState& bounceState(Host& host);

// Greys the two commands as the selection says (with the lock held).
void refreshBounceMenus(Host& host);

}  // namespace tavrel::platform::simlogic

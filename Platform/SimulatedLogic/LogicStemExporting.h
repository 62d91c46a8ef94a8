#pragma once

// The inside of the simulated File › Export (SimulatedStemExport.h).

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform::simlogic {

// Keeps the selected-tracks item's title and the Edit menu in step with the
// selection and an export under way. Call with the lock held.
void refreshStemExport(Host& host);

}  // namespace tavrel::platform::simlogic

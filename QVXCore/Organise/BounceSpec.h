#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"

#include <optional>

namespace tavrel {

// The settings of one bounce in place: effects, automation, normalising and
// what to do with a name Logic gives the printed track. Carried unchanged by
// the export run and the stem request.
struct BounceSpec {
    BounceSpec(bool printEffects, bool includeAutomation, DeliverySpec::Normalize normalize,
               std::optional<bool> leaveLogicsName = std::nullopt)
        : printEffects(printEffects),
          includeAutomation(includeAutomation),
          normalize(normalize),
          leaveLogicsName(leaveLogicsName) {}

    bool printEffects;       // the dialog's bypass box is set to the opposite
    bool includeAutomation;  // volume and pan automation
    DeliverySpec::Normalize normalize;
    std::optional<bool> leaveLogicsName;  // true keeps a name Logic gives the track

    bool operator==(const BounceSpec&) const = default;
};

}  // namespace tavrel

#include "QVXCore/Organise/BounceScope.h"

namespace tavrel {

std::string_view rawValue(BounceScope scope) {
    return scope == BounceScope::tracks ? "tracks" : "selectedRegions";
}

std::optional<BounceScope> bounceScopeFromRawValue(std::string_view raw) {
    for (const BounceScope scope : allBounceScopes)
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

}  // namespace tavrel

#pragma once

#include "QVXCore/Naming/TrackRole.h"

namespace tavrel {

// What the assistant decided about one track: the role it chose, how sure it
// is (0 to 1; what the suggestion engine weighs) and a second measure carried
// along that the engine does not read. The suggestion engine names this type
// SuggestionEngine::DecidedRole.
struct DecidedRole {
    TrackRole role = TrackRole::unknown;
    double probability = 0;
    double confidence = 0;

    bool operator==(const DecidedRole&) const = default;
};

}  // namespace tavrel

#pragma once

#include "QVXCore/DAW/DAWKind.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The DAWs a feature or an edition works with.
struct DAWScope {
    std::vector<DAWKind> daws;

    bool contains(DAWKind kind) const;
    // The single DAW of a scope that holds exactly one entry.
    std::optional<DAWKind> onlyDAW() const;
    // "Logic Pro", "Ableton Live" or "Pro Tools" for a one-DAW scope, else
    // "Logic, Live or Pro Tools".
    std::string appName() const;
    // The folders in their order; without Logic in the scope, every
    // ".../Music/Logic" folder is left out (components as given, not
    // standardised).
    std::vector<std::filesystem::path> relevantFolders(const std::vector<std::filesystem::path>& folders) const;

    bool operator==(const DAWScope&) const = default;
};

}  // namespace tavrel

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavrel {

// What a print works on: whole tracks, or the regions selected in Logic.
// Stored and exchanged as its raw value.
enum class BounceScope { tracks, selectedRegions };

inline constexpr std::array<BounceScope, 2> allBounceScopes{BounceScope::tracks, BounceScope::selectedRegions};

// "tracks", "selectedRegions".
constexpr std::string_view rawValue(BounceScope scope) {
    return scope == BounceScope::tracks ? "tracks" : "selectedRegions";
}

constexpr std::optional<BounceScope> bounceScopeFromRawValue(std::string_view raw) {
    for (const auto scope : allBounceScopes)
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

}  // namespace tavrel

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavrel {

// What a print or a stem bounce works on: whole tracks, or the regions
// selected in Logic.
enum class BounceScope { tracks, selectedRegions };

inline constexpr std::array<BounceScope, 2> allBounceScopes{BounceScope::tracks, BounceScope::selectedRegions};

// "tracks", "selectedRegions".
std::string_view rawValue(BounceScope scope);
std::optional<BounceScope> bounceScopeFromRawValue(std::string_view raw);

}  // namespace tavrel

#pragma once

#include <optional>
#include <vector>

namespace tavrel {

// Live reports a track's colour as an index into its palette; this turns the
// index into 0xRRGGBB for the review rows.
namespace AbletonPalette {

// The 70 colours of Live's palette, index 0 to 69.
const std::vector<int>& table();

// None for an absent index or one outside 0...69.
std::optional<int> colour(std::optional<int> index);

}  // namespace AbletonPalette
}  // namespace tavrel

#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// Splitting the selected region at the playhead with the Tracks area's
// Edit › Split › Regions at Playhead; none on success, else a sentence.
namespace LogicSplit {
inline constexpr double settleSeconds = 0.6;
std::optional<std::string> atPlayhead(int32_t pid);
}  // namespace LogicSplit

// The Region inspector's Gain: the slider beside the "Gain:" label, its value
// in dB, and showing or hiding the inspector. Nothing here throws.
namespace LogicRegionGain {

using platform::AXElement;

// The slider nearest to the right of a "Gain:" label in its row; none when
// the inspector does not show one.
std::optional<AXElement> gainSlider(int32_t pid);
std::optional<AXElement> gainSliderBelow(const AXElement& window);
std::optional<double> read(int32_t pid);
// Sets the selected region's gain and reads it back (within 0.05 dB).
std::optional<std::string> set(int32_t pid, double db);
// Presses View › Inspector; whether it was pressed.
bool toggleInspector(int32_t pid);

inline constexpr double sameRowPoints = 9;
inline constexpr double leftSlackPoints = 2;
inline constexpr double reachPoints = 260;
inline constexpr double setSettleSeconds = 0.3;
inline constexpr double tolerance = 0.05;

}  // namespace LogicRegionGain
}  // namespace tavrel

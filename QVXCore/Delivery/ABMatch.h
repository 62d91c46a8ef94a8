#pragma once

#include <optional>
#include <utility>

namespace tavrel::ABMatch {

// Playback gains (A, B) that play both sides equally loud: the quieter side
// stays at 1 and the louder is turned down; nothing is turned up. Both 1
// when either loudness is missing.
std::pair<float, float> gains(std::optional<double> a, std::optional<double> b);

// B minus A in decibels; none when either is missing.
std::optional<double> difference(std::optional<double> a, std::optional<double> b);

}  // namespace tavrel::ABMatch

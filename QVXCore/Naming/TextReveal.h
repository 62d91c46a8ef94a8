#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Frames of a letter-by-letter reveal: revealed characters show
// themselves, the rest show changing placeholder glyphs, spaces stay spaces.
// Pure; called on every animation frame with a tick that advances 30 times
// a second and the elapsed share of the effect as progress.
namespace tavrel::TextReveal {

// Capitals without I and O, small letters without i, l and o, the digits,
// then # * + = / < >: 64 in all, so a running value picks one by its low bits.
const std::array<char, 64>& glyphs();

// As many user-perceived characters as `text`. Progress 1 or more, or not a
// number, gives the text unchanged; 0 or less reveals nothing.
std::string frame(std::string_view text, std::int64_t tick, double progress);

// Leading user-perceived characters the two texts share (under canonical
// equivalence).
std::size_t sharedPrefixCount(std::string_view a, std::string_view b);

}  // namespace tavrel::TextReveal

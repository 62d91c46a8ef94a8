#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Times in seconds and Logic's bar positions (bar, beat, division, tick),
// for a fixed tempo and number of beats per bar. A beat has 960 ticks in
// four divisions of 240.
namespace LogicPosition {

// Bar, beat, division, tick; a valid one has exactly four numbers, each 1
// or more.
using Position = std::vector<int64_t>;

inline constexpr int64_t ticksPerDivision = 240;
inline constexpr int64_t divisionsPerBeat = 4;
inline constexpr int64_t ticksPerBeat = ticksPerDivision * divisionsPerBeat;

// Exactly four numbers, each 1 or more.
bool isPosition(const Position& position);

// The position `seconds` after the start, the tick rounded to the nearest
// (halves away from zero). None when the beats per bar or the tempo are not
// positive, the time is negative or not a number, or the ticks would not fit
// 64 bits.
std::optional<Position> fromSeconds(int64_t beatsPerBar, double seconds, double tempo);

// The seconds from the start to the position. None when it is no position,
// the beats per bar or the tempo are not positive, or the ticks would not
// fit 64 bits.
std::optional<double> toSeconds(const Position& position, int64_t beatsPerBar, double tempo);

// "[5, 2, 1, 1]".
std::string text(const std::vector<int64_t>& numbers);

}  // namespace LogicPosition
}  // namespace tavrel

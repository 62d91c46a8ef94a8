#include "QVXCore/Logic/LogicPosition.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

namespace tavrel::LogicPosition {

namespace {

// Beyond this a double no longer converts to a 64-bit integer safely.
constexpr double largestTicks = 9.0e18;

}  // namespace

bool isPosition(const Position& position) {
    if (position.size() != 4) return false;
    for (const auto number : position)
        if (number < 1) return false;
    return true;
}

std::optional<Position> fromSeconds(int64_t beatsPerBar, double seconds, double tempo) {
    if (beatsPerBar < 1 || !(seconds >= 0) || !(tempo > 0)) return std::nullopt;
    const double exact = std::round(seconds * tempo / 60.0 * static_cast<double>(ticksPerBeat));
    if (!std::isfinite(exact) || exact > largestTicks) return std::nullopt;
    const auto ticks = static_cast<int64_t>(exact);
    int64_t ticksPerBar = 0;
    if (__builtin_mul_overflow(beatsPerBar, ticksPerBeat, &ticksPerBar)) return std::nullopt;
    return Position{ticks / ticksPerBar + 1, (ticks % ticksPerBar) / ticksPerBeat + 1,
                    (ticks % ticksPerBeat) / ticksPerDivision + 1, ticks % ticksPerDivision + 1};
}

std::optional<double> toSeconds(const Position& position, int64_t beatsPerBar, double tempo) {
    if (!isPosition(position) || beatsPerBar < 1 || !(tempo > 0)) return std::nullopt;
    // ((bar - 1) * beats per bar + beat - 1) * 960 + (division - 1) * 240 + tick - 1
    int64_t beats = 0, ticks = 0, divisionTicks = 0;
    if (__builtin_mul_overflow(position[0] - 1, beatsPerBar, &beats) ||
        __builtin_add_overflow(beats, position[1] - 1, &beats) ||
        __builtin_mul_overflow(beats, ticksPerBeat, &ticks) ||
        __builtin_mul_overflow(position[2] - 1, ticksPerDivision, &divisionTicks) ||
        __builtin_add_overflow(ticks, divisionTicks, &ticks) || __builtin_add_overflow(ticks, position[3] - 1, &ticks))
        return std::nullopt;
    return static_cast<double>(ticks) / static_cast<double>(ticksPerBeat) * 60.0 / tempo;
}

std::string text(const std::vector<int64_t>& numbers) { return fmt::format("[{}]", fmt::join(numbers, ", ")); }

}  // namespace tavrel::LogicPosition

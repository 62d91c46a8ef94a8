#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrel {

// Sets a numeric control made of several steppable parts (each steps the
// value by its own amount, like the digits of a number) to a target, reading
// the value back after every step.
namespace DigitWalker {

enum class Direction { up, down };

// The control's current value; none when it cannot be read.
using Read = std::function<std::optional<double>()>;
// Steps one part (0-based) once in the direction and paces itself.
using Step = std::function<void(int64_t part, Direction direction)>;

// Measures each part's step by stepping it up and back down (or down and
// back up at the top of its range), then takes at most `stepLimit` steps,
// coarsest fitting part first, until the value lies within half the finest
// step of `target`. Gives the value read after the last step; none when the
// walk failed (no parts, an unreadable value, no part with any effect or
// fitting the distance, a step without effect, the limit used up). A failed
// walk leaves the control where its last step left it.
std::optional<double> walk(int64_t partCount, int64_t stepLimit, const Read& read, const Step& step, double target);

}  // namespace DigitWalker
}  // namespace tavrel

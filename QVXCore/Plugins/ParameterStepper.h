#pragma once

#include <functional>
#include <optional>

namespace tavrel {

// Bringing a control to a wanted shown number when the shown number is no
// known function of the control's position. Both procedures only call the
// operations they are given, keep nothing between calls and never throw; a
// read that fails ends them with none.

// For controls that can only be nudged: finds which way a nudge moves the
// shown number, closes in with coarse nudges, refines with fine ones and
// steps back once after an overshoot.
namespace ParameterStepper {

enum class Direction { up, down };
enum class Size { coarse, fine };

struct Result {
    double shown = 0;  // the last shown number read
    int moves = 0;     // nudges the control accepted
    bool operator==(const Result&) const = default;
};

using Read = std::function<std::optional<double>()>;
// Moves the control one step; whether it moved.
using Nudge = std::function<bool(Direction, Size)>;

// The budget bounds the coarse and fine approaches; the probe may count up
// to four moves before it and the step back one after.
std::optional<Result> step(int budget, const Read& read, const Nudge& nudge, double target);

}  // namespace ParameterStepper

// For controls whose position can be set: reads both ends of a range, then
// halves it until the shown number is within the tolerance, keeping the
// closest position seen.
namespace ParameterSolver {

struct Result {
    double position = 0;  // where the control was last set
    double shown = 0;     // what it showed there
    int reads = 0;        // set-and-read calls made
    bool operator==(const Result&) const = default;
};

using SetAndRead = std::function<std::optional<double>(double position)>;

// Start and end may come in either order.
std::optional<Result> solve(int budget, const SetAndRead& setAndRead, double target, double start, double end,
                            double tolerance);

}  // namespace ParameterSolver
}  // namespace tavrel

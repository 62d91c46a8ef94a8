#include "QVXCore/Plugins/ParameterStepper.h"

#include <array>
#include <cmath>
#include <utility>

namespace tavrel {

namespace ParameterStepper {

namespace {

Direction opposite(Direction direction) { return direction == Direction::up ? Direction::down : Direction::up; }

// Whether a gap still lies on the side of the first one; zero counts with
// the negative side.
bool sameSide(double gap, double first) { return first > 0 ? gap > 0 : gap <= 0; }

}  // namespace

std::optional<Result> step(int budget, const Read& read, const Nudge& nudge, double target) {
    auto s = read();
    if (!s) return std::nullopt;
    if (*s == target) return Result{*s, 0};
    int moves = 0;

    // Which way does up move the shown number?
    static constexpr std::array<std::pair<Direction, Size>, 4> probes{
        std::pair{Direction::up, Size::coarse}, {Direction::up, Size::fine}, {Direction::down, Size::coarse},
        {Direction::down, Size::fine}};
    std::optional<bool> upRaises;
    for (const auto& [direction, size] : probes) {
        if (!nudge(direction, size)) continue;
        ++moves;
        const auto r = read();
        if (!r) return std::nullopt;
        if (*r == *s) continue;
        upRaises = direction == Direction::up ? *r > *s : *r < *s;
        s = r;
        break;
    }
    if (!upRaises) return std::nullopt;
    const double sense = *upRaises ? 1 : -1;
    const auto gap = [&](double shown) { return (target - shown) * sense; };

    // Coarse approach until the target is reached or crossed.
    if (moves < budget && *s != target) {
        const double g0 = gap(*s);
        const Direction direction = g0 > 0 ? Direction::up : Direction::down;
        while (sameSide(gap(*s), g0)) {
            if (!nudge(direction, Size::coarse)) break;
            ++moves;
            s = read();
            if (!s) return std::nullopt;
            if (moves >= budget || *s == target) break;
        }
    }

    // Fine approach, from wherever the coarse one stopped.
    double p = *s;
    std::optional<Direction> fineDirection;
    if (moves < budget && *s != target) {
        const double g1 = gap(*s);
        fineDirection = g1 > 0 ? Direction::up : Direction::down;
        if (nudge(*fineDirection, Size::fine)) {
            ++moves;
            while (true) {
                p = *s;
                s = read();
                if (!s) return std::nullopt;
                if (moves >= budget || *s == target || !sameSide(gap(*s), g1)) break;
                if (!nudge(*fineDirection, Size::fine)) break;
                ++moves;
            }
        }
    }

    // One step back when the last one went past and landed farther away.
    if (fineDirection && std::abs(*s - target) > std::abs(p - target)) {
        if (nudge(opposite(*fineDirection), Size::fine)) {
            ++moves;
            if (const auto again = read()) s = again;
        }
    }
    return Result{*s, moves};
}

}  // namespace ParameterStepper

namespace ParameterSolver {

std::optional<Result> solve(int budget, const SetAndRead& setAndRead, double target, double start, double end,
                            double tolerance) {
    int reads = 0;
    const auto a = setAndRead(start);
    ++reads;
    if (!a) return std::nullopt;
    const auto b = setAndRead(end);
    ++reads;
    if (!b) return std::nullopt;
    if (std::abs(*a - target) <= tolerance) {
        // Put the control back at the start; what it shows there is known.
        (void)setAndRead(start);
        return Result{start, *a, 3};
    }
    if (std::abs(*b - target) <= tolerance) return Result{end, *b, 2};
    const double low = std::min(*a, *b) - tolerance, high = std::max(*a, *b) + tolerance;
    // Written so that a not-a-number anywhere answers none.
    if (!(target >= low && target <= high)) return std::nullopt;

    double lo = start, hi = end;
    double bestPosition = end, bestShown = *b;
    const bool rising = *a < *b;
    while (reads < budget) {
        const double mid = (lo + hi) * 0.5;
        const auto v = setAndRead(mid);
        ++reads;
        if (!v) return std::nullopt;
        if (std::abs(*v - target) <= tolerance) return Result{mid, *v, reads};
        if (std::abs(*v - target) < std::abs(bestShown - target)) {
            bestPosition = mid;
            bestShown = *v;
        }
        const bool atLeast = !(*v < target);  // a not-a-number counts as at least the target
        if ((rising && !atLeast) || (!rising && atLeast))
            lo = mid;
        else
            hi = mid;
    }
    const auto last = setAndRead(bestPosition);
    ++reads;
    if (!last) return std::nullopt;
    return Result{bestPosition, *last, reads};
}

}  // namespace ParameterSolver
}  // namespace tavrel

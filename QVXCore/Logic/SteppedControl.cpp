#include "QVXCore/Logic/SteppedControl.h"

#include <cmath>
#include <vector>

namespace tavrel::DigitWalker {

namespace {

// How far one step of the part moves the value. The part is stepped up and
// back down; a part at the top of its range does not move up, so its step
// down is measured instead and then undone.
double measure(int64_t part, double fallback, const Read& read, const Step& step) {
    const double before = read().value_or(fallback);
    step(part, Direction::up);
    double difference = read().value_or(before) - before;
    step(part, Direction::down);
    if (difference == 0) {
        const double afterDown = read().value_or(before);
        const double downEffect = before - afterDown;
        if (downEffect != 0) {
            step(part, Direction::up);
            difference = downEffect;
        }
    }
    return std::fabs(difference);
}

}  // namespace

std::optional<double> walk(int64_t partCount, int64_t stepLimit, const Read& read, const Step& step, double target) {
    if (partCount <= 0) return std::nullopt;
    const auto start = read();
    if (!start) return std::nullopt;

    std::vector<double> sizes;
    sizes.reserve(static_cast<std::size_t>(partCount));
    for (int64_t part = 0; part < partCount; ++part) sizes.push_back(measure(part, *start, read, step));

    double finest = 0;
    for (double size : sizes)
        if (size > 0 && (finest == 0 || size < finest)) finest = size;
    if (finest == 0) return std::nullopt;
    const double tolerance = finest / 2;

    double current = read().value_or(*start);
    if (std::fabs(target - current) <= tolerance) return current;
    if (stepLimit <= 0) return std::nullopt;

    for (int64_t taken = 0; taken < stepLimit; ++taken) {
        const double distance = std::fabs(target - current);
        std::optional<int64_t> chosen;
        for (int64_t part = 0; part < partCount; ++part) {
            const double size = sizes[static_cast<std::size_t>(part)];
            if (size <= 0 || size > distance + tolerance) continue;
            if (!chosen || size > sizes[static_cast<std::size_t>(*chosen)]) chosen = part;
        }
        if (!chosen) return std::nullopt;
        step(*chosen, target > current ? Direction::up : Direction::down);
        const auto value = read();
        if (!value || *value == current) return std::nullopt;
        current = *value;
        if (std::fabs(target - current) <= tolerance) return current;
    }
    return std::nullopt;
}

}  // namespace tavrel::DigitWalker

#include "QVXCore/Logic/SteppedControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel {
namespace {

using DigitWalker::Direction;

// A control built of parts like digits: each has a step size and a position
// between 0 and its maximum; the value is the sum of size × position.
struct Part {
    double size;
    int position;
    int maximum;
};

struct Control {
    std::vector<Part> parts;
    int steps = 0;
    int readsLeft = 1 << 20;  // reads fail once used up

    double value() const {
        double v = 0;
        for (const auto& p : parts) v += p.size * p.position;
        return v;
    }
    std::vector<int> positions() const {
        std::vector<int> result;
        for (const auto& p : parts) result.push_back(p.position);
        return result;
    }
    std::optional<double> walk(int64_t stepLimit, double target) {
        return DigitWalker::walk(
            static_cast<int64_t>(parts.size()), stepLimit,
            [this]() -> std::optional<double> {
                if (readsLeft-- <= 0) return std::nullopt;
                return value();
            },
            [this](int64_t i, Direction d) {
                ++steps;
                auto& p = parts.at(static_cast<std::size_t>(i));
                if (d == Direction::up && p.position < p.maximum) ++p.position;
                if (d == Direction::down && p.position > 0) --p.position;
            },
            target);
    }
};

std::vector<Part> digits() { return {{10, 0, 9}, {1, 0, 9}, {0.1, 0, 9}}; }

TEST(DigitWalker, Walks) {
    const struct {
        const char* name;
        std::vector<Part> parts;
        int64_t stepLimit;
        double target;
        std::optional<double> reached;  // none: the walk fails
        std::vector<int> positions;     // where the parts end
        int steps;                      // measurement included
    } cases[] = {
        {"23.4 away: 2 tens, 3 ones, 4 tenths", digits(), 50, 23.4, 23.4, {2, 3, 4}, 6 + 9},
        {"10.04 away: one ten, 0.04 is within tolerance", digits(), 50, 10.04, 10.0, {1, 0, 0}, 6 + 1},
        {"downwards", {{10, 5, 9}, {1, 5, 9}, {0.1, 5, 9}}, 50, 32.1, 32.1, {3, 2, 1}, 6 + 9},
        {"target within half the finest step: measurement only", digits(), 50, 0.04, 0.0, {0, 0, 0}, 6},
        {"coarsest part at its top is measured by its step down",
         {{10, 9, 9}, {1, 0, 9}}, 50, 70, 70.0, {7, 0}, 3 + 2 + 2},
        {"every part at its top", {{10, 9, 9}, {1, 9, 9}}, 50, 79, 79.0, {7, 9}, 3 + 3 + 2},
        {"parts that do nothing", {{10, 0, 0}, {1, 0, 0}}, 50, 5, std::nullopt, {0, 0}, 4},
        {"a dead part among live ones", {{10, 0, 0}, {1, 0, 9}}, 50, 3, 3.0, {0, 3}, 4 + 3},
        {"no parts", {}, 50, 5, std::nullopt, {}, 0},
        {"step limit used up", digits(), 5, 23.4, std::nullopt, {2, 3, 0}, 6 + 5},
        {"step limit zero", digits(), 0, 23.4, std::nullopt, {0, 0, 0}, 6},
        {"a step that leaves the value unchanged", {{1, 0, 2}}, 50, 5, std::nullopt, {2}, 2 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control control{c.parts};
        const auto reached = control.walk(c.stepLimit, c.target);
        ASSERT_EQ(reached.has_value(), c.reached.has_value());
        if (reached) {
            EXPECT_NEAR(*reached, *c.reached, 1e-9);
        }
        EXPECT_EQ(control.positions(), c.positions);
        EXPECT_EQ(control.steps, c.steps);
    }
}

TEST(DigitWalker, UnreadableValue) {
    const struct {
        const char* name;
        int readsLeft;
        int steps;
    } cases[] = {
        {"from the start: nothing is stepped", 0, 0},
        // Reads during measurement fall back to the value before, so a part
        // that cannot be read measures as doing nothing.
        {"after the first read", 1, 6},
        // The start, 2 reads a part and the current value before the first
        // step: 8 reads here; the read after that step fails.
        {"during the walk", 8, 6 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control control{digits()};
        control.readsLeft = c.readsLeft;
        EXPECT_FALSE(control.walk(50, 23.4));
        EXPECT_EQ(control.steps, c.steps);
    }
}

}  // namespace
}  // namespace tavrel

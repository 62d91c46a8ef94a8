#include "QVXCore/Plugins/ParameterStepper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tavrel {
namespace {

using ParameterStepper::Direction;
using ParameterStepper::Size;
using Stepped = ParameterStepper::Result;
using Solved = ParameterSolver::Result;

// A control moved in whole positions: coarse nudges move `coarse` positions,
// fine ones one; either kind can be dead. It shows `shows(position)`.
struct Knob {
    int position = 0;
    int coarse = 4;
    bool coarseDead = false, fineDead = false;
    int low = -1000, high = 1000;
    std::function<std::optional<double>(int)> shows = [](int p) { return std::optional<double>(p); };
    std::vector<std::pair<Direction, Size>> nudges;
    int reads = 0;

    std::optional<double> read() {
        ++reads;
        return shows(position);
    }
    bool nudge(Direction direction, Size size) {
        nudges.emplace_back(direction, size);
        if (size == Size::coarse ? coarseDead : fineDead) return false;
        const int by = (size == Size::coarse ? coarse : 1) * (direction == Direction::up ? 1 : -1);
        const int next = std::clamp(position + by, low, high);
        if (next == position) return false;
        position = next;
        return true;
    }
    std::optional<Stepped> step(double target, int budget = 4000) {
        return ParameterStepper::step(
            budget, [this] { return read(); }, [this](Direction d, Size s) { return nudge(d, s); }, target);
    }
};

TEST(ParameterStepper, AControlAtTheTargetIsNotNudged) {
    Knob knob;
    knob.position = 7;
    EXPECT_EQ(knob.step(7), (Stepped{7, 0}));
    EXPECT_TRUE(knob.nudges.empty());
}

TEST(ParameterStepper, ReachesTheTargetWithCoarseThenFineNudges) {
    Knob knob;  // 0 → 4 (probe) → 8, 12 (coarse, crossed 10) → 11, 10 (fine)
    EXPECT_EQ(knob.step(10), (Stepped{10, 5}));
    EXPECT_EQ(knob.position, 10);
}

TEST(ParameterStepper, DeadCoarseNudgesLeaveTheWorkToFineOnes) {
    Knob knob;
    knob.coarseDead = true;
    EXPECT_EQ(knob.step(6), (Stepped{6, 6}));
    // The probe decided on its second try, the coarse approach gave up at once.
    ASSERT_GE(knob.nudges.size(), 3u);
    EXPECT_EQ(knob.nudges[0], (std::pair{Direction::up, Size::coarse}));
    EXPECT_EQ(knob.nudges[1], (std::pair{Direction::up, Size::fine}));
    EXPECT_EQ(knob.nudges[2], (std::pair{Direction::up, Size::coarse}));
}

TEST(ParameterStepper, GivesNoneWhenNothingMovesOrTheDisplayGoes) {
    Knob stuck;
    stuck.shows = [](int) { return std::optional<double>(3); };  // moves, but always shows 3
    EXPECT_EQ(stuck.step(10), std::nullopt);
    EXPECT_EQ(stuck.nudges.size(), 4u);

    Knob unreadable;
    unreadable.shows = [](int p) { return p == 0 ? std::optional<double>(0) : std::nullopt; };
    EXPECT_EQ(unreadable.step(10), std::nullopt);
}

TEST(ParameterStepper, StepsBackOnceWhenTheLastNudgeWentFartherButKeepsEqualDistances) {
    // Uneven notches: from 7 the next fine notch jumps past 8 to 10.
    const std::vector<double> shown{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
    Knob farther;
    farther.coarseDead = true;
    farther.high = 10;
    farther.shows = [&](int p) { return std::optional<double>(shown[static_cast<std::size_t>(p)]); };
    farther.low = 0;
    farther.position = 5;
    // 5 → 6 (probe) → 7 → 10 (went past 8, 2 away, 7 was 1 away) → back to 7.
    EXPECT_EQ(farther.step(8), (Stepped{7, 4}));
    EXPECT_EQ(farther.nudges.back(), (std::pair{Direction::down, Size::fine}));

    Knob equal;
    equal.coarseDead = true;
    equal.shows = [](int p) { return std::optional<double>(p * 2); };
    // 0 → 2 → 4 → 6 crosses 5 at equal distance from 4: stays at 6.
    EXPECT_EQ(equal.step(5), (Stepped{6, 3}));
}

TEST(ParameterStepper, AnInvertedControlIsNudgedDownToRaiseIt) {
    Knob knob;
    knob.shows = [](int p) { return std::optional<double>(-p); };
    // Up shows -4; down to -12 (shows 12), then fine steps up to -9.
    EXPECT_EQ(knob.step(9), (Stepped{9, 8}));
    EXPECT_EQ(knob.position, -9);
    EXPECT_EQ(knob.nudges[1], (std::pair{Direction::down, Size::coarse}));
}

// A control whose position is set directly, showing `shows(position)`.
struct Dial {
    std::function<std::optional<double>(double)> shows = [](double p) { return std::optional<double>(p * 10); };
    std::vector<double> positions;
    std::optional<Solved> solve(double target, double start = 0, double end = 1, int budget = 20,
                                double tolerance = 0.01) {
        return ParameterSolver::solve(
            budget,
            [this](double p) {
                positions.push_back(p);
                return shows(p);
            },
            target, start, end, tolerance);
    }
};

TEST(ParameterSolver, AnswersAtEitherEndWithoutBisecting) {
    Dial start;
    EXPECT_EQ(start.solve(0), (Solved{0, 0, 3}));
    EXPECT_EQ(start.positions, (std::vector<double>{0, 1, 0}));
    Dial end;
    EXPECT_EQ(end.solve(10), (Solved{1, 10, 2}));
}

TEST(ParameterSolver, RefusesATargetOutsideBothEnds) {
    Dial dial;
    EXPECT_EQ(dial.solve(10.5), std::nullopt);
    EXPECT_EQ(dial.positions.size(), 2u);
    EXPECT_EQ(dial.solve(std::nan("")), std::nullopt);
}

TEST(ParameterSolver, BisectsRisingAndFallingRanges) {
    Dial rising;
    EXPECT_EQ(rising.solve(2.5), (Solved{0.25, 2.5, 4}));  // 0, 1, 0.5, 0.25
    Dial falling;
    falling.shows = [](double p) { return std::optional<double>(10 - p * 10); };
    EXPECT_EQ(falling.solve(2.5), (Solved{0.75, 2.5, 4}));  // 0, 1, 0.5, 0.75
}

TEST(ParameterSolver, ABudgetOfTwoSetsTheEndOnceMore) {
    Dial dial;
    EXPECT_EQ(dial.solve(3, 0, 1, 2), (Solved{1, 10, 3}));
    EXPECT_EQ(dial.positions, (std::vector<double>{0, 1, 1}));
}

TEST(ParameterSolver, EndsAtTheClosestPositionWhenNoneFits) {
    // Steps of 2.5: nothing shows 4, the closest is 5 at 0.5.
    Dial dial;
    dial.shows = [](double p) { return std::optional<double>(std::floor(p * 4) * 2.5); };
    EXPECT_EQ(dial.solve(4, 0, 1, 6), (Solved{0.5, 5, 7}));
    EXPECT_EQ(dial.positions.back(), 0.5);

    // The end stays the best against a later midpoint just as far.
    Dial tie;
    tie.shows = [](double p) { return std::optional<double>(p >= 1 ? 6 : p >= 0.5 ? 4 : 0); };
    EXPECT_EQ(tie.solve(5, 0, 1, 3), (Solved{1, 6, 4}));
    Dial gone;
    gone.shows = [](double p) { return p > 0.2 && p < 0.9 ? std::nullopt : std::optional<double>(p * 10); };
    EXPECT_EQ(gone.solve(5), std::nullopt);
}

}  // namespace
}  // namespace tavrel

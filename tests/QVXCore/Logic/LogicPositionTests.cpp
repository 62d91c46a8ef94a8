// Seconds to Logic's bar positions and back.

#include "QVXCore/Logic/LogicPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel::test {
namespace {

using LogicPosition::Position;

struct SecondsCase {
    int64_t beatsPerBar;
    double seconds;
    double tempo;
    std::optional<Position> position;
};

TEST(LogicPositionTest, SecondsBecomeBarBeatDivisionTick) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SecondsCase cases[] = {
        {4, 2.5, 120, Position{2, 2, 1, 1}},
        {4, 0, 120, Position{1, 1, 1, 1}},
        {4, 0.25, 60, Position{1, 1, 2, 1}},
        {3, 3.0, 60, Position{2, 1, 1, 1}},
        // 7.5 ticks round up to 8; a little under half a tick rounds down.
        {4, 0.0078125, 60, Position{1, 1, 1, 9}},
        {4, 0.49 / 1920.0, 120, Position{1, 1, 1, 1}},
        {4, 1.0, 120, Position{1, 3, 1, 1}},
        {4, -0.1, 120, std::nullopt},
        {4, 1, 0, std::nullopt},
        {4, 1, -120, std::nullopt},
        {0, 1, 120, std::nullopt},
        {4, nan, 120, std::nullopt},
        {4, 1, nan, std::nullopt},
        {4, std::numeric_limits<double>::infinity(), 120, std::nullopt},
        {4, 1e300, 120, std::nullopt},
        {std::numeric_limits<int64_t>::max(), 1, 120, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogicPosition::fromSeconds(c.beatsPerBar, c.seconds, c.tempo), c.position)
            << c.beatsPerBar << " beats, " << c.seconds << " s, " << c.tempo << " bpm";
}

TEST(LogicPositionTest, PositionsBecomeSeconds) {
    EXPECT_EQ(LogicPosition::toSeconds({2, 2, 1, 1}, 4, 120), 2.5);
    EXPECT_EQ(LogicPosition::toSeconds({1, 1, 1, 1}, 4, 120), 0.0);
    EXPECT_EQ(LogicPosition::toSeconds({1, 1, 2, 1}, 4, 60), 0.25);

    for (const Position& bad : {Position{1, 1, 1}, Position{1, 1, 1, 1, 1}, Position{0, 1, 1, 1},
                                Position{1, 1, 1, -3}, Position{}})
        EXPECT_EQ(LogicPosition::toSeconds(bad, 4, 120), std::nullopt) << LogicPosition::text(bad);
    EXPECT_EQ(LogicPosition::toSeconds({2, 2, 1, 1}, 4, 0), std::nullopt);
    EXPECT_EQ(LogicPosition::toSeconds({2, 2, 1, 1}, 0, 120), std::nullopt);
    EXPECT_EQ(LogicPosition::toSeconds({std::numeric_limits<int64_t>::max(), 1, 1, 1}, 4, 120), std::nullopt);
}

TEST(LogicPositionTest, RoundTripsThroughSeconds) {
    for (const double seconds : {0.0, 0.125, 1.0, 7.75, 61.5, 3600.0}) {
        for (const int64_t beats : {3, 4, 7}) {
            const auto position = LogicPosition::fromSeconds(beats, seconds, 97);
            ASSERT_TRUE(position);
            const auto back = LogicPosition::toSeconds(*position, beats, 97);
            ASSERT_TRUE(back);
            // Within half a tick.
            EXPECT_NEAR(*back, seconds, 0.5 / 960 * 60 / 97) << seconds << " s in " << beats;
        }
    }
}

TEST(LogicPositionTest, ListsAreWrittenInBrackets) {
    EXPECT_EQ(LogicPosition::text({5, 2, 1, 1}), "[5, 2, 1, 1]");
    EXPECT_EQ(LogicPosition::text({}), "[]");
    EXPECT_TRUE(LogicPosition::isPosition({1, 1, 1, 1}));
    EXPECT_FALSE(LogicPosition::isPosition({1, 1, 0, 1}));
}

}  // namespace
}  // namespace tavrel::test

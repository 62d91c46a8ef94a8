#include "QVXCore/Logic/LogicTrackColorPalette.h"

#include "QVXCore/Naming/TrackColors.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrel {
namespace {

using LogicTrackColor::RGB;
using LogicTrackColor::Swatch;
using LogicTrackColor::Swatches;

Swatch swatch(int index, RGB rgb) {
    return Swatch{index, {{10.0 + 20 * index, 40}, {18, 18}}, rgb};
}

// Logic's colour window read cleanly: swatch i shows palette colour i.
Swatches cleanPalette() {
    Swatches swatches;
    const auto& table = TrackColors::table(DAWKind::logic);
    for (std::size_t i = 0; i < table.size(); ++i)
        swatches.push_back(swatch(static_cast<int>(i), LogicTrackColor::rgbOf(table[i])));
    return swatches;
}

TEST(LogicTrackColorTest, ColoursConvertAndAreWrittenUpperCase) {
    EXPECT_EQ(LogicTrackColor::rgbOf(0xA33A19), (RGB{0xA3, 0x3A, 0x19}));
    EXPECT_EQ(LogicTrackColor::packed(RGB{0xA3, 0x3A, 0x19}), 0xA33A19);
    EXPECT_EQ(LogicTrackColor::hex(0x0fa4c9), "#0FA4C9");
    EXPECT_EQ(LogicTrackColor::hex(RGB{0, 5, 255}), "#0005FF");
    EXPECT_EQ(LogicTrackColor::hex(0), "#000000");
}

TEST(LogicTrackColorTest, DistanceIsTheLargestChannelDifference) {
    EXPECT_EQ(LogicTrackColor::distance({10, 10, 10}, {10, 10, 10}), 0);
    EXPECT_EQ(LogicTrackColor::distance({10, 20, 30}, {15, 12, 30}), 8);  // not 5 + 8
    EXPECT_EQ(LogicTrackColor::distance({0, 0, 255}, {0, 0, 0}), 255);
    EXPECT_EQ(LogicTrackColor::distance({200, 0, 0}, {0, 0, 0}), LogicTrackColor::distance({0, 0, 0}, {200, 0, 0}));
}

// Index 5 deliberately out of step with list position: lookups give the
// swatch's own index, not where it sits in the list.
const Swatches sparse{swatch(0, {100, 100, 100}), swatch(5, {200, 0, 0}), swatch(7, {0, 200, 0})};

struct IndexCase {
    const char* name;
    RGB colour;
    std::optional<int> index;
};

TEST(LogicTrackColorTest, SwatchIndexAcceptsUpTo12Away) {
    const IndexCase cases[] = {
        {"exact", {200, 0, 0}, 5},
        {"12 away in one channel", {188, 12, 0}, 5},
        {"13 away in one channel", {187, 0, 0}, std::nullopt},
        {"12 away in blue only", {0, 200, 12}, 7},
        {"13 away in blue only", {0, 200, 13}, std::nullopt},
        {"between two, nearer the first", {150, 100, 100}, std::nullopt},
        {"grey", {112, 90, 100}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogicTrackColor::swatchIndex(c.colour.r, c.colour.g, c.colour.b, sparse), c.index) << c.name;
    EXPECT_EQ(LogicTrackColor::swatchIndex(1, 2, 3, {}), std::nullopt);
}

TEST(LogicTrackColorTest, NearestSwatchIsGivenAtAnyDistance) {
    EXPECT_EQ(LogicTrackColor::nearestSwatch(0xFFFFFF, sparse), sparse[0]);
    EXPECT_EQ(LogicTrackColor::nearestSwatch(0x10E010, sparse), sparse[2]);
    EXPECT_EQ(LogicTrackColor::nearestSwatch(RGB{255, 0, 0}, sparse), sparse[1]);
    EXPECT_EQ(LogicTrackColor::nearestSwatch(0x102030, {}), std::nullopt);
}

TEST(LogicTrackColorTest, TheEarlierSwatchWinsEveryTie) {
    // Two swatches 10 away from the colour, the later one listed first.
    const Swatches tied{swatch(9, {110, 0, 0}), swatch(3, {90, 0, 0}), swatch(4, {100, 10, 0})};
    EXPECT_EQ(LogicTrackColor::nearestSwatch(RGB{100, 0, 0}, tied)->index, 9);
    EXPECT_EQ(LogicTrackColor::swatchIndex(100, 0, 0, tied), 9);
    // Same colour twice: the first listed.
    const Swatches twins{swatch(2, {0, 0, 50}), swatch(1, {0, 0, 50})};
    EXPECT_EQ(LogicTrackColor::matchingSwatch(0, 0, 52, twins)->index, 2);
    EXPECT_EQ(LogicTrackColor::swatchFor(0x000032, twins)->index, 2);
}

TEST(LogicTrackColorTest, MatchingSwatchIsTheNearestWithin4) {
    const Swatches swatches{swatch(0, {50, 50, 50}), swatch(1, {54, 50, 50}), swatch(2, {100, 100, 100})};
    EXPECT_EQ(LogicTrackColor::matchingSwatch(53, 50, 50, swatches)->index, 1);
    EXPECT_EQ(LogicTrackColor::matchingSwatch(46, 50, 50, swatches)->index, 0);
    EXPECT_EQ(LogicTrackColor::matchingSwatch(104, 96, 100, swatches)->index, 2);
    EXPECT_EQ(LogicTrackColor::matchingSwatch(105, 100, 100, swatches), std::nullopt);
    EXPECT_EQ(LogicTrackColor::matchingSwatch(1, 1, 1, {}), std::nullopt);
}

TEST(LogicTrackColorTest, SwatchForTakesThePaletteSlotOfAKnownColour) {
    const auto& table = TrackColors::table(DAWKind::logic);
    ASSERT_EQ(table.size(), 97u);
    const auto clean = cleanPalette();
    // Every palette colour lands on its own swatch.
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(LogicTrackColor::swatchFor(table[i], clean)->index, static_cast<int>(i)) << i;
    // A colour outside the table goes to the nearest swatch.
    EXPECT_EQ(LogicTrackColor::swatchFor(0xC93C13, clean)->index, 73);  // 0xC93C12 is slot 73
    EXPECT_EQ(LogicTrackColor::swatchFor(0x123456, {}), std::nullopt);
}

TEST(LogicTrackColorTest, SwatchForPrefersTheSlotEvenWhenAnotherSwatchReadsCloser) {
    // Slot 73 is 0xC93C12. Its swatch reads 12 away; a stray swatch reads the
    // colour exactly: the slot still wins, it is the colour Logic means.
    Swatches swatches{swatch(2, {0xC9, 0x3C, 0x12}), swatch(73, {0xC9 - 12, 0x3C, 0x12})};
    EXPECT_EQ(LogicTrackColor::swatchFor(0xC93C12, swatches)->index, 73);
}

TEST(LogicTrackColorTest, SwatchForFallsBackToTheNearestWhenTheSlotReadsWrong) {
    // The slot's swatch reads 13 away: the nearest is taken, however far.
    Swatches misread{swatch(73, {0xC9 - 13, 0x3C, 0x12}), swatch(4, {0xC9 - 5, 0x3C, 0x12})};
    EXPECT_EQ(LogicTrackColor::swatchFor(0xC93C12, misread)->index, 4);
    Swatches farOff{swatch(73, {0, 0xFF, 0xFF}), swatch(4, {0x10, 0x10, 0x10})};
    EXPECT_EQ(LogicTrackColor::swatchFor(0xC93C12, farOff)->index, 4);
    // The slot's swatch could not be read at all.
    Swatches gap{swatch(72, {0, 0, 0}), swatch(74, {0xCA, 0x5B, 0x10})};
    EXPECT_EQ(LogicTrackColor::swatchFor(0xC93C12, gap)->index, 74);
}

TEST(LogicTrackColorTest, SwatchWithIndexFindsTheFirstOfThatIndex) {
    EXPECT_EQ(LogicTrackColor::swatchWithIndex(7, sparse), sparse[2]);
    EXPECT_EQ(LogicTrackColor::swatchWithIndex(1, sparse), std::nullopt);
}

class LogicPaletteCacheTest : public ::testing::Test {
protected:
    void SetUp() override { LogicTrackColor::forgetPalette(); }
    void TearDown() override { LogicTrackColor::forgetPalette(); }
};

TEST_F(LogicPaletteCacheTest, HoldsOneProcessPaletteUntilForgotten) {
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
    LogicTrackColor::storePalette(4242, sparse);
    EXPECT_EQ(LogicTrackColor::cachedPalette(), (LogicTrackColor::CachedPalette{4242, sparse}));
    LogicTrackColor::storePalette(77, {sparse[0]});
    EXPECT_EQ(LogicTrackColor::cachedPalette()->pid, 77);
    LogicTrackColor::forgetPalette();
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
    // An empty palette is no palette.
    LogicTrackColor::storePalette(4242, {});
    EXPECT_EQ(LogicTrackColor::cachedPalette(), std::nullopt);
}

TEST_F(LogicPaletteCacheTest, ReadersNeverSeeHalfAPalette) {
    const Swatches a(40, swatch(1, {1, 1, 1}));
    const Swatches b(60, swatch(2, {2, 2, 2}));
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) LogicTrackColor::storePalette(i % 2 ? 1 : 2, i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i) {
        if (auto cached = LogicTrackColor::cachedPalette()) {
            ASSERT_EQ(cached->swatches, cached->pid == 1 ? a : b);
        }
    }
    writer.join();
}

}  // namespace
}  // namespace tavrel

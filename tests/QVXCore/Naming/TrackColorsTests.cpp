#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "QVXCore/Naming/TrackColors.h"

namespace tavrel {
namespace {

using namespace TrackColors;

int colourAt(DAWKind daw, int slot) { return table(daw).at(static_cast<std::size_t>(slot)); }

TEST(TrackColors, TablesHaveEverySlotWithItsColour) {
    EXPECT_EQ(table(DAWKind::logic).size(), 97u);
    EXPECT_EQ(table(DAWKind::ableton).size(), 70u);
    EXPECT_EQ(table(DAWKind::proTools).size(), 69u);
    // The first and last slot of each run of the tables.
    struct Row {
        DAWKind daw;
        int slot, colour;
    };
    const Row rows[] = {
        {DAWKind::logic, 0, 0x303030},     {DAWKind::logic, 1, 0xA33A19},     {DAWKind::logic, 12, 0x1BA388},
        {DAWKind::logic, 13, 0x1BA3A3},    {DAWKind::logic, 24, 0xA31A88},    {DAWKind::logic, 25, 0x7D351E},
        {DAWKind::logic, 36, 0x1E7D6A},    {DAWKind::logic, 37, 0x1E7D7D},    {DAWKind::logic, 48, 0x7D1E6A},
        {DAWKind::logic, 49, 0x572A1C},    {DAWKind::logic, 60, 0x1B574A},    {DAWKind::logic, 61, 0x1C5657},
        {DAWKind::logic, 72, 0x571C4B},    {DAWKind::logic, 73, 0xC93C12},    {DAWKind::logic, 84, 0x14C9A4},
        {DAWKind::logic, 85, 0x11CACA},    {DAWKind::logic, 96, 0xCA0FA5},    {DAWKind::ableton, 0, 0xFF94A6},
        {DAWKind::ableton, 13, 0xFFFFFF},  {DAWKind::ableton, 14, 0xFF3636},  {DAWKind::ableton, 27, 0xD0D0D0},
        {DAWKind::ableton, 28, 0xE2675A},  {DAWKind::ableton, 41, 0xA9A9A9},  {DAWKind::ableton, 42, 0xC6928B},
        {DAWKind::ableton, 55, 0x7B7B7B},  {DAWKind::ableton, 56, 0xAF3333},  {DAWKind::ableton, 69, 0x3C3C3C},
        {DAWKind::proTools, 0, 0x2C00FC},  {DAWKind::proTools, 22, 0x1900FC}, {DAWKind::proTools, 23, 0x1E00A3},
        {DAWKind::proTools, 45, 0x1423A3}, {DAWKind::proTools, 46, 0x14005F}, {DAWKind::proTools, 68, 0x11225F},
    };
    for (const auto& row : rows)
        EXPECT_EQ(colourAt(row.daw, row.slot), row.colour) << rawValue(row.daw) << " slot " << row.slot;
}

TEST(TrackColors, GridsShowEveryPaletteSlotOnce) {
    struct Row {
        DAWKind daw;
        std::size_t rows, perRow;
        int firstSlot, lastSlot;  // of the whole grid, read row by row
        int lowest, highest;
    };
    for (const Row& row : {Row{DAWKind::logic, 4, 24, 73, 72, 1, 96}, Row{DAWKind::ableton, 5, 14, 0, 69, 0, 69},
                           Row{DAWKind::proTools, 3, 23, 0, 68, 0, 68}}) {
        SCOPED_TRACE(rawValue(row.daw));
        const auto& rows = grid(row.daw);
        ASSERT_EQ(rows.size(), row.rows);
        std::vector<int> slots;
        for (const auto& r : rows) {
            EXPECT_EQ(r.size(), row.perRow);
            slots.insert(slots.end(), r.begin(), r.end());
        }
        EXPECT_EQ(slots.front(), row.firstSlot);
        EXPECT_EQ(slots.back(), row.lastSlot);
        std::vector<int> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected;
        for (int s = row.lowest; s <= row.highest; ++s) expected.push_back(s);
        EXPECT_EQ(sorted, expected);

        // The palette is the grid's colours in the same order.
        const auto& colours = palette(row.daw);
        ASSERT_EQ(colours.size(), slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(colours[i], colourAt(row.daw, slots[i]));
    }
    EXPECT_EQ(logicGrid()[1].front(), 1);
    EXPECT_EQ(logicGrid()[0].back(), 96);
    EXPECT_EQ(&liveGrid(), &grid(DAWKind::ableton));
    EXPECT_EQ(&proToolsGrid(), &grid(DAWKind::proTools));
    EXPECT_EQ(palette(DAWKind::ableton), table(DAWKind::ableton));
    EXPECT_EQ(palette(DAWKind::proTools), table(DAWKind::proTools));
    EXPECT_FALSE(inPalette(0x303030, DAWKind::logic));
    EXPECT_TRUE(inPalette(0xC93C12, DAWKind::logic));
    EXPECT_FALSE(inPalette(0xC93C12, DAWKind::ableton));
}

TEST(TrackColors, DefaultSlotOfEveryKind) {
    struct Row {
        ColourKind kind;
        int logicSlot, logicColour, liveSlot, liveColour, proToolsSlot, proToolsColour;
    };
    const Row rows[] = {
        {ColourKind::drums, 73, 0xC93C12, 14, 0xFF3636, 8, 0xBD1E0D},
        {ColourKind::bass, 91, 0x5F40D6, 24, 0x886CE4, 1, 0x5600FC},
        {ColourKind::guitar, 75, 0xCA7C10, 1, 0xFFA529, 10, 0xBE8911},
        {ColourKind::keys, 77, 0xC9CA11, 17, 0xFFF034, 11, 0xC0C514},
        {ColourKind::synth, 85, 0x11CACA, 7, 0x5CFFE8, 18, 0x23C3C1},
        {ColourKind::pad, 93, 0x902ED1, 11, 0xD86CE4, 3, 0xBF00FC},
        {ColourKind::strings, 82, 0x11CA5A, 6, 0x25FFA8, 16, 0x1EC654},
        {ColourKind::instrument, 80, 0x5AC90D, 19, 0x3DC300, 13, 0x57C610},
        {ColourKind::vocals, 96, 0xCA0FA5, 12, 0xE553A0, 5, 0xBD0088},
        {ColourKind::fx, 87, 0x2696CF, 22, 0x10A4EE, 20, 0x2184FC},
    };
    ASSERT_EQ(std::size(rows), kinds().size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.kind.rawValue());
        EXPECT_EQ(kinds()[i], row.kind);
        EXPECT_EQ(defaultSlot(row.kind, DAWKind::logic), row.logicSlot);
        EXPECT_EQ(defaultColour(row.kind, DAWKind::logic), row.logicColour);
        EXPECT_EQ(defaultSlot(row.kind, DAWKind::ableton), row.liveSlot);
        EXPECT_EQ(defaultColour(row.kind, DAWKind::ableton), row.liveColour);
        EXPECT_EQ(defaultSlot(row.kind, DAWKind::proTools), row.proToolsSlot);
        EXPECT_EQ(defaultColour(row.kind, DAWKind::proTools), row.proToolsColour);
        for (DAWKind daw : allDAWKinds) EXPECT_TRUE(inPalette(defaultColour(row.kind, daw), daw));
    }
}

TEST(TrackColors, FamilyColourIsItsKindsDefault) {
    using F = TrackRole::Family;
    const std::array<F, 5> expected{F::drums, F::bass, F::instrument, F::vocals, F::fx};
    EXPECT_EQ(families(), expected);
    for (DAWKind daw : allDAWKinds) {
        for (F family : families())
            EXPECT_EQ(familyColour(family, daw), defaultColour(*ColourKind::forFamily(family), daw));
        EXPECT_EQ(familyColour(F::routing, daw), std::nullopt);
        EXPECT_EQ(familyColour(F::unknown, daw), std::nullopt);
    }
    EXPECT_EQ(familyColour(F::instrument, DAWKind::logic), 0x5AC90D);
}

TEST(TrackColors, DistanceIsTheLargestChannelDifference) {
    struct Row {
        int a, b, distance;
    };
    for (auto [a, b, d] : {Row{0, 0, 0}, Row{0xFF0000, 0, 255}, Row{0x010203, 0x030201, 2},
                           Row{0x00FF00, 0x0000FF, 255}, Row{0x102030, 0x112233, 3}, Row{0x7F7F7F, 0x807E7F, 1}}) {
        EXPECT_EQ(distance(a, b), d) << std::hex << a << " " << b;
        EXPECT_EQ(distance(b, a), d);
    }
}

TEST(TrackColors, NearestLogicSlot) {
    struct Row {
        int colour, slot;
    };
    const Row rows[] = {
        {0x303030, 54},                                                  // slot 0 is exact but never a candidate
        {0xC93C12, 73}, {0xA33A19, 1},  {0xCA0FA5, 96}, {0xC93C13, 73},  // one unit off
        {0xA34519, 1},  // as near to slot 2 (0xA35019): the lower slot wins
        {0x000000, 54}, {0xFFFFFF, 90},
    };
    for (auto [colour, slot] : rows) EXPECT_EQ(nearestLogicSlot(colour), slot) << std::hex << colour;
    for (int slot = 1; slot <= 96; ++slot) EXPECT_EQ(nearestLogicSlot(colourAt(DAWKind::logic, slot)), slot);
}

TEST(TrackColors, LiveSlot) {
    struct Row {
        int colour, slot;
    };
    const Row rows[] = {
        {0xFF94A6, 0}, {0xFFFFFF, 13}, {0x3C3C3C, 69}, {0xFF94A7, 0},  // nearest
        {0xEB80C5, 0},  // as near to slot 11 (0xD86CE4): the lower slot wins
        {0xFF9B8D, 0},  // as near to slot 29 (0xFFA374)
    };
    for (auto [colour, slot] : rows) EXPECT_EQ(liveSlot(colour), slot) << std::hex << colour;
    for (int slot = 0; slot < 70; ++slot) EXPECT_EQ(liveSlot(colourAt(DAWKind::ableton, slot)), slot);
}

TEST(TrackColors, SameSlot) {
    struct Row {
        std::optional<int> a;
        int b;
        DAWKind daw;
        bool same;
    };
    const Row rows[] = {
        {std::nullopt, 0xC93C12, DAWKind::logic, false},
        {std::nullopt, 0xFF94A6, DAWKind::ableton, false},
        {std::nullopt, 0x2C00FC, DAWKind::proTools, false},
        {0xC93C12, 0xC93C12, DAWKind::logic, true},
        {0xC93C14, 0xC93C12, DAWKind::logic, true},  // differ, same nearest slot
        {0xA33A19, 0xA35019, DAWKind::logic, false},
        {0x303030, 0x2E2D5C, DAWKind::logic, false},  // slot 0 colour lands on slot 54, not 66
        {0xFF94A7, 0xFF94A6, DAWKind::ableton, true},
        {0xFF94A6, 0xFFA529, DAWKind::ableton, false},
        {0x2C00FC, 0x2C00FC, DAWKind::proTools, true},
        {0x2C00FD, 0x2C00FC, DAWKind::proTools, false},  // no nearest matching
    };
    for (const auto& row : rows)
        EXPECT_EQ(sameSlot(row.a, row.b, row.daw), row.same)
            << rawValue(row.daw) << " " << std::hex << row.a.value_or(-1) << " " << row.b;
}

}  // namespace
}  // namespace tavrel

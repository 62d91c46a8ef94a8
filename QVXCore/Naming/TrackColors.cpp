#include "QVXCore/Naming/TrackColors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tavrel::TrackColors {

namespace {

// Slot to 0xRRGGBB, in slot order.
constexpr std::array<int, 97> logicColours{{
    0x303030,                                                    // 0
    0xA33A19, 0xA35019, 0xA36A1A, 0xA38819, 0xA3A31A, 0x88A319,  // 1...6
    0x6DA319, 0x51A31B, 0x1BA331, 0x1BA351, 0x1BA36D, 0x1BA388,  // 7...12
    0x1BA3A3, 0x1888A3, 0x297DA6, 0x376FAB, 0x3C5BAE, 0x4341B0,  // 13...18
    0x543EAD, 0x6639AB, 0x7A32AB, 0x881BA3, 0xA31AA3, 0xA31A88,  // 19...24
    0x7D351E, 0x7D441E, 0x7D551E, 0x7D6A1D, 0x7D7D1F, 0x6B7D1F,  // 25...30
    0x577D1E, 0x457C1E, 0x1E7D2E, 0x1E7D43, 0x1E7D57, 0x1E7D6A,  // 31...36
    0x1E7D7D, 0x1F6B7D, 0x286280, 0x315882, 0x374C85, 0x3A3985,  // 37...42
    0x483784, 0x543482, 0x603082, 0x691E7C, 0x7D1E7D, 0x7D1E6A,  // 43...48
    0x572A1C, 0x57331C, 0x573E1D, 0x574C1B, 0x57571B, 0x4B561C,  // 49...54
    0x3F571D, 0x34571B, 0x1C5625, 0x1C5633, 0x1C5640, 0x1B574A,  // 55...60
    0x1C5657, 0x1C4B56, 0x234759, 0x2A425B, 0x2C385C, 0x2E2D5C,  // 61...66
    0x362C5C, 0x3E2A5C, 0x452759, 0x4B1C57, 0x571C57, 0x571C4B,  // 67...72
    0xC93C12, 0xCA5B10, 0xCA7C10, 0xC9A511, 0xC9CA11, 0xA5C90F,  // 73...78
    0x7FC912, 0x5AC90D, 0x11CA2F, 0x11CA5A, 0x14C980, 0x14C9A4,  // 79...84
    0x11CACA, 0x0FA4C9, 0x2696CF, 0x3582D3, 0x3D67D6, 0x4543D9,  // 85...90
    0x5F40D6, 0x7739D4, 0x902ED1, 0xA510C9, 0xCA0FCA, 0xCA0FA5,  // 91...96
}};

constexpr std::array<int, 70> liveColours{{
    0xFF94A6, 0xFFA529, 0xCC9927, 0xF7F47C, 0xBFFB00, 0x1AFF2F, 0x25FFA8,  // 0...6
    0x5CFFE8, 0x8BC5FF, 0x5480E4, 0x92A7FF, 0xD86CE4, 0xE553A0, 0xFFFFFF,  // 7...13
    0xFF3636, 0xF66C03, 0x99724B, 0xFFF034, 0x87FF67, 0x3DC300, 0x00BFAF,  // 14...20
    0x19E9FF, 0x10A4EE, 0x007DC0, 0x886CE4, 0xB677C6, 0xFF39D4, 0xD0D0D0,  // 21...27
    0xE2675A, 0xFFA374, 0xD3AD71, 0xEDFFAE, 0xD2E498, 0xBAD074, 0x9BC48D,  // 28...34
    0xD4FDE1, 0xCDF1F8, 0xB9C1E3, 0xCDBBE4, 0xAE98E5, 0xE5DCE1, 0xA9A9A9,  // 35...41
    0xC6928B, 0xB78256, 0x99836A, 0xBFBA69, 0xA6BE00, 0x7DB04D, 0x88C2BA,  // 42...48
    0x9BB3C4, 0x85A5C2, 0x8393CC, 0xA595B5, 0xBF9FBE, 0xBC7196, 0x7B7B7B,  // 49...55
    0xAF3333, 0xA95131, 0x724F41, 0xDBC300, 0x85961F, 0x539F31, 0x0A9C8E,  // 56...62
    0x236384, 0x1A2F96, 0x2F52A2, 0x624BAD, 0xA34BAD, 0xCC2E6E, 0x3C3C3C,  // 63...69
}};

constexpr std::array<int, 69> proToolsColours{{
    0x2C00FC, 0x5600FC, 0x8800FC, 0xBF00FC, 0xBE00C0, 0xBD0088,  // 0...5
    0xBD0054, 0xBC000D, 0xBD1E0D, 0xBD520E, 0xBE8911, 0xC0C514,  // 6...11
    0x89C511, 0x57C610, 0x2EC60F, 0x1CC60E, 0x1EC654, 0x20C488,  // 12...17
    0x23C3C1, 0x27C1FD, 0x2184FC, 0x1C4AFC, 0x1900FC,            // 18...22
    0x1E00A3, 0x3700A3, 0x5500A3, 0x7400A4, 0x7C0089, 0x7B0066,  // 23...28
    0x7A0046, 0x7A000B, 0x7A120B, 0x7A310C, 0x7B510D, 0x898010,  // 29...34
    0x66800E, 0x48800D, 0x2D800C, 0x18800C, 0x158033, 0x167F51,  // 35...40
    0x1A8C7E, 0x1D8DA4, 0x1969A4, 0x1646A3, 0x1423A3,            // 41...45
    0x14005F, 0x21005F, 0x31005F, 0x41005F, 0x4B0057, 0x470042,  // 46...51
    0x470031, 0x47000B, 0x470C0B, 0x471C0B, 0x472C0C, 0x574D0F,  // 52...57
    0x424A0C, 0x324A0C, 0x234A0C, 0x154B0B, 0x0F4A1D, 0x0F4A2C,  // 58...63
    0x14594C, 0x16595F, 0x14475F, 0x13355F, 0x11225F,            // 64...68
}};

// Default slot of each kind, in kind order: Logic, Live, Pro Tools.
struct DefaultSlots {
    int logic, live, proTools;
};
constexpr std::array<DefaultSlots, ColourKind::count> defaultSlots{{
    {73, 14, 8},   // drums
    {91, 24, 1},   // bass
    {75, 1, 10},   // guitar
    {77, 17, 11},  // keys
    {85, 7, 18},   // synth
    {93, 11, 3},   // pad
    {82, 6, 16},   // strings
    {80, 19, 13},  // instrument
    {96, 12, 5},   // vocals
    {87, 22, 20},  // fx
}};

std::vector<std::vector<int>> rowsOfSlots(std::initializer_list<std::pair<int, int>> rows) {
    std::vector<std::vector<int>> grid;
    for (auto [first, last] : rows) {
        auto& row = grid.emplace_back();
        for (int slot = first; slot <= last; ++slot) row.push_back(slot);
    }
    return grid;
}

std::vector<int> coloursOfGrid(const std::vector<std::vector<int>>& grid, const std::vector<int>& colours) {
    std::vector<int> result;
    for (const auto& row : grid)
        for (int slot : row) result.push_back(colours[static_cast<std::size_t>(slot)]);
    return result;
}

int channel(int colour, int shift) { return (static_cast<unsigned>(colour) >> shift) & 0xFF; }

}  // namespace

const std::vector<int>& table(DAWKind daw) {
    static const std::vector<int> logic(logicColours.begin(), logicColours.end());
    static const std::vector<int> live(liveColours.begin(), liveColours.end());
    static const std::vector<int> proTools(proToolsColours.begin(), proToolsColours.end());
    switch (daw) {
        case DAWKind::logic:
            return logic;
        case DAWKind::ableton:
            return live;
        case DAWKind::proTools:
            return proTools;
    }
    return logic;
}

const std::vector<std::vector<int>>& logicGrid() {
    static const auto grid = rowsOfSlots({{73, 96}, {1, 24}, {25, 48}, {49, 72}});
    return grid;
}

const std::vector<std::vector<int>>& liveGrid() {
    static const auto grid = rowsOfSlots({{0, 13}, {14, 27}, {28, 41}, {42, 55}, {56, 69}});
    return grid;
}

const std::vector<std::vector<int>>& proToolsGrid() {
    static const auto grid = rowsOfSlots({{0, 22}, {23, 45}, {46, 68}});
    return grid;
}

const std::vector<std::vector<int>>& grid(DAWKind daw) {
    switch (daw) {
        case DAWKind::logic:
            return logicGrid();
        case DAWKind::ableton:
            return liveGrid();
        case DAWKind::proTools:
            return proToolsGrid();
    }
    return logicGrid();
}

const std::vector<int>& palette(DAWKind daw) {
    static const auto logic = coloursOfGrid(logicGrid(), table(DAWKind::logic));
    static const auto live = coloursOfGrid(liveGrid(), table(DAWKind::ableton));
    static const auto proTools = coloursOfGrid(proToolsGrid(), table(DAWKind::proTools));
    switch (daw) {
        case DAWKind::logic:
            return logic;
        case DAWKind::ableton:
            return live;
        case DAWKind::proTools:
            return proTools;
    }
    return logic;
}

bool inPalette(std::int64_t colour, DAWKind daw) {
    const auto& colours = palette(daw);
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

int defaultSlot(ColourKind kind, DAWKind daw) {
    const auto& slots = defaultSlots[kind.index()];
    switch (daw) {
        case DAWKind::logic:
            return slots.logic;
        case DAWKind::ableton:
            return slots.live;
        case DAWKind::proTools:
            return slots.proTools;
    }
    return slots.logic;
}

int defaultColour(ColourKind kind, DAWKind daw) { return table(daw)[static_cast<std::size_t>(defaultSlot(kind, daw))]; }

std::optional<int> familyColour(TrackRole::Family family, DAWKind daw) {
    auto kind = ColourKind::forFamily(family);
    if (!kind) return std::nullopt;
    return defaultColour(*kind, daw);
}

int distance(int a, int b) {
    int result = 0;
    for (int shift : {16, 8, 0}) result = std::max(result, std::abs(channel(a, shift) - channel(b, shift)));
    return result;
}

int nearestLogicSlot(int colour) {
    const auto& colours = table(DAWKind::logic);
    int best = 1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int slot = 1; slot < static_cast<int>(colours.size()); ++slot) {
        int d = distance(colour, colours[static_cast<std::size_t>(slot)]);
        if (d < bestDistance) {
            best = slot;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<int> liveSlot(int colour) {
    const auto& colours = table(DAWKind::ableton);
    if (auto exact = std::find(colours.begin(), colours.end(), colour); exact != colours.end())
        return static_cast<int>(exact - colours.begin());
    std::optional<int> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (int slot = 0; slot < static_cast<int>(colours.size()); ++slot) {
        int d = distance(colour, colours[static_cast<std::size_t>(slot)]);
        if (d < bestDistance) {
            best = slot;
            bestDistance = d;
        }
    }
    return best;
}

bool sameSlot(std::optional<int> a, int b, DAWKind daw) {
    if (!a) return false;
    switch (daw) {
        case DAWKind::logic:
            return nearestLogicSlot(*a) == nearestLogicSlot(b);
        case DAWKind::ableton:
            return liveSlot(*a) == liveSlot(b);
        case DAWKind::proTools:
            return *a == b;
    }
    return false;
}

const std::array<TrackRole::Family, 5>& families() {
    using F = TrackRole::Family;
    static constexpr std::array<F, 5> all{F::drums, F::bass, F::instrument, F::vocals, F::fx};
    return all;
}

const std::array<ColourKind, ColourKind::count>& kinds() { return ColourKind::allCases(); }

}  // namespace tavrel::TrackColors

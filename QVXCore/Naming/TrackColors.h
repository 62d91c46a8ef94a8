#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/ColourKind.h"
#include "QVXCore/Naming/TrackRole.h"

// Each DAW's fixed colour data: its table of slots, the grid its picker
// shows, the default slot of every colour kind, and colour matching.
// Colours are 0xRRGGBB integers; a slot is the DAW's own colour number
// (Logic 1...96, Live 0...69, Pro Tools 0...68). Built once, never changed.
namespace tavrel::TrackColors {

// Slot to colour. Logic's table also holds slot 0 (0x303030), which is not
// part of its palette and is never matched.
const std::vector<int>& table(DAWKind daw);

// The picker rows, as slots. Logic: 73...96, 1...24, 25...48, 49...72.
// Live: 5 rows of 14. Pro Tools: 3 rows of 23.
const std::vector<std::vector<int>>& logicGrid();
const std::vector<std::vector<int>>& liveGrid();
const std::vector<std::vector<int>>& proToolsGrid();
const std::vector<std::vector<int>>& grid(DAWKind daw);

// The grid's colours row by row: the only colours a user may choose.
const std::vector<int>& palette(DAWKind daw);
bool inPalette(std::int64_t colour, DAWKind daw);

int defaultSlot(ColourKind kind, DAWKind daw);
int defaultColour(ColourKind kind, DAWKind daw);
// The default of the kind of the same name; none for routing and unknown.
std::optional<int> familyColour(TrackRole::Family family, DAWKind daw);

// The largest of the three channel differences.
int distance(int a, int b);
// The Logic slot (1...96) nearest to the colour, the lowest on a tie.
int nearestLogicSlot(int colour);
// The lowest Live slot of exactly that colour, else the nearest (lowest on a
// tie).
std::optional<int> liveSlot(int colour);
// Whether both land on the same slot: Logic and Live by nearest slot, Pro
// Tools only by equal colour. False when `a` is none.
bool sameSlot(std::optional<int> a, int b, DAWKind daw);

// drums, bass, instrument, vocals, fx.
const std::array<TrackRole::Family, 5>& families();
// The ten kinds in declaration order.
const std::array<ColourKind, ColourKind::count>& kinds();

}  // namespace tavrel::TrackColors

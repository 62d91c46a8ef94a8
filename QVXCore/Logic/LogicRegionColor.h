#pragma once

#include "QVXCore/Logic/LogicRegionColorRecord.h"
#include "QVXCore/Logic/RegionColourCheck.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Gives regions their track's colour with Logic's own Color Regions by
// Track Color: for a set of tracks, batch by batch of tracks visible
// together (selected by their headers), or for every region in view through
// the tracks area's Edit > Select > All. With read-back on, the colours are
// compared with the tracks' afterwards; the record's summary says what was
// and was not checked. Runs synchronously on a background thread.
namespace LogicRegionColor {

// A run for a set ends after this many turns.
inline constexpr int turnLimit = 200;
// Logic brought forward within this limit when it is not in front.
inline constexpr double bringForwardSeconds = 2.0;
// The pause between selecting the tracks and reading their regions.
inline constexpr double selectSettleSeconds = 0.3;
// Select All: up to 15 reads, 0.1 s apart, until every region reads selected.
inline constexpr int selectAllReads = 15;
inline constexpr double selectAllPauseSeconds = 0.1;

// Step timings of a run for a set.
inline constexpr std::string_view bringOnScreenStep = "regions: bring on screen";
inline constexpr std::string_view selectTracksStep = "regions: select tracks";
inline constexpr std::string_view fixedWaitStep = "regions: fixed wait 0.3";
inline constexpr std::string_view readRegionsStep = "regions: read regions";
inline constexpr std::string_view colourCommandStep = "regions: colour command";
inline constexpr std::string_view readBackStep = "regions: read back";

// The stop sentences of a run (besides Esc and those of pressAndWait and
// readBack).
std::string notSelectedSentence(const std::vector<int64_t>& batch);
inline constexpr std::string_view otherRegionsSelectedSentence =
    "selecting the tracks selected other tracks' regions too, so nothing was coloured.";
inline constexpr std::string_view noRegionInViewSentence = "no region is in view to check the selection with.";
inline constexpr std::string_view editMenuSentence = "the Tracks area's Edit menu did not open.";
inline constexpr std::string_view selectAllMissingSentence =
    "Edit \u203A Select \u203A All is not in the Tracks area's menu.";
inline constexpr std::string_view selectAllFailedSentence = "Select All did not select every region in view.";

// Colours the regions of the tracks (nothing for an empty set), or of every
// region in view without a set.
EveryRegion run(const std::optional<TrackSet>& tracks, int32_t pid);
// The same, reaching tracks through the given list (tests hand in memory
// surfaces); without a set the list is not used.
EveryRegion run(const std::optional<TrackSet>& tracks, int32_t pid, std::shared_ptr<TrackListSurface> list);
EveryRegion runEveryRegion(int32_t pid);

}  // namespace LogicRegionColor
}  // namespace tavrel

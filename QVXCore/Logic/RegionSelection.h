#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/LogicRegions.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What colouring and naming regions after their track share: selecting
// exactly the regions of some tracks through the accessibility interface,
// and finding one of Logic's region commands in the tracks area's own menus.
// Synchronous, for background threads; nothing here throws and nothing is
// kept between calls.
namespace LogicRegionNaming {

// Track numbers as Logic shows them.
using TrackSet = std::set<int64_t>;
using Region = LogicRegions::Region;

// The wordings a region command may carry; an item matching any is taken.
inline const std::vector<std::string> colouringTitles{"Color Regions/Cells by Track Color",
                                                      "Color Regions by Track Color"};
inline const std::vector<std::string> namingTitles{"Name Regions/Cells by Track Name", "Name Regions by Track Name"};

// Reading a written selection back: up to 10 reads, 0.1 s after each one
// that does not show it yet.
inline constexpr int selectionReads = 10;
inline constexpr double selectionReadPauseSeconds = 0.1;

// "track 4's" for one track; "3 tracks'" (the count) for any other number.
std::string label(const TrackSet& tracks);

// The messages of selectRegions (no full stop: callers fit them into their
// own sentences).
std::string noneInViewMessage(const TrackSet& tracks);
inline constexpr std::string_view notSettableMessage = "Logic does not let a region's selection be set from outside";
std::string notReadBackMessage(const TrackSet& tracks);

// The regions of these tracks, in their order.
std::vector<Region> regionsOfTracks(const std::vector<Region>& regions, const TrackSet& tracks);

// True when the tracks have regions in the list, all of them selected, and
// no region of another track is selected.
bool selectionIsExactly(const TrackSet& tracks, const std::vector<Region>& regions);
bool selectionIsExactlyTrack(int64_t track, const std::vector<Region>& regions);

// Selects exactly the regions of these tracks: each region whose state
// differs is written (after the user has kept still), then the selection is
// read back. Nothing when it reads back exact; otherwise one of the
// messages above, or the sentence of a wait for stillness that ended (Esc).
// Touches no selection when none of the tracks has a region in view; regions
// already written stay written when a later one refuses.
std::optional<std::string> selectRegions(const TrackSet& tracks, int32_t pid);
std::optional<std::string> selectTrackRegions(int64_t track, int32_t pid);

// The first item matching one of the titles in the tracks area's menus,
// tried "Functions", "Edit", "View"; its menu is left open for the press. A
// menu searched in vain is closed before the next one opens. None when no
// menu holds one.
std::optional<platform::AXElement> findTracksAreaCommand(int32_t pid, const std::vector<std::string>& titles);

// Presses a found command the one way all region commands are pressed: with
// a 0.35 s messaging time-out, restored afterwards; the answer is not looked
// at, as the press may close the menu before it comes.
void pressTracksAreaCommand(const platform::AXElement& item);

}  // namespace LogicRegionNaming

namespace LogicRegionColor {

// Sets AXSelected false on every selected region of the track. No check and
// no read-back; failures are ignored.
void deselectRegions(int64_t track, int32_t pid);

}  // namespace LogicRegionColor

}  // namespace tavrel

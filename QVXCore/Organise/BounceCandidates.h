#pragma once

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Organise/BouncePattern.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

class TrackListSurface;

// Which tracks can be bounced in place, asked of Logic itself through Edit ›
// Select Tracks, and bringing one named track on screen before a bounce.
namespace BounceInPlace {

// Logic's instrument tracks and its unused tracks; both or neither.
struct Kinds {
    std::optional<std::set<int>> instrument;
    std::optional<std::set<int>> unused;
    // Whether the stacks opened for the read were shut again (true when
    // the reader does not say); false when the sets could not be read.
    bool foldersRestored = false;
    bool operator==(const Kinds&) const = default;
};

// Reads the whole list with its stacks open and, while open, asks Logic for
// both kinds, putting the user's selection back after each. A greyed
// command gives an empty set; a command that cannot be used gives none.
Kinds readKinds(int32_t pid);

// The names, in track order, of the non-folder instrument tracks that Logic
// does not count as unused, whose name is unique among those, and that pass
// the pattern (a role missing from the map counts as unknown).
std::vector<std::string> candidates(const BouncePattern& pattern, const std::vector<LiveTrack>& tracks,
                                    const std::map<int, TrackRole>& roles, const std::set<int>& instrument,
                                    const std::set<int>& unused);

// As candidates, for any kind's set and without a pattern.
std::vector<std::string> uniqueNamesOfKind(const std::vector<LiveTrack>& tracks, const std::set<int>& kind,
                                           const std::set<int>& unused);

// Brings the track named exactly `name` on screen as the one row of that
// name: through its last known number first, else through a fresh read of
// the whole list. Stacks opened on the way are reported to `onOpened` (also
// when the answer is false).
bool bringIntoView(const std::string& name, TrackListSurface& surface, std::optional<int> number,
                   const TrackListReader::OnOpened& onOpened);

}  // namespace BounceInPlace

// The project's audio files, each "<sub-folder>/<entry>", from "Media/Audio
// Files", "Media/Bounces", "Bounces" and "Audio Files" of the project; a
// folder that cannot be read adds nothing.
std::set<std::string> projectAudioFiles(const std::filesystem::path& project);

}  // namespace tavrel

#pragma once

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/ProTools/PTTrack.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Small rules over a Pro Tools session's track list that the exports and the
// scans share: telling click tracks by name, the tracks to mute or keep
// audible around soloed bounces, and the scan rows. None sends a command.
namespace ProToolsTrackRows {

// Whether the name is a click or metronome track's: "click", "clk",
// "metronome", "met" or "cue click" with an optional number, or the word
// click or metronome anywhere in it. Case and blanks at the ends do not count.
bool isClickTrackName(std::string_view name);

// Aux click tracks that still sound and are not among the chosen tracks: the
// ones to mute while the chosen tracks are soloed and bounced.
std::vector<PTTrack> clickTracksToMute(const std::vector<PTTrack>& tracks, const std::vector<std::string>& chosen);

// Names of the aux tracks (other than clicks) that are not solo safe and not
// chosen: made solo safe so that soloing a track does not silence its sends.
std::vector<std::string> auxTracksToKeep(const std::vector<PTTrack>& tracks, const std::vector<std::string>& chosen);

// The tracks a scan lists (PTTrack::kind), in list order.
std::vector<PTTrack> tracksOfKnownKind(const std::vector<PTTrack>& tracks);

// One scan row per track, in list order. `indexByName` gives the number of
// each parent folder.
std::vector<LiveTrack> liveTrackRows(const std::vector<PTTrack>& tracks, const std::map<std::string, int>& indexByName);

// The scan rows of a session: the tracks of known kind in index order, their
// parent folders looked up among all tracks (the first of a name counts).
std::vector<LiveTrack> trackRows(const std::vector<PTTrack>& tracks);

}  // namespace ProToolsTrackRows
}  // namespace tavrel

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace tavrel {

// Which regions Logic shows on each track, as a start for tying a track to
// its audio.
namespace TrackAudioLocator {

// Track number to the names of the regions Logic's main window shows on it
// (muted and unselected ones included, each name once). Tracks without a
// region in view are absent; empty when nothing can be read.
std::map<int, std::set<std::string>> regionsByTrack(int32_t pid);

}  // namespace TrackAudioLocator
}  // namespace tavrel

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Logic/LiveTrack.h"

namespace tavrel {

// What the session scan keeps of the script's three replies (tracks, music,
// song). A track's number is its 1-based place once the list is sorted by
// Live's index (a stable sort), so rows, the clip set and the first files
// name the same track. Pure; never raises.
namespace LiveScriptTracks {

struct PitchTotals {
    std::array<double, 12> totals{};  // note beats per pitch class, C first
    std::int64_t notes = 0;
    std::int64_t tracks = 0;
    bool operator==(const PitchTotals&) const = default;
};

std::vector<LiveTrack> rows(const std::vector<AbletonBridge::Track>& tracks);
// Numbers of the rows that hold clips (the arrangement count when reported).
std::set<int> tracksWithClips(const std::vector<AbletonBridge::Track>& tracks);
// The same over tracks already in index order, ascending.
std::vector<int> clipTrackNumbers(const std::vector<AbletonBridge::Track>& sorted);
// Summed over the entries that are not drums and have notes; none without.
std::optional<PitchTotals> pitchClassTotals(const std::vector<AbletonBridge::TrackMusic>& music);
// For each track number, the first of its files that `exists` accepts.
std::map<int, std::filesystem::path> firstFiles(const std::vector<AbletonBridge::TrackMusic>& music,
                                                const std::function<bool(const std::string&)>& exists);
// "A minor", "Db major"; none unless Live's scale mode names a major or
// minor key (C major, Live's resting key, counts as none).
std::optional<std::string> keyName(const AbletonBridge::Song& song);

}  // namespace LiveScriptTracks

}  // namespace tavrel

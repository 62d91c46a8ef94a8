#pragma once

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Logic/LiveTrack.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a read of Live through our script makes of the script's answers.
namespace tavrel::LiveScanRows {

// One row a track, numbered from 1 in list order; a member's parent is the
// group of its `group` name (the first group of that name).
std::vector<LiveTrack> liveScanRows(const std::vector<AbletonBridge::Track>& tracks);

// The numbers (from 1) of tracks other than groups holding clips: the
// arrangement clip count when the script gave one, else the clip count.
std::set<int> liveTracksWithClips(const std::vector<AbletonBridge::Track>& tracks);

// "A minor", "F# major"; none unless the song's scale mode is on, its root
// is known and its scale is major (ionian) or minor (aeolian).
std::optional<std::string> liveSongKeyName(const AbletonBridge::Song& song);

// The pitch-class beats of the tracks that are not drums and have notes,
// summed; none when no such track has notes.
struct MusicNotes {
    std::array<double, 12> beats{};
    std::int64_t noteCount = 0;
    int trackCount = 0;
    bool operator==(const MusicNotes&) const = default;
};
std::optional<MusicNotes> liveMusicNotes(const std::vector<AbletonBridge::TrackMusic>& music);

// Track number (from 1) to the first listed file of it that exists.
std::map<int, std::filesystem::path> liveTrackFiles(
    const std::vector<AbletonBridge::TrackMusic>& music,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace tavrel::LiveScanRows

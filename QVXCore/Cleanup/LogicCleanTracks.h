#pragma once

#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Small operations on Logic's track list shared by the clean of Logic tracks
// and the drivers that mute tracks while they bounce: the whole list read the
// same way each time, the rows of one name, selecting one track alone and a
// track's Mute with a read-back. Synchronous; nothing here throws.
namespace LogicCleanTracks {

// The whole list, stacks left shut; empty when the read was stopped.
std::vector<ListRow> readAll(TrackListSurface& surface);
std::vector<ListRow> readAll(int32_t pid);

// The rows whose name is exactly `name` (no trimming, case kept), in list order.
std::vector<ListRow> rowsNamed(const std::vector<ListRow>& rows, const std::string& name);

// Selects the one track of that name alone; its number, or none when the
// name is missing or taken twice, or the selection does not read back.
std::optional<int> selectAlone(const std::string& name, int32_t pid);

// Sets the track's Mute and reads it back; true once it shows `muted`. A
// Mute already showing it is not pressed. A Mute that ignores the press is
// clicked with the pointer before giving up.
bool setMute(int number, bool muted, int32_t pid, TrackListSurface* surface = nullptr);

// Empties the caches of track-list elements (the stacks' remembered members).
void clearCaches();

inline constexpr int muteSearchCap = 60;
inline constexpr double muteSearchSeconds = 6.0;
inline constexpr int muteSearchLevels = 3;
inline constexpr float mutePressTimeout = 0.35f;
inline constexpr int muteReadBacks = 6;
inline constexpr double muteReadBackSeconds = 0.2;

}  // namespace LogicCleanTracks
}  // namespace tavrel

#pragma once

#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Organise/StackMembers.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

class TrackListSurface;

// Which tracks each stack holds, as a finished read needs it: the members
// of the open stacks, answered from the per-project memory while Logic's
// undo title and the list's layout are what they were.
namespace FolderMemory {

// Per track: "12/Drums" for a stack, "13:Kick" for any other track.
std::vector<std::string> layout(const std::vector<LiveTrack>& tracks);

// The members of each stack (StackMembers::read, or `source` when given),
// keyed by the project path and the layout; without a project path nothing
// is remembered.
StackMembers::Result members(TrackListSurface& surface, int lastTrackNumber,
                             const std::optional<std::string>& projectPath, const std::vector<std::string>& layout,
                             const MembersSource& source = nullptr);

}  // namespace FolderMemory
}  // namespace tavrel

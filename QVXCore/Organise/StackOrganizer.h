#pragma once

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Naming/TrackRole.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One new track stack to make: its name, the family of its members and the
// members' current names in track-list order.
struct FolderGroup {
    std::string name;
    TrackRole::Family family = TrackRole::Family::unknown;
    std::vector<std::string> members;
    bool operator==(const FolderGroup&) const = default;
};

// What happened to one planned group when it was made.
struct OrganizeStep {
    std::string group;
    bool created = false;
    bool membersVerified = false;
    bool renamed = false;
    std::optional<std::string> note;
    bool operator==(const OrganizeStep&) const = default;
};

// Gathering loose tracks into stacks by kind: the planning.
namespace StackOrganizer {

// A folder stack or a summing stack. Stored as "folder" and "bus".
enum class StackKind { folder, bus };
inline constexpr std::array<StackKind, 2> allStackKinds{StackKind::folder, StackKind::bus};
std::string_view rawValue(StackKind kind);
std::optional<StackKind> stackKindFromRawValue(std::string_view raw);

// drums "Drums", bass "Bass", instrument "Music", vocals "Vocals", fx "FX";
// routing and unknown have none and are never grouped.
std::optional<std::string_view> stackName(TrackRole::Family family);

// The groups to make, in family order: each family with at least two
// top-level tracks of known role whose names are unique in the project,
// named after the family (" 2", " 3"... when the name is taken).
std::vector<FolderGroup> planGroups(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                                    const std::set<int>& topLevel, const std::set<std::string>& takenNames);

}  // namespace StackOrganizer
}  // namespace tavrel

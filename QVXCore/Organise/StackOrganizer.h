#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Naming/TrackRole.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

namespace StackOrganizer {
// A folder stack or a summing stack. Stored as "folder" and "bus".
enum class StackKind { folder, bus };
}  // namespace StackOrganizer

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

// What a stack run did: a step per group reached, in plan order, and the
// way back with every undo step the run added.
struct OrganizeResult {
    StackOrganizer::StackKind kind = StackOrganizer::StackKind::folder;
    std::vector<OrganizeStep> steps;
    bool halted = false;
    std::optional<std::string> haltReason;
    ProjectSafety::ReturnPoint returnPoint;
    double elapsedSeconds = 0;

    // "Created 2 folder(s)." (with the verification switch on, and the
    // check sentence), or "Stopped after 1 bus(es). <reason>".
    std::string summary() const;
};

// Gathering loose tracks into stacks by kind: planning, making each stack
// through Logic's Create Track Stack with proof, and colouring the new ones.
namespace StackOrganizer {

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

// Undo titles a run relies on, as Logic's Edit menu shows them.
inline constexpr std::string_view undoTitle = "Undo Create Track Stack";
inline constexpr std::string_view discloseUndoTitle = "Undo Close/Disclose Track Stack";
inline constexpr std::string_view renameUndoTitle = "Undo Renaming";
// The colour a swatch click leaves.
inline constexpr std::string_view colourUndoTitle = "Undo Track Color";

// Makes one stack of each group through Track › Create Track Stack, proves
// it is the one new stack (and, with the verification switch on, that it
// holds exactly the group's tracks) and names it. Halts at the first thing
// that does not hold; a failed rename is noted and the run goes on. A project
// with unsaved changes is worked on only when `earlier` is a pass point taken
// saved on the same file. Never undoes anything itself.
OrganizeResult run(const std::vector<FolderGroup>& groups, int32_t pid,
                   const std::optional<ProjectSafety::ReturnPoint>& earlier, StackKind kind);

// Kind colours by key ("logic.drums"); -1 leaves the kind uncoloured.
using KindColourMap = std::map<std::string, std::int64_t>;

// The colour for one new stack: by its family's kind colour when kind
// colours are given (a value off Logic's palette gives the kind's default),
// else like its tracks when all of them land on one palette entry.
std::optional<std::pair<std::string, int>> stackColour(const std::string& name, const std::vector<FolderGroup>& groups,
                                                       const std::optional<KindColourMap>& kindColours,
                                                       const std::optional<std::map<std::string, int>>& trackColours);

struct StackColouring {
    std::vector<LogicTrackColor::Change> changes;
    std::optional<std::string> sentence;
};
// Colours the stacks the run made, verified and renamed, through Logic's
// colour window.
StackColouring colourNewStacks(const OrganizeResult& result, const std::vector<FolderGroup>& groups,
                               const std::optional<KindColourMap>& kindColours,
                               const std::optional<std::map<std::string, int>>& trackColours, int32_t pid);

// --- Stack membership read from Logic's track headers ------------------------

// The top-level tracks: every header number but the members of the open
// stacks, each shut, read and opened again. None when Logic cannot be
// brought in front, there is no tracks header, or a stack fails to shut or
// open again; then every stack it shut is tried once more, and `stillShut`
// names those that stay shut.
struct TopLevel {
    std::optional<std::set<int>> tracks;
    std::optional<std::string> stillShut;  // a sentence for the caller
};
TopLevel topLevelTracks(int32_t pid);
// The disclosure triangle of the header row numbered so; none without one.
std::optional<platform::AXElement> disclosureTriangle(int number, int32_t pid);
// Up to 20 looks, 0.08 s apart, for the triangle reading as wanted.
bool waitForTriangle(int number, bool open, int32_t pid);
// Yes, no, or none when the triangle or its value cannot be read.
std::optional<bool> isStackOpen(int32_t pid, int number);

}  // namespace StackOrganizer
}  // namespace tavrel

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/LogicRegionColor.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Organise/StackMembers.h"

namespace tavrel {

// Colours the tracks of the open Logic project by their kind: each track
// with a role gets the user's colour for its colour kind, each track stack
// the colour its members agree on, and then the regions of those tracks take
// their track's colour. Tracks already on the right swatch are left alone
// and counted. The clicking and reading back is Logic's colour operations';
// this decides what to colour, in which order, and how it is told.
// Synchronous: runs on its caller's background thread and drives Logic.
namespace KindColouring {

using Members = StackMembers::Map;
using Chosen = std::map<std::string, std::int64_t>;  // KindColours::chosen
using Target = LogicTrackColor::Target;

// What one colouring did.
struct Result {
    struct Seconds {
        double members = 0;  // finding stack members and planning
        double tracks = 0;   // colouring the tracks
        double regions = 0;  // colouring the regions and clearing the selection
        bool operator==(const Seconds&) const = default;
    };

    LogicTrackColor::Outcome outcome;
    std::set<int> stacks;                                  // the stacks that were to be coloured
    std::optional<LogicRegionColor::EveryRegion> regions;  // none when the region colouring did not run
    std::optional<std::string> stackProblem;               // why not every stack's members could be read
    int alreadyRight = 0;                                  // tracks and stacks that already showed their colour
    Seconds seconds;

    // The changes the track colouring made (also those before a stop).
    std::vector<LogicTrackColor::Change> changes() const;
    // True when no region colouring ran; otherwise whether it ended without
    // a stop, a mismatch, or a track whose regions it did not come to.
    bool regionsAgree() const;
    // The sentences for the user.
    std::string summary() const;

    bool operator==(const Result&) const = default;
};

// What a colouring would do, before it touches Logic.
struct Plan {
    std::vector<Target> tracks;  // in list order
    std::vector<Target> stacks;  // ascending
    std::set<int> tracksAlreadyRight;
    int stacksAlreadyRight = 0;

    bool empty() const { return tracks.empty() && stacks.empty(); }
    bool operator==(const Plan&) const = default;
};

inline constexpr std::string_view everyKindKeepsSentence =
    "Every kind is set to keep its own colour, so nothing was coloured.";
inline constexpr std::string_view noKindSentence = "No track has a kind to colour by.";
inline constexpr std::string_view notReadBackSentence = "The colours were not read back.";
inline constexpr double afterDeselectSeconds = 0.3;

// Pure: the changes to make and what is already right. Without members no
// stack is coloured.
Plan plan(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
          const std::optional<Members>& members);

// Logic's operations as a colouring uses them; tests hand in their own.
struct Drivers {
    // The members of every stack, reading the list through a fresh surface.
    std::function<StackMembers::Result(int32_t pid, int lastTrackNumber)> readMembers;
    // Colours the tracks, leaving Logic's selection to the caller.
    std::function<LogicTrackColor::Outcome(const std::vector<Target>& targets, int32_t pid)> colourTracks;
    std::function<LogicRegionColor::EveryRegion(const LogicRegionColor::TrackSet& tracks, int32_t pid)> colourRegions;
    // Deselects every track and region in Logic.
    std::function<void(int32_t pid)> clearSelection;

    // Logic's own.
    static Drivers logic();
};

// Colours the session. `members` as given by the caller is used as it is
// and no stack is opened or shut; without it they are read from Logic when
// there are stacks.
Result colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
              int32_t pid, const std::optional<Members>& members = std::nullopt);
Result colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles, const Chosen& chosen,
              int32_t pid, const std::optional<Members>& members, const Drivers& drivers);

}  // namespace KindColouring
}  // namespace tavrel

#pragma once

#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/BounceOptions.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

// Bouncing the regions of named tracks in place through Logic's File ›
// Bounce › Regions in Place, one track at a time: each bounce checked for
// new audio with sound in it, the new track (or an unchanged list), and the
// source regions as chosen. The first thing that does not check out halts
// the run. Synchronous; nothing here throws.
namespace TrackRegionsBouncer {

struct Step {
    std::string track;
    bool bounced = false;
    std::optional<std::string> newTrack;
    std::vector<std::string> newFiles;
    std::vector<std::string> notOffered;
    std::optional<std::string> note;

    Step() = default;
    explicit Step(std::string track) : track(std::move(track)) {}
    bool operator==(const Step&) const = default;
};

// What the list says about the track a bounce added.
struct Added {
    std::string name;
    std::size_t at = 0;  // its place in the list after the bounce
    bool operator==(const Added&) const = default;
};
struct Wrong {
    std::string text;
    bool operator==(const Wrong&) const = default;
};
using NewTrack = std::variant<Added, Wrong>;

struct Result {
    std::vector<Step> steps;
    bool halted = false;
    std::optional<std::string> haltReason;
    ProjectSafety::ReturnPoint returnPoint;
    double elapsedSeconds = 0;
    std::vector<std::string> filesWritten;
    std::vector<std::string> answered;

    std::string summary() const;
};

inline constexpr std::string_view stackUndoTitle = "Undo Close/Disclose Track Stack";

Result run(const std::vector<std::string>& tracks, const BounceOptions& options, int32_t pid,
           const std::optional<ProjectSafety::ReturnPoint>& passPoint, double limitSeconds);

// The list after against before: exactly one track added, the others in place.
NewTrack newTrackCheck(const std::vector<std::string>& before, const std::vector<std::string>& after);
// The source regions' muted flags before and after against the choice; none
// when they are as chosen (or nothing was in view).
std::optional<std::string> sourceRegionsCheck(const std::vector<bool>& before, const std::vector<bool>& after,
                                              BounceOptions::Source source);
// Every number above `after` one higher: a track was added right after it.
std::map<std::string, int> renumbered(const std::map<std::string, int>& numbers, int after);
std::vector<int> renumbered(const std::vector<int>& numbers, int after);

}  // namespace TrackRegionsBouncer
}  // namespace tavrel

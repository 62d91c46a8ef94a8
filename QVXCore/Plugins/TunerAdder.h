#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Puts a pitch-correction plug-in on Logic tracks that have none, one track
// after another through Logic's own interface: selects the track, inserts
// the plug-in into the next free effect slot of its strip, closes the window
// the insert opened and reports one line per track. Keeps no state; blocks
// its caller while it drives Logic.
namespace TunerAdder {

// One track handled.
struct Added {
    std::string track;  // the name it was passed with
    bool ok = false;    // the plug-in went in
    std::string said;   // "Pitch Correction added", "could not be selected", or the insert's sentence
    bool operator==(const Added&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Added& added);

// A Logic track by the number its list shows and its name.
struct Track {
    int number = 0;
    std::string name;
    bool operator==(const Track&) const = default;
};

// The plug-in to add: a name and the maker whose submenu holds it.
struct Choice {
    std::string name;
    std::optional<std::string> maker;
    bool operator==(const Choice&) const = default;
};

inline constexpr std::string_view addedSuffix = " added";
inline constexpr std::string_view notSelected = "could not be selected";
inline constexpr double closePauseSeconds = 0.4;
inline constexpr double trackPauseSeconds = 0.4;
inline constexpr int closeButtonBudget = 4000;

// Auto-Tune Artist by Antares when any installed name holds it (any case),
// else Logic's own Pitch Correction.
Choice choose(const std::set<std::string>& installedNames);

// The tracks, in order, whose name is not among the names.
std::vector<Track> tracksLacking(const std::vector<Track>& tracks, const std::set<std::string>& names);

// Adds the plug-in to each track in turn. `stop` is asked before each track
// (the first too); true ends the run with the records made so far.
std::vector<Added> add(const Choice& plugin, const std::vector<Track>& tracks, int32_t pid,
                       const std::function<bool()>& stop);

}  // namespace TunerAdder
}  // namespace tavrel

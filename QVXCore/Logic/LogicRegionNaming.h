#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/RegionSelection.h"

namespace tavrel {

// Names regions after their track with Logic's own Name Regions by Track
// Name: the tracks with regions in view together under one press where it
// can, then one track at a time for the rest, reading the names back.
// Synchronous, for background threads; nothing here throws.
namespace LogicRegionNaming {

// After a press: up to 20 reads, 0.1 s apart, until the names show.
inline constexpr int nameReads = 20;
inline constexpr double nameReadPauseSeconds = 0.1;

inline constexpr std::string_view commandTitle = "Name Regions by Track Name";

// What naming one track's regions came to.
struct Outcome {
    enum class Kind {
        named,            // `count` regions of the track; see `readBack`
        notSelectable,    // the regions could not be selected: `message`
        mismatch,         // regions read `read` and not `expected`
        noneInView,       // the track has no region in view
        commandNotFound,  // no tracks-area menu holds the command
        stopped,          // the drive stopped (Esc) before this track's press: `message`
    };

    Kind kind = Kind::noneInView;
    int64_t count = 0;
    // Named: every region was seen reading the wanted name afterwards. False
    // only for a track the shared press named with read-back off whose
    // regions did not (yet) show the name in the one read made then: Logic
    // was asked, nobody looked again.
    bool readBack = true;
    std::string message;
    std::string expected;
    std::vector<std::string> read;

    static Outcome named(int64_t count, bool readBack = true) { return {Kind::named, count, readBack, {}, {}, {}}; }
    static Outcome notSelectable(std::string message) {
        return {Kind::notSelectable, 0, true, std::move(message), {}, {}};
    }
    static Outcome mismatch(std::string expected, std::vector<std::string> read) {
        return {Kind::mismatch, 0, true, {}, std::move(expected), std::move(read)};
    }
    static Outcome noneInView() { return {}; }
    static Outcome commandNotFound() { return {Kind::commandNotFound, 0, true, {}, {}, {}}; }
    static Outcome stopped(std::string sentence) { return {Kind::stopped, 0, true, std::move(sentence), {}, {}}; }

    bool is(Kind k) const { return kind == k; }
    // Named (read back or not) or nothing in view.
    bool isFine() const { return kind == Kind::named || kind == Kind::noneInView; }
    // Named and seen so.
    bool confirmed() const { return kind == Kind::named && readBack; }
    // Whether a press of the command went before this outcome.
    bool followsPress() const { return kind == Kind::named || kind == Kind::mismatch; }

    // One sentence about the track, e.g.
    //   Track 3: 2 region(s) named after the track and read back.
    //   Track 3: Logic was asked to name its 2 region(s) after the track; not read back.
    //   Track 3's regions read "Kick", "Old" instead of "Snare"; Edit › Undo in Logic takes the naming back.
    std::string describe(int64_t track) const;

    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// The wanted name of each track: the track's own name, compared exactly.
using WantedNames = std::map<int64_t, std::string>;

struct RunResult {
    // One entry for every track given.
    std::map<int64_t, Outcome> outcomes;
    // Presses of the naming command.
    int64_t presses = 0;
    // The sentence of a stop by the user; the tracks it left are `stopped`.
    std::optional<std::string> stopped;

    // Named and seen so; named without a look; ascending.
    std::vector<int64_t> confirmedTracks() const;
    std::vector<int64_t> unconfirmedTracks() const;
    // Every track named and confirmed, or without regions in view.
    bool allConfirmed() const;

    // Sentences for the user saying what was named and read back, what was
    // only asked of Logic, and what failed or was left.
    std::string summary() const;

    bool operator==(const RunResult&) const = default;
};

// Named with the count of the track's regions when every one reads the
// wanted name exactly; mismatch with the names read when any differs;
// noneInView when the track has no region in the list.
Outcome checkNames(int64_t track, const std::string& wanted, const std::vector<LogicRegions::Region>& regions);

// Names one track's regions: selects exactly them, presses the command and
// reads the names back (always, whatever the verification mode). The
// regions are left selected.
Outcome nameTrack(int64_t track, const std::string& wanted, int32_t pid);

// Names the regions of every given track: one shared press for two or more
// tracks with regions in view, then one track at a time for whatever it did
// not name. With read-back off the shared press is checked by one read made
// at once; a track whose regions do not show the name in it is recorded
// named but unconfirmed.
RunResult run(const WantedNames& wanted, int32_t pid);

}  // namespace LogicRegionNaming
}  // namespace tavrel

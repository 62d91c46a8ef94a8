#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "QVXCore/Logic/RegionColourCheck.h"

namespace tavrel {

// Colours the regions of one track at a time like the track: selects exactly
// its regions, presses Color Regions by Track Color, waits for the strips to
// change, deselects them and reads every region's colour back against the
// track header's, whatever the verification mode. For the diagnostics
// commands. Synchronous, for background threads; nothing here throws.
namespace LogicRegionColor {

// Colours within this distance (largest channel difference) are the same
// here: no change while waiting, a match when checking.
inline constexpr int oneTrackTolerance = 4;
// Waiting for the change: up to 20 reads, 0.15 s apart; checking: up to 12.
inline constexpr int changeReads = 20;
inline constexpr int checkReads = 12;
inline constexpr double oneTrackPauseSeconds = 0.15;

// What colouring one track's regions came to.
struct Outcome {
    enum class Kind {
        coloured,         // `count` regions read like the track
        notSelectable,    // the regions could not be selected: `message`
        mismatch,         // the track read `track`, its regions `regions` ("#RRGGBB"; "-" unread)
        noneInView,       // the track has no region in view
        commandNotFound,  // no tracks-area menu holds the command
        stopped,          // the drive stopped (Esc) before the press: `message`
    };

    Kind kind = Kind::noneInView;
    int64_t count = 0;
    std::string message;
    std::string track;
    std::vector<std::string> regions;

    static Outcome coloured(int64_t count) { return {Kind::coloured, count, {}, {}, {}}; }
    static Outcome notSelectable(std::string message) { return {Kind::notSelectable, 0, std::move(message), {}, {}}; }
    static Outcome mismatch(std::string track, std::vector<std::string> regions) {
        return {Kind::mismatch, 0, {}, std::move(track), std::move(regions)};
    }
    static Outcome noneInView() { return {}; }
    static Outcome commandNotFound() { return {Kind::commandNotFound, 0, {}, {}, {}}; }
    static Outcome stopped(std::string sentence) { return {Kind::stopped, 0, std::move(sentence), {}, {}}; }

    bool is(Kind k) const { return kind == k; }
    bool isFine() const { return kind == Kind::coloured || kind == Kind::noneInView; }

    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// One track's colour as its header shows it (none when unreadable) and the
// strip colours of its regions in view, in order.
struct RegionColours {
    std::optional<RGB> track;
    std::vector<RGB> regions;
    bool operator==(const RegionColours&) const = default;
};

// Reads the track's header colour and its regions' strip colours from one
// capture of Logic's window; no colour and no regions when the header row
// or the capture is missing.
RegionColours readRegionColours(int64_t track, int32_t pid);

// Colours one track's regions and reads them back. After the press the
// regions are left deselected.
Outcome colourTrack(int64_t track, int32_t pid);

// What colouring a list of tracks one by one came to.
struct TracksColoured {
    int64_t regionsColoured = 0;
    int64_t tracksColoured = 0;
    int64_t tracksWithoutRegions = 0;
    // Why the list ended early; none when every track was handled.
    std::optional<std::string> stopped;
    // After the user's stop: the tracks not pressed for, in list order.
    std::vector<int64_t> notColoured;

    bool operator==(const TracksColoured&) const = default;
};

// Handles the tracks in the list's order; a track without regions in view is
// counted and passed, any other failure (or the user's stop) ends the list
// and leaves the rest untouched.
TracksColoured colourTracks(const std::vector<int64_t>& tracks, int32_t pid);

// "Coloured 5 region(s) on 2 track(s) like their track, each read back; 1
// track(s) had no region in view, then stopped: ….": ", each read back" in
// verification mode only.
std::string colourTracksSummary(const TracksColoured& result);

}  // namespace LogicRegionColor
}  // namespace tavrel

#pragma once

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Finds the tracks of the open Logic project that hold no regions and
// deletes the ones the user chose, through Logic's menus. Before anything
// is deleted every chosen track must still stand in the list under its
// number and name, Logic's Edit › Select Tracks › Unused must pick it, no
// region of it may show, and Logic's selection must be exactly the chosen
// tracks right before Track › Delete Track; afterwards the list must read
// back as expected. Synchronous, for background threads; nothing throws.
namespace EmptyTracks {

// A track the user may choose to delete, identified by its number.
struct Candidate {
    int number = 0;  // as Logic shows it
    std::string name;
    bool mayBeBus = false;  // the name holds a bus word

    int id() const { return number; }
    bool operator==(const Candidate&) const = default;
};

// How a deletion went.
class Outcome {
public:
    enum class Kind { deleted, refused, mismatch };

    // That many tracks were deleted and the list read back as expected.
    static Outcome deleted(int64_t count) { return Outcome(Kind::deleted, count, {}); }
    // Nothing was deleted; the sentence says why.
    static Outcome refused(std::string sentence) { return Outcome(Kind::refused, 0, std::move(sentence)); }
    // Deleted, but the list did not read back as expected; the sentence
    // says so and names Edit › Undo.
    static Outcome mismatch(std::string sentence) { return Outcome(Kind::mismatch, 0, std::move(sentence)); }

    Kind kind() const { return kind_; }
    int64_t count() const { return count_; }
    const std::string& sentence() const { return sentence_; }
    // "deleted(3)", "refused(…)", "mismatch(…)".
    std::string description() const;

    bool operator==(const Outcome&) const = default;

private:
    Outcome(Kind kind, int64_t count, std::string sentence) : kind_(kind), count_(count), sentence_(std::move(sentence)) {}
    Kind kind_;
    int64_t count_;
    std::string sentence_;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// Whole lower-case letter runs that mark a bus, a return or an effect track.
inline constexpr std::array<std::string_view, 22> busWords{
    "bus",  "buss", "aux",  "return", "send",  "reverb", "verb", "delay", "echo",   "sidechain", "sc",
    "parallel", "fx", "sfx", "room", "hall", "plate",  "master", "group", "sub", "submix", "stem"};

// Limits of the track-list reads and of bringing tracks on screen.
inline constexpr int readBackReads = 6;
inline constexpr double readBackPauseSeconds = 0.4;
inline constexpr int scrollSteps = 400;
inline constexpr int maxPagesDown = 12;

// The scan's tracks that are no stacks and hold no region, in order.
std::vector<Candidate> candidates(const std::vector<LiveTrack>& tracks, const std::set<int>& withRegions);

// Whether a whole run of letters of the name is a bus word ("FX 2" yes,
// "Effects" no).
bool mayBeBus(std::string_view name);

// Deletes exactly the candidates from the project Logic shows, or refuses
// with "Nothing was deleted." Waits for the user to keep still before each
// change and stops on Esc.
Outcome deleteTracks(const std::vector<Candidate>& chosen, int32_t pid);

// Scrolls and pages until the rows of all the numbers are on screen
// together; false when the smallest cannot be scrolled into view, otherwise
// whether they all are at the end.
bool bringOnScreen(const std::set<int>& numbers, TrackListSurface& surface);
// Whether every number is among the rows on screen.
bool allOnScreen(TrackListSurface& surface, const std::set<int>& numbers);

// The track's number once the others were deleted; none when it was one.
std::optional<int> numberAfterDeleting(int number, const std::set<int>& deleted);
// The names whose 0-based positions are not in the set, in order.
std::vector<std::string> namesAfterDeleting(const std::vector<std::string>& names,
                                            const std::set<std::size_t>& positions);

}  // namespace EmptyTracks
}  // namespace tavrel

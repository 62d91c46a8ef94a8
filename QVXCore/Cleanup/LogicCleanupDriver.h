#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Cleanup/LogicPlan.h"
#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// Cleaning Logic tracks with Logic's own tools: Remove Silence, the Region
// inspector's gain and fades, each change read back and recorded by the
// title Logic's Undo item shows after it, and taking those changes back.
// Synchronous, for one background task at a time; nothing here throws:
// results carry finished sentences.
namespace LogicCleanupDriver {

using platform::AXElement;

// --- The track list ----------------------------------------------------------

// Pages until the track's row is on screen, opening (at most 8) shut stacks
// that hide it when `onOpened` is given, each reported.
inline bool scrollToTrack(int number, TrackListSurface& surface, const TrackListReader::OnOpened& onOpened = {},
                          int pageLimit = 400) {
    return TrackListReader::scrollToTrack(number, surface, onOpened, pageLimit);
}
// Shuts the stacks again, newest first; the numbers that did not shut.
inline std::vector<int> shutStacks(const std::vector<int>& numbers, TrackListSurface& surface) {
    return TrackListReader::shutStacks(numbers, surface);
}
std::vector<ListRow> rowsOnScreen(const std::vector<ListRow>& rows);

// Posts a real click on the track's header, at the first spot along its
// vertical middle (6 points in, every 14 points) where the header itself,
// not one of its buttons or fields, is hit; only when the user keeps still
// and Logic's window is the one under the spot. True when the click was posted.
bool clickTrackHeader(int number, int32_t pid);
inline constexpr double headerInset = 6;
inline constexpr double headerStep = 14;

// --- Regions ------------------------------------------------------------------

std::vector<LogicRegions::Region> readSelection(int32_t pid);
std::vector<LogicRegions::Region> selectedRegions(const std::vector<LogicRegions::Region>& regions);
// The same regions by track and name, whatever their order, place or muting.
bool sameSelection(const std::vector<LogicRegions::Region>& a, const std::vector<LogicRegions::Region>& b);

// --- Remove Silence -----------------------------------------------------------

struct FoundCommand {
    AXElement item;
    std::string where;             // "menu bar" or "Tracks area › Functions"
    std::function<void()> close;   // closes the menu it was found in
};
std::optional<FoundCommand> findRemoveSilence(int32_t pid);

struct Choice {
    enum class Kind { chosen, notFound, greyedOut, failed };
    Kind kind = Kind::chosen;
    std::string sentence;
};
Choice chooseRemoveSilence(int32_t pid, int trackNumber, bool usersSelection);

// The Undo title after the change, or the sentence that says why not.
struct StripResult {
    std::optional<std::string> undoTitle;
    std::optional<std::string> failure;
    bool ok() const { return undoTitle.has_value(); }
};
StripResult removeSilence(const Cleanup::StripSilence& settings, int32_t pid, int trackNumber, bool usersSelection,
                          const std::set<int>& tracks);
// The Remove Silence window's threshold when its slider reads negative dB.
double thresholdInDb(double percent);

// --- Gain and fades -------------------------------------------------------------

struct GainAndFades {
    enum class Kind { set, skipped, failed };
    Kind kind = Kind::set;
    std::vector<std::string> undoTitles;  // set
    std::string sentence;                 // skipped, failed
};
GainAndFades setGainAndFades(std::optional<double> gainDb, std::optional<double> fadeInMs,
                             std::optional<double> fadeOutMs, int32_t pid);
// The number in a control's text: "−3.0 dB" reads -3.
std::optional<double> readNumberText(std::string text);
// The shortest decimal text that reads back the same, with at least one
// decimal: "-3.5", "10.0".
std::string decimalText(double value);

// --- Runs -------------------------------------------------------------------------

struct TrackOutcome {
    int trackNumber = 0;
    std::string trackName;
    bool stripped = false;
    bool gainSet = false;
    bool fadesSet = false;
    std::string detail;
    bool operator==(const TrackOutcome&) const = default;
};

struct Result {
    std::vector<TrackOutcome> outcomes;
    bool halted = false;
    std::optional<std::string> haltReason;
    std::vector<std::string> undoSteps;  // oldest first
    bool savedBefore = false;
    bool operator==(const Result&) const = default;
};

using Progress = std::function<void(std::size_t index, const TrackOutcome& outcome)>;

Result cleanTracks(const std::vector<Cleanup::LogicPlan>& plans, int32_t pid, const Progress& progress = {});
Result cleanSelectedRegions(const Cleanup::LogicPlan& plan, const std::vector<LogicRegions::Region>& selection,
                            int32_t pid);

// Takes recorded steps back, newest first, each only while Edit › Undo reads
// exactly its title. The steps taken back, and why it stopped early.
struct UndoReport {
    int taken = 0;
    std::optional<std::string> stopped;
    bool operator==(const UndoReport&) const = default;
};
UndoReport undoSteps(const std::vector<std::string>& steps, int32_t pid);
inline UndoReport undoSteps(const Result& result, int32_t pid) { return undoSteps(result.undoSteps, pid); }

inline constexpr double undoPauseSeconds = 0.4;
inline constexpr double selectPauseSeconds = 0.3;

}  // namespace LogicCleanupDriver
}  // namespace tavrel

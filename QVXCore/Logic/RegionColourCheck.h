#pragma once

#include "Platform/System/Geometry.h"
#include "QVXCore/Accessibility/WindowPixels.h"
#include "QVXCore/Logic/LogicRegionColorRecord.h"
#include "QVXCore/Logic/RegionSelection.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrel {

// Region colours as Logic's main window shows them: a region's colour from a
// thin strip along its top, a track's from the left end of its header row,
// both read from one capture of the window. On top of that: pressing Color
// Regions by Track Color and watching it land, comparing regions with their
// tracks, the read-back with retries, and clearing Logic's selection.
// Synchronous, for background threads; nothing here throws.
namespace LogicRegionColor {

using RGB = WindowPixels::RGB;
using TrackSet = LogicRegionNaming::TrackSet;

// A region reads like its track up to this colour distance (the largest
// channel difference).
inline constexpr int matchDistance = 12;

// The strip: 1.5 points in from both ends and below the top, one point
// high; under 3 points wide it is not read; over 16 points both ends move in
// by a further 20 % of the width, away from the rounded corners and the
// region's name.
inline constexpr double stripInset = 1.5;
inline constexpr double narrowestStrip = 3;
inline constexpr double widestFullStrip = 16;
inline constexpr double wideStripShare = 0.2;
// Another region of the track starts "next" only this far right of a
// region's left edge.
inline constexpr double nextRegionSlack = 0.5;

// A track's colour: the most frequent colour within 2 points of the point 5
// points right of its header row's left edge, at its vertical middle.
inline constexpr double headerSampleInset = 5;
inline constexpr double headerSampleRadius = 2;

// Steady colours: up to 8 more reads, 0.12 s apart, until two agree.
inline constexpr int steadyReads = 8;
inline constexpr double steadyPauseSeconds = 0.12;
// The landing watch: up to 20 reads 0.15 s apart after each of at most two
// presses.
inline constexpr int landingReads = 20;
inline constexpr double landingPauseSeconds = 0.15;
inline constexpr int pressAttempts = 2;
// A read-back compares up to 3 times, 0.6 s apart, while regions mismatch.
inline constexpr int comparisons = 3;
inline constexpr double comparisonPauseSeconds = 0.6;
// Detail lines one comparison pass writes at most.
inline constexpr std::size_t detailLinesPerPass = 6;
inline constexpr double clearSelectionPauseSeconds = 0.3;

inline constexpr std::string_view commandTitle = "Color Regions by Track Color";
// The stop when the command is missing before any press.
inline constexpr std::string_view commandMissingSentence =
    "Logic's Functions menu has no \"Color Regions by Track Color\".";
// The stop when the headers or the window's pixels cannot be read.
inline constexpr std::string_view windowUnreadableSentence = "Logic's window could not be read back.";

// A region's strip colour, the strip ending before the next region of the
// same track when one starts first; none when too narrow or outside the
// capture.
std::optional<RGB> stripColourBefore(std::optional<double> nextStart, const platform::ScreenRect& frame,
                                     const WindowPixels& pixels);
std::optional<RGB> stripColour(const platform::ScreenRect& frame, const WindowPixels& pixels);

// A track's colour from its header row's frame; none outside the capture.
std::optional<RGB> trackColour(const platform::ScreenRect& rowFrame, const WindowPixels& pixels);

// The strip colours of every region in view whose frame and strip can be
// read, in region order; empty without a capture.
std::vector<RGB> stripColours(int32_t pid);
// The same once two reads in a row agree (or after 9 reads, the last).
std::vector<RGB> steadyStripColours(int32_t pid);

// Presses Color Regions by Track Color (up to twice) and watches the strips
// change, updating presses, landed, landedAfterMs and stopped. A command
// missing before any press of the record clears Logic's selection and stops;
// missing after one, the record is left as it was. Gives whether the command
// was pressed in this call.
bool pressAndWait(int32_t pid, EveryRegion& record);

// Compares region colours with their tracks' (only the regions of `tracks`
// when given) into a fresh record: checked, matching, unreadable,
// mutedSkipped, mismatched and mismatchDetail, or stopped when the window
// cannot be read. Selected regions are passed over: their strips show the
// selection, not their colour. So are the regions of rows Logic holds beyond
// the visible part of the list: nothing of theirs is drawn where they lie.
void checkAgainstTracks(const std::optional<TrackSet>& tracks, int32_t pid, EveryRegion& record);

// Clears the selection, then compares (again while regions mismatch) and
// adds the last comparison to the record, marking it compared; a comparison
// that stops copies its stop into the record instead.
void readBack(const std::optional<TrackSet>& tracks, int32_t pid, EveryRegion& record);

// Selects no track through the tracks header (when found), presses Edit >
// Select > Deselect All and pauses 0.3 s. Best effort.
void clearSelection(int32_t pid);

}  // namespace LogicRegionColor
}  // namespace tavrel

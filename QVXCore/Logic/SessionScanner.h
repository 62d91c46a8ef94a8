#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Turns the project open in Logic into a SessionScan: checks that Logic runs
// and may be driven, brings it forward only when its track list cannot be
// reached otherwise, works out which project file is open and how many
// tracks it records, reads the whole track list, optionally asks Logic which
// tracks are unused, and says in finished sentences what could not be read.
// The session is left as it was found. Keeps no state; every operation
// blocks its (background) caller for the whole scan and never throws.
namespace SessionScanner {

// How the track list is found in Logic's window.
inline constexpr std::string_view anchorStrategy = "AXGroup description == \"Tracks header\"";
inline constexpr double bringForwardSeconds = 4.0;
inline constexpr TrackListReader::Limits readerLimits{120, 1000, 150};
// Share of rows with a name and a readable Mute or Solo state.
inline constexpr double trackHeaderShare = 0.8;
inline constexpr double pauseBetweenScansSeconds = 0.4;

// Step timings.
inline constexpr std::string_view projectFileStep = "scan: read the project file";
inline constexpr std::string_view wholeListStep = "scan: the whole list read (all of the above within)";
inline constexpr std::string_view unusedStep = "scan: ask Logic which tracks are unused";

// openFolders: open shut stacks (and recall them from the folder memory)
// and show hidden tracks when numbers are missing. findUnused: ask Logic's
// Select Tracks › Unused which tracks hold content. readColours: capture row
// colours, only when screen recording is already allowed.
SessionScan scan(bool openFolders, bool findUnused, bool readColours);

// Scans until one is complete, at most `attempts` times (at least once),
// 0.4 s apart, and stops early when Esc was pressed. Gives the first
// complete scan, else the best one: a scan without failure over one with,
// then the one with more tracks (the earlier on a tie).
using ScanFunction = std::function<SessionScan(bool openFolders, bool findUnused)>;
SessionScan scanUntilComplete(int attempts, bool openFolders, bool findUnused, const ScanFunction& scanFunction);

// --- The parts of a scan, exposed so they can be checked on their own ---------

// The project file as the scan found it.
struct Project {
    std::optional<std::filesystem::path> url;
    std::optional<std::string> name;
    std::optional<int> trackCount;  // none: unknown
    bool confirmed = false;
};

// What the unused-tracks step found out.
struct Content {
    std::optional<std::set<int>> unusedAnswer;  // Logic's pick; none when Logic did not answer
    std::set<int> regionsFallback;              // tracks showing regions, when it did not
    // The sentence of a pick whose selection before was not put back.
    std::optional<std::string> selectionNotRestored;
};

// Locates the open project from Logic's main window (its document when that
// file exists, else the locator) and reads its track count.
Project locateProject(int32_t pid, const platform::AXElement& mainWindow);

// The reader's callback: asks Logic's Select Tracks › Unused with the
// selection the rows show, falls back to the regions in view when Logic
// does not answer. Does nothing when findUnused is off.
void askWhichAreUnused(TrackListSurface& surface, const std::vector<ListRow>& rows, bool findUnused, int32_t pid,
                       Content& content);

// The rows, sorted by number, as LiveTracks.
std::vector<LiveTrack> liveTracks(const TrackListReader::Result& reading);

// At least one track, and at least 80% of them with a name and a readable
// Mute or Solo state.
bool looksLikeTrackHeaders(const std::vector<LiveTrack>& tracks);

// The record of a reading that was not aborted: tracks, content, the folder
// memory's content set (when memoryKey is given), warnings after
// `startWarnings`, the track-header test and completeness.
SessionScan fromReading(const TrackListReader::Result& reading, const Project& project,
                        std::vector<std::string> startWarnings, bool openFolders, const Content& content,
                        const std::optional<std::string>& memoryKey, double elapsedSeconds);

}  // namespace SessionScanner
}  // namespace tavrel

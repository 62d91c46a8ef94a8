#pragma once

#include "QVXCore/Logic/LiveTrack.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// What one reading of Logic's track list gave the rest of the system. A plain
// value; readers test `failure` before `complete`.
struct SessionScan {
    std::vector<LiveTrack> tracks;  // ascending track number
    std::optional<int> projectTrackCount;  // from the project file on disk
    std::optional<std::string> projectName;  // bundle name without extension
    std::optional<std::filesystem::path> projectURL;
    std::vector<int> collapsedFolders;  // left shut, members missing from tracks
    std::optional<std::string> anchorStrategy;  // how the list was found
    bool fingerprintPassed = false;  // the rows look like track headers
    double elapsedSeconds = 0;
    std::vector<std::string> warnings;  // finished sentences, in order
    std::optional<std::string> failure;  // none means success
    std::vector<int> foldersOpened;
    std::optional<bool> foldersRestored;  // none when nothing was opened
    std::set<int> tracksWithRegions;
    bool contentFromDAW = false;  // regions rest on Logic's own answer
    bool complete = true;
    // Incomplete only because stacks were left shut in a scan that was not
    // asked to open them: scanning again cannot change that.
    bool shortOnlyOfShutStacks = false;
    int attempts = 1;

    SessionScan(std::vector<LiveTrack> tracks, std::optional<int> projectTrackCount,
                std::optional<std::string> projectName, std::optional<std::filesystem::path> projectURL,
                std::vector<int> collapsedFolders, std::optional<std::string> anchorStrategy,
                bool fingerprintPassed, double elapsedSeconds, std::vector<std::string> warnings,
                std::optional<std::string> failure);

    // One line for the user: the failure itself, else how many tracks were
    // read against the project file's count.
    std::string summary() const;
};

}  // namespace tavrel

#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavrel {

// One track of a session scan, as read from Logic's track list. An in-memory
// value: copied on assignment, never stored.
struct LiveTrack {
    int trackNumber = 0;  // Logic's number; also the identity
    std::string name;
    bool isFolder = false;
    bool folderCollapsed = false;  // still shut when the read ended
    std::optional<bool> muted;
    std::optional<bool> soloed;
    std::optional<bool> recordEnabled;
    std::optional<bool> hasFocus;
    bool hidden = false;  // read only because hidden tracks were shown
    std::optional<int> color;  // 0xRRGGBB from window pixels
    std::optional<int> parentFolder;  // innermost folder holding the track
    bool wasCollapsed = false;  // a folder that was shut when the scan began

    LiveTrack() = default;
    LiveTrack(int trackNumber, std::string name, bool isFolder, bool folderCollapsed,
              std::optional<bool> muted, std::optional<bool> soloed, std::optional<bool> recordEnabled,
              std::optional<bool> hasFocus)
        : trackNumber(trackNumber),
          name(std::move(name)),
          isFolder(isFolder),
          folderCollapsed(folderCollapsed),
          muted(muted),
          soloed(soloed),
          recordEnabled(recordEnabled),
          hasFocus(hasFocus) {}

    int id() const { return trackNumber; }

    bool operator==(const LiveTrack&) const = default;
};

}  // namespace tavrel

#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/ReturnPoint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a run bouncing named Logic tracks one at a time keeps from its start
// to its end, and the start and end they share: the return point (room for
// four undo steps a track and two more), the dialog answerer given its turns
// during the waits, the saved-state checks, the first read of the track list
// into numbers by unique name, and the stacks opened on the way, shut again
// at the end. BounceInPlace and TrackRegionsBouncer build their runs on it.
class LogicBounceRun {
protected:
    LogicBounceRun(int32_t pid, double limitSeconds, std::size_t trackCount);

    // Before the first track: none when the run may go on (the project
    // identified, Logic brought forward, the list read), else the sentence
    // the run halts with. The pass point lets a project that reads unsaved
    // through when it covers this one.
    std::optional<std::string> begin(const std::optional<ProjectSafety::ReturnPoint>& passPoint);
    // The whole list read again into `numbers_`.
    void readNumbers();
    // The stacks the run opened are shut again, also after Esc.
    void shutOpenedStacks();
    void noteOpened(int number) { opened_.push_back(number); }
    double elapsedSeconds() const;

    int32_t pid_;
    double limit_;
    platform::MonoTime start_;
    DAWAnswerer answerer_;
    AXTrackListSurface surface_;
    ProjectSafety::ReturnPoint point_;
    std::filesystem::path project_;
    std::map<std::string, int> numbers_;
    std::vector<int> opened_;
};

}  // namespace tavrel

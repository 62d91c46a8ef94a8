#pragma once

#include "Platform/System/Geometry.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a drag-based reorder needs of a DAW: the movable (top-level) tracks in
// list order, where each one's row or strip is on screen, and the few actions
// around a drag. Indexes are 0-based positions in the list the latest
// readNames gave; rowFrames and reveal read the DAW again and assume the list
// has not changed since. Coordinates are global screen points, y downwards.
class TrackMoveSurface {
public:
    virtual ~TrackMoveSurface() = default;

    // The DAW's name as messages show it.
    virtual std::string dawName() const = 0;
    // The names of the movable tracks, or why they could not be read.
    virtual std::expected<std::vector<std::string>, std::string> readNames() = 0;
    // For each name of the latest readNames, its row's frame when on screen.
    virtual std::vector<std::optional<platform::ScreenRect>> rowFrames() = 0;
    // Brings the row at the index into view; whether it is on screen after.
    virtual bool reveal(int index) = 0;
    virtual bool bringToFront() = 0;
    // Where the row with that frame is grabbed.
    virtual platform::ScreenPoint dragPoint(bool horizontal, const platform::ScreenRect& frame) = 0;
    // Undoes the DAW's last change when it is a move of ours; whether
    // something was undone.
    virtual bool undoLast() = 0;
    virtual int32_t pid() const = 0;

protected:
    TrackMoveSurface() = default;
    TrackMoveSurface(const TrackMoveSurface&) = default;
    TrackMoveSurface& operator=(const TrackMoveSurface&) = default;
};

}  // namespace tavrel

#pragma once

#include "Platform/System/Geometry.h"
#include "QVXCore/Organise/TrackMoveSurface.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrel {

// Moves one track of a DAW's list the way a user would: grabs its row and
// drags it slowly to the edge of the row it is to land before, stepping to
// the edge of the view (so the DAW scrolls) while the place is off screen.
// It never checks where the track landed; the caller reads the list back.
namespace SlowDrag {

inline constexpr int steps = 12;
inline constexpr double holdSeconds = 0.5;
inline constexpr double settleBeforePressSeconds = 0.15;
inline constexpr double stepPauseSeconds = 0.06;
inline constexpr double beforeReleaseSeconds = 0.3;
inline constexpr double afterDragSeconds = 0.6;
inline constexpr double edgeInset = 3;
inline constexpr int maxPasses = 40;
// The longest wait for the user to keep still before one drag; a drive
// that cannot get a still moment gives up rather than drag under the user's
// hand.
inline constexpr double stillLimitSeconds = 30;

// Whether the point may be pressed on: checked right before the button goes
// down, so a window that came over the DAW meanwhile stops the drag.
using PointCheck = std::function<bool(platform::ScreenPoint)>;

// Posts one drag with the system's own mark: move, 0.15 s, button down, the
// hold, `steps` dragged steps 0.06 s apart, 0.3 s, button up. When `check`
// is given and refuses either end before the button goes down, nothing more
// is posted and it gives false.
bool drag(int steps, platform::ScreenPoint start, platform::ScreenPoint end, double holdSeconds,
          const PointCheck& check = {});

// The process whose element is at the point; none when nothing is found.
std::optional<int32_t> ownerAt(platform::ScreenPoint point);

// Moves the track at `from` to before the track at `to` (after the last one
// when `toEnd`) in a list of `count` tracks. None on success, else a sentence.
// Waits for the user to keep still before each drag and puts the pointer
// back where it was after the move.
std::optional<std::string> move(int from, int to, bool toEnd, int count, TrackMoveSurface& surface);

}  // namespace SlowDrag
}  // namespace tavrel

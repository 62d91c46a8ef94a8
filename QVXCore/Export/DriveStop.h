#pragma once

#include "Platform/System/Clock.h"

#include <optional>
#include <string_view>

namespace tavrel {

// The user's stop request for DAW drives (Esc, or the Stop command). Every
// drive checks it at its own points; the time itself matters only as "set".
// All state sits behind one process-wide lock.
namespace DriveStop {

inline constexpr std::string_view message = "Stopped: you pressed Esc.";

// When the stop was first asked for during the running drive; none otherwise.
std::optional<platform::WallTime> pressedAt();
bool isPressed();
inline bool wasPressed() { return isPressed(); }

// Records the current time unless a press is already recorded.
void press();
// Forgets a recorded press.
void reset();

// A press belongs to the drive it stopped. Readers only look at it, so the
// outermost drive clears it when it ends: the ways back (Undo, reverting,
// the next save) must not find the stop of the run they take back. The
// drive that starts clears a stale one too. A drive started while another
// is running (a scan inside a tidy) keeps the press, because it is the
// outer drive's stop too, and so does its end.
void beginDrive();
void endDrive();
int activeDrives();

// Opens a drive for one scope.
class Drive {
public:
    Drive() { beginDrive(); }
    ~Drive() { endDrive(); }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;
};

// Putting back, for one scope, what a drive changed on its way (shutting the
// stacks it opened, hiding the tracks it showed): the press that stopped the
// drive does not stop the putting back, a new press does. The drive's stop
// reads as pressed again afterwards.
class PuttingBack {
public:
    PuttingBack();
    ~PuttingBack();
    PuttingBack(const PuttingBack&) = delete;
    PuttingBack& operator=(const PuttingBack&) = delete;

private:
    std::optional<platform::WallTime> held_;
};

// Clears the press and the drive count; tests only.
void resetForTests();

}  // namespace DriveStop
}  // namespace tavrel

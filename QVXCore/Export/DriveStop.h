#pragma once

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Logic/ActionMarks.h"

#include <optional>
#include <string_view>

namespace tavrel {

// The user's stop request for DAW drives (Esc, or the Stop command). Every
// drive checks it at its own points; the time itself matters only as "set".
// All state sits behind one process-wide lock.
namespace DriveStop {

inline constexpr std::string_view message = "Stopped: you pressed Esc.";
// The mark the system's own key events carry; an Esc with it is never the
// user's.
inline constexpr int64_t marker = ActionMarks::ownEventMarker;
// An unmarked Esc this soon after a key of our own may be its echo.
inline constexpr double ownKeyEchoSeconds = 0.3;
// How often a pause looks for a press.
inline constexpr double pausePollSeconds = 0.05;

// When the stop was first asked for during the running drive; none otherwise.
std::optional<platform::WallTime> pressedAt();
bool isPressed();
inline bool wasPressed() { return isPressed(); }

// Records the current time unless a press is already recorded.
void press();
// Forgets a recorded press.
void reset();

// Notes that the system is about to post a key of its own.
void notePostedKey();
// Whether an observed Esc is the user's: never one with the marker, else
// only when no key of ours was posted in the last 0.3 seconds. The polling
// watcher passes no event.
bool isUserEsc(const std::optional<platform::InputEvent>& event);
// Waits `seconds` on the injected clock, looking for a press every 0.05 s:
// true when the time ran out without one, false as soon as one is recorded.
bool pause(double seconds);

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

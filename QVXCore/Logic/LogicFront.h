#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// Brings Logic forward with its project window in front, and tells a locked
// screen apart from a window that cannot be reached. Keeps no state. Every
// operation blocks the calling thread; any thread may call, and none of them
// waits on the main thread.
namespace LogicFront {

// The time limit most callers give bringForward.
inline constexpr double defaultLimitSeconds = 4.0;

// AXFrontmost of Logic's application element; when that cannot be read,
// whether Logic's running application is active (false when not running).
bool isFrontmost(int32_t pid);

// Whether Logic's application element has a main window.
bool hasMainWindow(int32_t pid);

// Activates Logic and sets AXFrontmost on its application element. Does
// nothing when no running application has the process id.
void raise(int32_t pid);

// True when Logic is frontmost with a main window within the limit. Waits
// for the user to keep still before raising a Logic that is not in front;
// re-activates once after 0.8 s and picks the project window from the
// Window menu once after 1.2 s when those are still missing.
bool bringForward(int32_t pid, double limitSeconds = defaultLimitSeconds);

// True at once when Logic reads frontmost; otherwise bringForward.
bool ensureFront(int32_t pid, double limitSeconds = defaultLimitSeconds);

// Presses the project window's entry of Logic's Window menu (the only entry
// with " - " in its title, else the marked one of several); whether the
// press went through (-25204 counts as done).
bool showProjectWindow(int32_t pid);

// Whether the user's screen is locked.
bool screenIsLocked();

// The sentence for a failed bringForward: the locked screen, or the
// unreachable window.
std::string unreachableMessage();

}  // namespace LogicFront

}  // namespace tavrel

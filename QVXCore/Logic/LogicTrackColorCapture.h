#pragma once

#include "Platform/System/Geometry.h"
#include "Platform/WindowServer/WindowServer.h"
#include "QVXCore/Accessibility/WindowPixels.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What Logic's track colouring uses to look at and click into Logic's
// window: a capture of the window as pixels, who owns the window at a screen
// point, raising Logic's windows, and clicks that land only where Logic owns
// the point. Every operation blocks the calling thread; none may run on the
// main thread. The rest of LogicTrackColor (palette, colouring) lives in its
// own header.
namespace LogicTrackColor {

// --- Capture ---------------------------------------------------------------

// How long a capture may take before it counts as one that did not come. A
// capture of one window takes well under a second; a stuck window server must
// not hold a colouring run with it.
inline constexpr double captureLimitSeconds = 10.0;

// Logic's window for the process as pixels, limited to `frame` when one is
// given (else the window the capture picks: the largest one over 200 by 200
// points). Gives why not otherwise: a missing screen-recording permission,
// Logic not running, no Logic window, a failed capture, or a capture that
// came later than `limitSeconds` on the process clock (its picture is
// dropped, as a late one may show a window that has changed since).
std::expected<WindowPixels, std::string> captureOrWhy(int32_t pid, const std::optional<platform::ScreenRect>& frame,
                                                      double limitSeconds = captureLimitSeconds);

// The same without the reason: none whenever captureOrWhy gives a reason.
std::optional<WindowPixels> capture(int32_t pid, const std::optional<platform::ScreenRect>& frame = std::nullopt);

// The name the track-list surface knows the capture by.
inline std::optional<WindowPixels> captureWindowPixels(int32_t pid,
                                                       const std::optional<platform::ScreenRect>& frame) {
    return capture(pid, frame);
}

// --- Who owns a point ------------------------------------------------------

// Windows at this layer or above (floating panels, menus, overlays) do not
// hide what lies under them for a click.
inline constexpr int32_t countedLayerLimit = 20;
// Windows at most this opaque are not there for a click.
inline constexpr double transparentAlpha = 0.01;
// The level of screen-saver windows: our own overlay windows sit at it or above.
inline constexpr int32_t screenSaverLayer = 1000;

// The window list as a click needs it: on-screen windows without desktop
// elements, front to back, read fresh from the window server.
std::vector<platform::WindowInfo> onScreenWindows();

// The owner of the first window of the list (front to back) that counts at
// the point: its bounds hold the point, its alpha is above 0.01 and its layer
// below 20. None when no window counts.
std::optional<int32_t> windowOwner(const std::vector<platform::WindowInfo>& windows, platform::ScreenPoint point);

// Like windowOwner over a fresh window list, but a window of this process
// answers only below the screen-saver level (our overlays are passed over);
// another process's window answers whatever its layer. For self-checks.
std::optional<int32_t> windowOwnerSkippingOwnOverlays(platform::ScreenPoint point);

// The process of the accessibility element at the point, asked system-wide;
// none when the hit test fails or finds nothing.
std::optional<int32_t> elementOwner(platform::ScreenPoint point);

// True when both the element and the first counted window at the point
// belong to the process.
bool logicIsAt(int32_t pid, platform::ScreenPoint point);

// --- Clicking --------------------------------------------------------------

inline constexpr int clickInLogicAttempts = 3;
inline constexpr double clickRetryPauseSeconds = 0.3;
inline constexpr double raiseSettleSeconds = 0.15;

// Raises Logic's main window, then every Logic window whose frame holds the
// point (the last listed first), and lets them settle for 0.15 s.
void raiseWindows(int32_t pid, platform::ScreenPoint point);

// One left click at the point with the own-event mark, bracketed as an
// automated action; the pointer goes back where it was when that could be
// read. Events that cannot be posted end the click silently.
void click(platform::ScreenPoint point);

// Waits for the user to keep still, makes sure Logic is in front and owns the
// point (raising its windows once when not), then clicks. Up to 3 attempts
// 0.3 s apart; true when a click was made in Logic's own window, false on an
// Esc stop or after the third attempt.
bool clickInLogic(int32_t pid, platform::ScreenPoint point);

// Where a track-header row is clicked or sampled: 5 points in from its left
// edge, at its vertical middle.
platform::ScreenPoint clickPoint(const platform::ScreenRect& rect);

}  // namespace LogicTrackColor
}  // namespace tavrel

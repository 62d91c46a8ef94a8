#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstdint>
#include <optional>

namespace tavrel::LogicDialog {

// Logic's bounce progress window says "Bouncing…" or tells the user to press
// Command-Period; it is searched down to this many levels below the window.
inline constexpr int bounceTextDepth = 5;
// The stop button lies at most this many levels below the window.
inline constexpr int stopButtonDepth = 6;
// Command-Period sent when the window has no stop button.
inline constexpr uint16_t periodKeyCode = 47;

// Whether a static text within 5 levels of the window begins "Bouncing" or
// mentions "Command-Period".
bool showsBounceProgress(const platform::AXElement& window);

// The first button titled exactly "Cancel", "Stop" or "Abort", depth first,
// within 6 levels of the element.
std::optional<platform::AXElement> stopButton(const platform::AXElement& element);

// Stops a running bounce: presses the progress window's stop button, else
// sends Command-Period to Logic alone. False, sending nothing, when no window
// shows a bounce. Whether Logic obeyed is the caller's to read back.
bool stopBounce(int32_t pid);

}  // namespace tavrel::LogicDialog

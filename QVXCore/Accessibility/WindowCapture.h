#pragma once

#include "Platform/System/Geometry.h"
#include "Platform/WindowServer/WindowServer.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace tavrel {

class Redactor;

// One captured window.
struct CapturedWindow {
    platform::WindowImage image;
    platform::ScreenRect windowFrame;  // screen points
    std::optional<std::string> title;  // redacted
    uint32_t windowID = 0;
    double scaleFactor = 1;  // pixels per point
};

class WindowCaptureError {
public:
    enum class Kind { captureFailed, permissionMissing, logicNotRunning, noLogicWindow };

    static WindowCaptureError captureFailed(std::string text) { return {Kind::captureFailed, std::move(text)}; }
    static WindowCaptureError permissionMissing() { return {Kind::permissionMissing, {}}; }
    static WindowCaptureError logicNotRunning() { return {Kind::logicNotRunning, {}}; }
    static WindowCaptureError noLogicWindow() { return {Kind::noLogicWindow, {}}; }

    Kind kind() const { return kind_; }
    // The text of captureFailed; empty otherwise.
    const std::string& text() const { return text_; }
    std::string description() const;

    bool operator==(const WindowCaptureError&) const = default;

private:
    WindowCaptureError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

namespace WindowCapture {

// Captures the largest plausible on-screen window of the process: with a
// frame, one whose edges and size are each within 3 points of it; else with
// a title, one with exactly that title; else one larger than 200 by 200
// points. Its title is passed through the redactor. Blocks while the window
// server captures; run it off the main thread.
std::expected<CapturedWindow, WindowCaptureError> capture(int32_t pid, const std::optional<std::string>& title,
                                                          const std::optional<platform::ScreenRect>& frame,
                                                          const Redactor& redactor);

}  // namespace WindowCapture
}  // namespace tavrel

#include "QVXCore/Accessibility/WindowCapture.h"

#include "QVXCore/Diagnostics/Redactor.h"

#include <cmath>

namespace tavrel {

std::string WindowCaptureError::description() const {
    switch (kind_) {
        case Kind::captureFailed: return "Capture failed: " + text_;
        case Kind::permissionMissing:
            return "Screen Recording permission is not available to this process. If it was just granted, the app "
                   "must be relaunched \u2014 macOS only attaches a new screen-recording decision to the next "
                   "process the bundle launches.";
        case Kind::logicNotRunning: return "Logic Pro is not running.";
        case Kind::noLogicWindow: return "Logic Pro is running but has no capturable on-screen window.";
    }
    return {};
}

namespace WindowCapture {

namespace {

using platform::ScreenRect;
using platform::WindowInfo;

// Off-screen helpers and stray windows report absurd frames.
bool plausible(const ScreenRect& r) {
    const double values[] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    constexpr double far = 100'000;
    return r.size.width >= 1 && r.size.height >= 1 && std::abs(r.minX()) <= far && std::abs(r.minY()) <= far &&
           std::abs(r.maxX()) <= far && std::abs(r.maxY()) <= far;
}

bool near(const ScreenRect& a, const ScreenRect& b) {
    constexpr double slack = 3;
    return std::abs(a.origin.x - b.origin.x) <= slack && std::abs(a.origin.y - b.origin.y) <= slack &&
           std::abs(a.size.width - b.size.width) <= slack && std::abs(a.size.height - b.size.height) <= slack;
}

}  // namespace

std::expected<CapturedWindow, WindowCaptureError> capture(int32_t pid, const std::optional<std::string>& title,
                                                          const std::optional<platform::ScreenRect>& frame,
                                                          const Redactor& redactor) {
    if (pid <= 0) return std::unexpected(WindowCaptureError::logicNotRunning());
    auto& server = platform::windowServer();
    if (!server.preflightScreenCapture()) return std::unexpected(WindowCaptureError::permissionMissing());

    std::optional<WindowInfo> best;
    for (const auto& window : server.windows()) {
        // Desktop pictures and icons sit below the ordinary window layer.
        if (window.ownerPid != pid || !window.onScreen || window.layer < 0 || !plausible(window.bounds)) continue;
        if (frame) {
            if (!near(window.bounds, *frame)) continue;
        } else if (title) {
            if (window.title != *title) continue;
        } else if (window.bounds.size.width <= 200 || window.bounds.size.height <= 200) {
            continue;  // palettes and tool tips are not the window we are after
        }
        const double area = window.bounds.size.width * window.bounds.size.height;
        if (!best || area > best->bounds.size.width * best->bounds.size.height) best = window;
    }
    if (!best) return std::unexpected(WindowCaptureError::noLogicWindow());

    auto image = server.capture(best->windowID);
    if (!image) {
        switch (image.error()) {
            case platform::CaptureError::permissionDenied:
                return std::unexpected(WindowCaptureError::permissionMissing());
            case platform::CaptureError::noSuchWindow:
                return std::unexpected(WindowCaptureError::noLogicWindow());
            case platform::CaptureError::failed: break;
        }
        return std::unexpected(WindowCaptureError::captureFailed("the window server could not photograph the window"));
    }
    if (!image->isWellFormed() || image->width == 0 || image->height == 0) {
        return std::unexpected(WindowCaptureError::captureFailed("the window server returned an empty picture"));
    }

    CapturedWindow captured;
    captured.windowFrame = best->bounds;
    captured.title = redactor.redactLabel(best->title);
    captured.windowID = best->windowID;
    captured.scaleFactor = image->scale;
    captured.image = std::move(*image);
    return captured;
}

}  // namespace WindowCapture
}  // namespace tavrel

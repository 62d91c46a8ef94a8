#include "QVXCore/Logic/LogicTrackColorCapture.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/WindowCapture.h"
#include "QVXCore/Diagnostics/Redactor.h"

#include <fmt/format.h>

#include <unistd.h>

namespace tavrel::LogicTrackColor {

using platform::ScreenPoint;
using platform::WindowInfo;

std::expected<WindowPixels, std::string> captureOrWhy(int32_t pid, const std::optional<platform::ScreenRect>& frame,
                                                      double limitSeconds) {
    auto& clock = platform::clock();
    const auto startedAt = clock.monotonicNow();
    // The capture call answers on this thread here; what the limit guards
    // against is a window server that takes far too long to answer.
    const Redactor redactor(Redactor::newSalt(), false);
    auto captured = WindowCapture::capture(pid, std::nullopt, frame, redactor);
    const double took = platform::Seconds(clock.monotonicNow() - startedAt).count();
    if (took > limitSeconds)
        return std::unexpected(
            fmt::format("The capture of Logic's window did not come within {:g} seconds.", limitSeconds));
    if (!captured) return std::unexpected(captured.error().description());
    auto pixels = WindowPixels::fromCapture(*captured);
    if (!pixels) return std::unexpected(std::string("The captured picture of Logic's window could not be read."));
    return std::move(*pixels);
}

std::optional<WindowPixels> capture(int32_t pid, const std::optional<platform::ScreenRect>& frame) {
    auto pixels = captureOrWhy(pid, frame);
    if (!pixels) return std::nullopt;
    return std::move(*pixels);
}

std::vector<WindowInfo> onScreenWindows() {
    std::vector<WindowInfo> shown;
    for (auto& window : platform::windowServer().windows()) {
        // Desktop pictures and icons sit below the ordinary window layer.
        if (!window.onScreen || window.layer < 0) continue;
        shown.push_back(std::move(window));
    }
    return shown;
}

namespace {

// Bounds holding the point and more than barely visible: the first two tests
// every window owner question makes.
bool coversPoint(const WindowInfo& window, ScreenPoint point) {
    return window.bounds.contains(point) && !(window.alpha <= transparentAlpha);
}

}  // namespace

std::optional<int32_t> windowOwner(const std::vector<WindowInfo>& windows, ScreenPoint point) {
    for (const auto& window : windows) {
        if (!coversPoint(window, point)) continue;
        if (window.layer >= countedLayerLimit) continue;
        return window.ownerPid;
    }
    return std::nullopt;
}

std::optional<int32_t> windowOwnerSkippingOwnOverlays(ScreenPoint point) {
    const auto self = static_cast<int32_t>(::getpid());
    for (const auto& window : onScreenWindows()) {
        if (!coversPoint(window, point)) continue;
        if (window.ownerPid != self) return window.ownerPid;
        if (window.layer < screenSaverLayer) return window.ownerPid;
    }
    return std::nullopt;
}

}  // namespace tavrel::LogicTrackColor

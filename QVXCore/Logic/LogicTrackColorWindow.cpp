#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/LogicTrackColorReach.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

namespace tavrel::LogicTrackColor {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

bool isGone(const AXElement& window) { return !AXSafe::frame(window).has_value(); }

void collectButtons(const AXElement& element, int depth, std::vector<AXElement>& buttons) {
    if (AXSafe::string(element, "AXRole") == "AXButton" &&
        AXSafe::string(element, "AXDescription") != closeDescription)
        buttons.push_back(element);
    if (depth >= swatchWalkDepth) return;
    for (const auto& child : AXSafe::children(element)) collectButtons(child, depth + 1, buttons);
}

// The colour window's own picture. A window whose frame cannot be read is
// not captured at all: a capture without a frame would be of the project
// window, and its pixels would pass for swatch colours.
std::optional<WindowPixels> captureWindow(int32_t pid, const AXElement& window) {
    const auto frame = AXSafe::frame(window);
    if (!frame) return std::nullopt;
    return capture(pid, *frame);
}

std::optional<AXElement> waitForColourWindow(const AXElement& application) {
    for (int look = 0; look < windowLooks; ++look) {
        pause(windowLookSeconds);
        if (auto window = findColourWindow(application)) return window;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AXElement> findColourWindow(const AXElement& application) {
    for (const auto& window : AXSafe::windows(application))
        if (AXSafe::string(window, "AXTitle") == colourWindowTitle) return window;
    return std::nullopt;
}

std::vector<AXElement> swatchButtons(const AXElement& window) {
    std::vector<AXElement> buttons;
    collectButtons(window, 0, buttons);
    return buttons;
}

void closePalette(const AXElement& window) {
    for (const auto& child : AXSafe::children(window)) {
        if (AXSafe::string(child, "AXDescription") != closeDescription) continue;
        // The window may go before Logic answers; the press took all the same.
        (void)AXSafe::perform(child, "AXPress", LogicMenu::quickPressTimeoutSeconds);
        break;
    }
    for (int look = 0; look < closeLooks; ++look) {
        pause(closeLookSeconds);
        if (isGone(window)) return;
    }
    pause(closeLastPauseSeconds);
}

PaletteRead readPalette(int32_t pid) {
    const auto application = AXSafe::application(pid);
    if (auto open = findColourWindow(application)) closePalette(*open);

    const LogicMenu::TitlePath path{std::string(trackMenuTitle), std::string(assignTrackColorTitle)};
    std::optional<AXElement> window;
    for (int attempt = 0; attempt < openAttempts && !window; ++attempt) {
        if (!LogicMenu::press(path, pid).wasPressed()) {
            pause(pressRetrySeconds);
            continue;
        }
        window = waitForColourWindow(application);
    }
    if (!window) return {};

    const auto buttons = swatchButtons(*window);
    pause(beforeCaptureSeconds);
    auto pixels = captureWindow(pid, *window);
    if (!pixels) {
        pause(captureRetrySeconds);
        pixels = captureWindow(pid, *window);
        if (!pixels) return {window, {}};
    }

    Swatches swatches;
    for (std::size_t j = 0; j < buttons.size(); ++j) {
        const auto frame = AXSafe::frame(buttons[j]);
        if (!frame) continue;
        const platform::ScreenPoint centre{frame->minX() + frame->size.width / 2,
                                           frame->minY() + frame->size.height / 2};
        if (auto colour = pixels->dominantColourNear(centre, swatchSampleRadius))
            swatches.push_back(Swatch{static_cast<int>(j), *frame, *colour});
    }
    return {window, std::move(swatches)};
}

std::string notSelectedMessage(int trackNumber) {
    return fmt::format(
        "Track {} could not be brought on screen and selected alone to open Logic's colour window.", trackNumber);
}

PaletteResult openPalette(int trackNumber, Reach& reach, int32_t pid) {
    if (!bringOnScreen(trackNumber, reach)) return std::unexpected(notSelectedMessage(trackNumber));
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header || !TrackSelection::select({trackNumber}, *header))
        return std::unexpected(notSelectedMessage(trackNumber));

    auto read = readPalette(pid);
    if (!read.window) return std::unexpected(std::string(didNotOpenMessage));
    closePalette(*read.window);
    if (read.swatches.size() < fewestSwatches) return std::unexpected(std::string(unreadableMessage));
    return std::move(read.swatches);
}

PaletteResult palette(int trackNumber, Reach& reach, int32_t pid) {
    if (auto cached = cachedPalette(); cached && cached->pid == pid) return std::move(cached->swatches);

    const auto start = platform::clock().monotonicNow();
    auto result = openPalette(trackNumber, reach, pid);
    Stopwatch::record(paletteStep, start);
    if (result) storePalette(pid, *result);
    return result;
}

}  // namespace tavrel::LogicTrackColor

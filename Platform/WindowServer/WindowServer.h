#pragma once

#include "Platform/System/Geometry.h"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

struct WindowInfo {
    uint32_t windowID = 0;
    int32_t ownerPid = 0;
    std::string ownerName;
    // None without the screen-recording permission, as the host hides titles.
    std::optional<std::string> title;
    ScreenRect bounds;
    double alpha = 1;
    int32_t layer = 0;  // 0 for ordinary application windows
    bool onScreen = true;
    bool operator==(const WindowInfo&) const = default;
};

// A captured window: 8-bit RGBA, alpha premultiplied, rows from the top.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    ScreenRect frame;           // the captured rectangle in screen points
    double scale = 1;           // pixels per point

    // A blank (transparent) picture of a frame at a scale.
    static WindowImage blank(ScreenRect frame, double scale);

    bool isWellFormed() const;
    // The pixel at a column and row; none outside the picture.
    std::optional<std::array<uint8_t, 4>> pixel(int column, int row) const;
    // The pixel under a screen point; none outside the picture.
    std::optional<std::array<uint8_t, 4>> pixelAt(ScreenPoint point) const;
    // Paints a rectangle given in screen points with a straight colour
    // (stored premultiplied).
    void fill(ScreenRect rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
};

enum class CaptureError { permissionDenied, noSuchWindow, failed };

// The window list and window capture.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // Known windows, front to back.
    virtual std::vector<WindowInfo> windows() = 0;
    // Whether the screen-recording permission is held; never asks the user.
    virtual bool preflightScreenCapture() = 0;
    // Asks the user for the permission (the first time); whether it is held.
    virtual bool requestScreenCapture() = 0;
    // Captures one on-screen window.
    virtual std::expected<WindowImage, CaptureError> capture(uint32_t windowID) = 0;
};

// The process-wide window server. Until one is installed it lists no
// windows and holds no permission (there is no window server to ask).
WindowServer& windowServer();
void setWindowServer(std::shared_ptr<WindowServer> server);
void resetWindowServer();

}  // namespace tavrel::platform

#pragma once

#include "Platform/WindowServer/WindowServer.h"

#include <functional>
#include <mutex>

namespace tavrel::platform {

// A window server held in memory: simulated applications register windows
// and draw them on capture.
class MemoryWindowServer final : public WindowServer {
public:
    // Draws into a blank picture of the window's frame at the server's scale.
    using Renderer = std::function<void(WindowImage& image)>;

    // Puts a window in front of the others; an id of 0 gets a fresh one.
    // Gives the window's id.
    uint32_t addWindow(WindowInfo info);
    // Replaces a window's description by its id; false when unknown.
    bool updateWindow(const WindowInfo& info);
    void removeWindow(uint32_t windowID);
    void setRenderer(uint32_t windowID, Renderer renderer);
    // A fixed picture; its frame follows the window's bounds at capture time.
    void setImage(uint32_t windowID, WindowImage image);

    // Pixels per point of captures (2 unless set).
    void setScale(double pixelsPerPoint);
    void setPermission(bool granted);
    // Whether the user grants the permission when asked.
    void setGrantOnRequest(bool grants);
    // Every capture fails with this error while set.
    void failCaptures(std::optional<CaptureError> error);

    int requestCount() const;
    int captureCount() const;

    std::vector<WindowInfo> windows() override;
    bool preflightScreenCapture() override;
    bool requestScreenCapture() override;
    std::expected<WindowImage, CaptureError> capture(uint32_t windowID) override;

private:
    struct Window {
        WindowInfo info;
        Renderer renderer;
        std::optional<WindowImage> image;
    };
    Window* find(uint32_t windowID);

    mutable std::mutex mutex_;
    std::vector<Window> windows_;  // front to back
    uint32_t nextID_ = 100;
    double scale_ = 2;
    bool permission_ = false;
    bool grantOnRequest_ = false;
    std::optional<CaptureError> failure_;
    int requests_ = 0;
    int captures_ = 0;
};

}  // namespace tavrel::platform

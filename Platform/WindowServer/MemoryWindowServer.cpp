#include "Platform/WindowServer/MemoryWindowServer.h"

#include <algorithm>

namespace tavrel::platform {

MemoryWindowServer::Window* MemoryWindowServer::find(uint32_t windowID) {
    auto it = std::ranges::find(windows_, windowID, [](const Window& w) { return w.info.windowID; });
    return it == windows_.end() ? nullptr : &*it;
}

uint32_t MemoryWindowServer::addWindow(WindowInfo info) {
    std::lock_guard lock(mutex_);
    if (info.windowID == 0 || find(info.windowID)) {
        while (find(nextID_)) ++nextID_;
        info.windowID = nextID_++;
    }
    const uint32_t id = info.windowID;
    windows_.insert(windows_.begin(), Window{std::move(info), {}, {}});
    return id;
}

bool MemoryWindowServer::updateWindow(const WindowInfo& info) {
    std::lock_guard lock(mutex_);
    auto* window = find(info.windowID);
    if (!window) return false;
    window->info = info;
    return true;
}

void MemoryWindowServer::removeWindow(uint32_t windowID) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const Window& w) { return w.info.windowID == windowID; });
}

void MemoryWindowServer::setRenderer(uint32_t windowID, Renderer renderer) {
    std::lock_guard lock(mutex_);
    if (auto* window = find(windowID)) {
        window->renderer = std::move(renderer);
        window->image.reset();
    }
}

void MemoryWindowServer::setImage(uint32_t windowID, WindowImage image) {
    std::lock_guard lock(mutex_);
    if (auto* window = find(windowID)) {
        window->image = std::move(image);
        window->renderer = nullptr;
    }
}

void MemoryWindowServer::setScale(double pixelsPerPoint) {
    std::lock_guard lock(mutex_);
    scale_ = pixelsPerPoint;
}

void MemoryWindowServer::setPermission(bool granted) {
    std::lock_guard lock(mutex_);
    permission_ = granted;
}

void MemoryWindowServer::setGrantOnRequest(bool grants) {
    std::lock_guard lock(mutex_);
    grantOnRequest_ = grants;
}

void MemoryWindowServer::failCaptures(std::optional<CaptureError> error) {
    std::lock_guard lock(mutex_);
    failure_ = error;
}

int MemoryWindowServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int MemoryWindowServer::captureCount() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

std::vector<WindowInfo> MemoryWindowServer::windows() {
    std::lock_guard lock(mutex_);
    std::vector<WindowInfo> out;
    for (const auto& w : windows_) {
        out.push_back(w.info);
        if (!permission_) out.back().title.reset();
    }
    return out;
}

bool MemoryWindowServer::preflightScreenCapture() {
    std::lock_guard lock(mutex_);
    return permission_;
}

bool MemoryWindowServer::requestScreenCapture() {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (grantOnRequest_) permission_ = true;
    return permission_;
}

std::expected<WindowImage, CaptureError> MemoryWindowServer::capture(uint32_t windowID) {
    Renderer renderer;
    WindowImage image;
    {
        std::lock_guard lock(mutex_);
        ++captures_;
        if (!permission_) return std::unexpected(CaptureError::permissionDenied);
        if (failure_) return std::unexpected(*failure_);
        auto* window = find(windowID);
        if (!window || !window->info.onScreen) return std::unexpected(CaptureError::noSuchWindow);
        if (window->image) {
            image = *window->image;
            image.frame = window->info.bounds;
        } else {
            image = WindowImage::blank(window->info.bounds, scale_);
            renderer = window->renderer;
        }
    }
    // Outside the lock: a renderer may look at the server.
    if (renderer) renderer(image);
    if (!image.isWellFormed()) return std::unexpected(CaptureError::failed);
    return image;
}

}  // namespace tavrel::platform

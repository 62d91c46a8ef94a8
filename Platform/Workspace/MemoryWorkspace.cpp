#include "Platform/Workspace/MemoryWorkspace.h"

#include <algorithm>

namespace tavrel::platform {

void MemoryWorkspace::add(RunningApplication application) {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(applications_, application.pid, &RunningApplication::pid);
    if (it != applications_.end())
        *it = std::move(application);
    else
        applications_.push_back(std::move(application));
}

void MemoryWorkspace::remove(int32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(applications_, [&](const RunningApplication& a) { return a.pid == pid; });
}

std::optional<RunningApplication> MemoryWorkspace::application(int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = std::ranges::find(applications_, pid, &RunningApplication::pid);
    if (it == applications_.end()) return std::nullopt;
    return *it;
}

void MemoryWorkspace::setOpenHandler(OpenHandler handler) {
    std::lock_guard lock(mutex_);
    openHandler_ = std::move(handler);
}

void MemoryWorkspace::setOpenHandler(PlainOpenHandler handler) {
    if (!handler) return setOpenHandler(OpenHandler());
    setOpenHandler(OpenHandler([plain = std::move(handler)](const OpenRequest& request) -> OpenResult {
        if (plain(request)) return {};
        return std::unexpected(OpenFailure{false, std::string(cannotOpen)});
    }));
}

std::vector<MemoryWorkspace::OpenRequest> MemoryWorkspace::openRequests() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<int32_t> MemoryWorkspace::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

void MemoryWorkspace::setHideHandler(int32_t pid, HideHandler handler) {
    std::lock_guard lock(mutex_);
    if (handler)
        hideHandlers_[pid] = std::move(handler);
    else
        hideHandlers_.erase(pid);
}

std::vector<MemoryWorkspace::HideRequest> MemoryWorkspace::hideRequests() const {
    std::lock_guard lock(mutex_);
    return hideRequests_;
}

std::vector<RunningApplication> MemoryWorkspace::runningApplications() {
    std::lock_guard lock(mutex_);
    return applications_;
}

OpenResult MemoryWorkspace::openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) {
    OpenRequest request{path, bundleIdentifier};
    OpenHandler handler;
    {
        std::lock_guard lock(mutex_);
        opened_.push_back(request);
        handler = openHandler_;
    }
    // Outside the lock: the handler may add the application it launches.
    return handler ? handler(request) : OpenResult();
}

bool MemoryWorkspace::activate(int32_t pid) {
    HideHandler handler;
    {
        std::lock_guard lock(mutex_);
        activations_.push_back(pid);
        const auto target = std::ranges::find(applications_, pid, &RunningApplication::pid);
        if (target == applications_.end()) return false;
        const bool wasHidden = target->hidden;
        if (auto it = hideHandlers_.find(pid); it != hideHandlers_.end() && wasHidden) handler = it->second;
        for (auto& app : applications_) {
            app.active = app.pid == pid;
            if (app.active && !handler) app.hidden = false;
        }
    }
    // An application that handles its own hiding shows itself again.
    if (handler) handler(false);
    return true;
}

bool MemoryWorkspace::setHidden(int32_t pid, bool hidden) {
    HideHandler handler;
    {
        std::lock_guard lock(mutex_);
        hideRequests_.push_back({pid, hidden});
        if (auto it = hideHandlers_.find(pid); it != hideHandlers_.end()) {
            handler = it->second;
        } else {
            auto app = std::ranges::find(applications_, pid, &RunningApplication::pid);
            if (app == applications_.end()) return false;
            app->hidden = hidden;
            return true;
        }
    }
    // Outside the lock: the handler changes the entry through add().
    return handler(hidden);
}

}  // namespace tavrel::platform

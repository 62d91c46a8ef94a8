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

std::vector<MemoryWorkspace::OpenRequest> MemoryWorkspace::openRequests() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<int32_t> MemoryWorkspace::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

std::vector<RunningApplication> MemoryWorkspace::runningApplications() {
    std::lock_guard lock(mutex_);
    return applications_;
}

bool MemoryWorkspace::openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) {
    OpenRequest request{path, bundleIdentifier};
    OpenHandler handler;
    {
        std::lock_guard lock(mutex_);
        opened_.push_back(request);
        handler = openHandler_;
    }
    // Outside the lock: the handler may add the application it launches.
    return handler ? handler(request) : true;
}

bool MemoryWorkspace::activate(int32_t pid) {
    std::lock_guard lock(mutex_);
    activations_.push_back(pid);
    if (std::ranges::find(applications_, pid, &RunningApplication::pid) == applications_.end()) return false;
    for (auto& app : applications_) {
        app.active = app.pid == pid;
        if (app.active) app.hidden = false;
    }
    return true;
}

}  // namespace tavrel::platform

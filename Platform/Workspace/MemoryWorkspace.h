#pragma once

#include "Platform/Workspace/Workspace.h"

#include <functional>
#include <mutex>

namespace tavrel::platform {

// Running applications that a test or a simulator lists, with a record of
// the files it was asked to open and the applications it activated.
class MemoryWorkspace final : public Workspace {
public:
    struct OpenRequest {
        std::string path;
        std::optional<std::string> bundleIdentifier;
        bool operator==(const OpenRequest&) const = default;
    };
    // Decides whether an open succeeds (and may launch a simulated
    // application); without one every open succeeds.
    using OpenHandler = std::function<bool(const OpenRequest& request)>;

    // Adds an application after the others, or replaces the one of its pid.
    void add(RunningApplication application);
    void remove(int32_t pid);
    std::optional<RunningApplication> application(int32_t pid) const;

    void setOpenHandler(OpenHandler handler);
    std::vector<OpenRequest> openRequests() const;
    std::vector<int32_t> activations() const;

    std::vector<RunningApplication> runningApplications() override;
    bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) override;
    // The application becomes active and shown, every other one inactive;
    // false for an unknown pid.
    bool activate(int32_t pid) override;

private:
    mutable std::mutex mutex_;
    std::vector<RunningApplication> applications_;
    OpenHandler openHandler_;
    std::vector<OpenRequest> opened_;
    std::vector<int32_t> activations_;
};

}  // namespace tavrel::platform

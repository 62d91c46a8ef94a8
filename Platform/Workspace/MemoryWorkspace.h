#pragma once

#include "Platform/Workspace/Workspace.h"

#include <functional>
#include <map>
#include <mutex>
#include <string_view>

namespace tavrel::platform {

// Running applications that a test or a simulator lists, with a record of
// the files it was asked to open, the applications it activated and the
// hide and show requests it was given.
class MemoryWorkspace final : public Workspace {
public:
    struct OpenRequest {
        std::string path;
        std::optional<std::string> bundleIdentifier;
        bool operator==(const OpenRequest&) const = default;
    };
    // Decides whether an open succeeds (and may launch a simulated
    // application); without one every open succeeds. A handler that answers
    // only yes or no fails with the system's plain sentence.
    using OpenHandler = std::function<OpenResult(const OpenRequest& request)>;
    using PlainOpenHandler = std::function<bool(const OpenRequest& request)>;
    static constexpr std::string_view cannotOpen = "The file could not be opened.";

    struct HideRequest {
        int32_t pid = 0;
        bool hidden = false;
        bool operator==(const HideRequest&) const = default;
    };
    // Carries out hide and show requests for one application in its own
    // way and time (a simulated application changes `hidden` through add());
    // its answer is setHidden's. Called without the workspace's lock held.
    using HideHandler = std::function<bool(bool hidden)>;

    // Adds an application after the others, or replaces the one of its pid.
    void add(RunningApplication application);
    void remove(int32_t pid);
    std::optional<RunningApplication> application(int32_t pid) const;

    void setOpenHandler(OpenHandler handler);
    void setOpenHandler(PlainOpenHandler handler);
    std::vector<OpenRequest> openRequests() const;
    std::vector<int32_t> activations() const;
    // Replaces how requests for `pid` are carried out; nullptr goes back to
    // flipping the flag at once.
    void setHideHandler(int32_t pid, HideHandler handler);
    std::vector<HideRequest> hideRequests() const;

    std::vector<RunningApplication> runningApplications() override;
    OpenResult openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) override;
    // The application becomes active and shown, every other one inactive;
    // false for an unknown pid.
    bool activate(int32_t pid) override;
    // The application's handler when it has one; otherwise its `hidden`
    // becomes `hidden` at once, and false for an unknown pid.
    bool setHidden(int32_t pid, bool hidden) override;

private:
    mutable std::mutex mutex_;
    std::vector<RunningApplication> applications_;
    OpenHandler openHandler_;
    std::vector<OpenRequest> opened_;
    std::vector<int32_t> activations_;
    std::map<int32_t, HideHandler> hideHandlers_;
    std::vector<HideRequest> hideRequests_;
};

}  // namespace tavrel::platform

#pragma once

#include "Platform/Workspace/Workspace.h"

#include <filesystem>

namespace tavrel::platform {

// The running processes of this machine, read from /proc, and opening files
// with the desktop's default application through xdg-open.
//
// Linux has no application bundles: a process's bundle identifier is the
// executable's name from /proc/PID/comm (at most 15 characters, as the
// kernel keeps it) and its bundle path the target of /proc/PID/exe (none when
// that cannot be read, as for other users' processes and kernel threads).
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(std::filesystem::path procRoot = "/proc");

    // Every process, by increasing pid; none is active or hidden.
    std::vector<RunningApplication> runningApplications() override;
    // With a bundle identifier: false (Linux has no such mapping). Otherwise
    // xdg-open on the file's absolute path; false when the file is missing,
    // xdg-open cannot be started or reports a failure within a few seconds.
    OpenResult openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) override;
    // No window manager to ask: always false.
    bool activate(int32_t pid) override;
    // Linux has no portable way to hide an application: always false.
    bool setHidden(int32_t pid, bool hidden) override;

private:
    std::filesystem::path procRoot_;
};

}  // namespace tavrel::platform

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

struct RunningApplication {
    int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;  // the application's bundle folder
    std::optional<std::string> version;     // its short version string
    std::optional<std::string> localizedName;
    bool active = false;
    bool hidden = false;
    bool operator==(const RunningApplication&) const = default;
};

// Running applications and opening documents with applications.
class Workspace {
public:
    virtual ~Workspace() = default;
    // In the order the system lists them.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // Opens a file (path) with the application of the given bundle identifier,
    // or the default application when none is given. False when it cannot.
    virtual bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) = 0;
    virtual bool activate(int32_t pid) = 0;
};

Workspace& workspace();
void setWorkspace(std::shared_ptr<Workspace> replacement);
void resetWorkspace();

}  // namespace tavrel::platform

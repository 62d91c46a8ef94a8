#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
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
    // When it was started; none when the system does not say.
    std::optional<std::chrono::system_clock::time_point> launchDate{};
    bool operator==(const RunningApplication&) const = default;
};

// Why a file did not open.
struct OpenFailure {
    bool noApplication = false;  // no application has the bundle identifier
    std::string description;     // otherwise the system's own words
    bool operator==(const OpenFailure&) const = default;
};
using OpenResult = std::expected<void, OpenFailure>;

// Running applications, opening documents with applications, and bringing
// applications forward or hiding them.
class Workspace {
public:
    virtual ~Workspace() = default;
    // In the order the system lists them.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // Opens a file (path) with the application of the given bundle identifier,
    // or the default application when none is given.
    virtual OpenResult openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) = 0;
    virtual bool activate(int32_t pid) = 0;
    // Asks the application to hide (or show) itself; true when the request
    // was made. The change itself may come later: read `hidden` to see it.
    virtual bool setHidden(int32_t pid, bool hidden) = 0;
};

Workspace& workspace();
void setWorkspace(std::shared_ptr<Workspace> replacement);
void resetWorkspace();

}  // namespace tavrel::platform

#include "QVXCore/Projects/ProjectLibrary.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Export/AlertContinue.h"

#include <fmt/format.h>

namespace tavrel::ProjectLibrary {

namespace {

constexpr double pollSeconds = 0.7;
// A project window, not a small panel Logic shows while it loads.
constexpr double minimumWidth = 900;
constexpr double minimumHeight = 500;
constexpr int searchDepth = 12;
constexpr int searchNodes = 6000;
constexpr double searchSeconds = 6;

std::optional<int32_t> runningLogic() {
    const std::string_view logic = bundleIdentifier(DAWKind::logic);
    for (const auto& application : platform::workspace().runningApplications())
        if (application.bundleIdentifier == logic) return application.pid;
    return std::nullopt;
}

bool isTracksHeader(const platform::AXElement& element) {
    return AXSafe::string(element, "AXRole") == "AXGroup" && AXSafe::string(element, "AXDescription") == "Tracks header";
}

// Whether Logic shows a full project window with its track area.
bool showsArrangement(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return false;
    const auto frame = AXSafe::frame(*window);
    if (!frame || frame->size.width < minimumWidth || frame->size.height < minimumHeight) return false;
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(searchSeconds));
    return AXSearch::firstMatching(*window, searchNodes, deadline, searchDepth, isTracksHeader).has_value();
}

}  // namespace

OpenResult open(const fs::path& project) {
    std::error_code error;
    if (!fs::exists(project, error)) {
        fs::path named = project;
        if (!named.has_filename() && named.has_parent_path()) named = named.parent_path();
        return OpenResult::failed(fmt::format("That project is no longer at {}.", named.filename().string()));
    }
    auto& workspace = platform::workspace();
    const std::string logic(bundleIdentifier(DAWKind::logic));
    if (auto opened = workspace.openFile(project.string(), logic); !opened) {
        if (opened.error().noApplication) return OpenResult::failed("Logic Pro was not found on this Mac.");
        return OpenResult::failed(opened.error().description.empty() ? std::string("The file could not be opened.")
                                                                     : std::move(opened.error().description));
    }
    // Logic comes to the front with the project.
    if (const auto pid = runningLogic()) workspace.activate(*pid);
    return OpenResult::opened();
}

bool waitUntilOpen(double timeLimitSeconds) {
    auto& clock = platform::clock();
    if (!(timeLimitSeconds > 0)) return false;
    const auto deadline = clock.deadlineAfter(platform::Seconds(timeLimitSeconds));
    while (clock.monotonicNow() < deadline) {
        if (const auto pid = runningLogic(); pid && platform::accessibility().isProcessTrusted()) {
            (void)AlertContinue::pressWhereSafe(*pid);
            if (showsArrangement(*pid)) return true;
        }
        clock.sleep(platform::Seconds(pollSeconds));
    }
    return false;
}

}  // namespace tavrel::ProjectLibrary

#include "QVXCore/Logic/LogicFront.h"

#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/UserActivity.h"

#include <optional>
#include <vector>

namespace tavrel::LogicFront {

using platform::AXElement;
using platform::AXError;
using platform::Seconds;

namespace {

// When the loop tries activating Logic a second time, and when it picks the
// project window from the Window menu, counted from the start of the wait
// whatever the limit.
constexpr double reactivateAfterSeconds = 0.8;
constexpr double windowMenuAfterSeconds = 1.2;
constexpr double pollSeconds = 0.1;
// Lets the window settle before the caller reads or presses in it.
constexpr double settleSeconds = 0.25;

std::optional<platform::RunningApplication> runningApplication(int32_t pid) {
    for (auto& application : platform::workspace().runningApplications())
        if (application.pid == pid) return application;
    return std::nullopt;
}

// AXFrontmost when it reads as a Boolean, else whether the running
// application is active.
bool readsFrontmost(int32_t pid, const AXElement& application) {
    if (auto front = AXSafe::boolean(application, "AXFrontmost")) return *front;
    auto running = runningApplication(pid);
    return running && running->active;
}

bool hasMainWindow(const AXElement& application) { return AXSafe::mainWindow(application).has_value(); }

// Activation goes through the workspace seam on the calling thread. The
// desktop frameworks elsewhere want this on the main thread, reached by a
// synchronous dispatch from the worker; here nothing requires the main
// thread, and a worker blocked on the main queue deadlocks as soon as the
// main thread waits for that worker, so nothing is dispatched.
void activate(int32_t pid) {
    ActionMarks::Action action;
    platform::workspace().activate(pid);
    AXSafe::application(pid).setAttribute("AXFrontmost", true);
}

}  // namespace

bool isFrontmost(int32_t pid) { return readsFrontmost(pid, AXSafe::application(pid)); }

bool hasMainWindow(int32_t pid) { return hasMainWindow(AXSafe::application(pid)); }

void raise(int32_t pid) {
    if (!runningApplication(pid)) return;
    activate(pid);
}

bool bringForward(int32_t pid, double limitSeconds) {
    if (!runningApplication(pid)) return false;
    const AXElement application = AXSafe::application(pid);

    if (!readsFrontmost(pid, application)) (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    if (!(readsFrontmost(pid, application) && hasMainWindow(application))) raise(pid);

    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(Seconds(limitSeconds));
    const auto reactivateAt = clock.deadlineAfter(Seconds(reactivateAfterSeconds));
    const auto windowMenuAt = clock.deadlineAfter(Seconds(windowMenuAfterSeconds));
    bool reactivated = false;
    bool windowMenuTried = false;

    while (true) {
        const bool front = readsFrontmost(pid, application);
        if (front && hasMainWindow(application)) {
            clock.sleep(Seconds(settleSeconds));
            return true;
        }
        const auto now = clock.monotonicNow();
        if (front) {
            if (!windowMenuTried && now >= windowMenuAt) {
                windowMenuTried = true;
                (void)showProjectWindow(pid);
            }
        } else if (!reactivated && now >= reactivateAt) {
            reactivated = true;
            if (runningApplication(pid)) activate(pid);
        }
        clock.sleep(Seconds(pollSeconds));
        if (clock.monotonicNow() >= deadline) return false;
    }
}

bool ensureFront(int32_t pid, double limitSeconds) {
    if (isFrontmost(pid)) return true;
    return bringForward(pid, limitSeconds);
}

bool showProjectWindow(int32_t pid) {
    const auto windowMenu = LogicMenu::find({"Window"}, pid);
    if (!windowMenu) return false;
    std::vector<AXElement> projects;
    for (const auto& item : LogicMenu::children(*windowMenu)) {
        const auto title = AXSafe::string(item, "AXTitle");
        if (title && title->find(" - ") != std::string::npos) projects.push_back(item);
    }
    std::optional<AXElement> chosen;
    if (projects.size() == 1) {
        chosen = projects.front();
    } else {
        for (const auto& item : projects)
            if (AXSafe::string(item, "AXMenuItemMarkChar")) {
                chosen = item;
                break;
            }
    }
    if (!chosen) return false;
    ActionMarks::Action action;
    return LogicMenu::pressQuickly(*chosen) == AXError::success;
}

bool screenIsLocked() { return platform::userSession().isScreenLocked(); }

std::string unreachableMessage() {
    if (screenIsLocked())
        return "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed.";
    return "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch to "
           "it and try again. Nothing was changed.";
}

}  // namespace tavrel::LogicFront

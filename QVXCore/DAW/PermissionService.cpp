#include "QVXCore/DAW/PermissionService.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/DAWNames.h"
#include "Platform/Accessibility/AXSystem.h"
#include "Platform/WindowServer/WindowServer.h"

#include <atomic>
#include <mutex>

namespace tavrel::PermissionService {

namespace {

std::atomic<bool> accessibilityOverridden{false};

std::mutex askedMutex;
bool screenRecordingAsked = false;  // guarded by askedMutex

bool askedInThisProcess() {
    std::lock_guard lock(askedMutex);
    return screenRecordingAsked;
}

PermissionState screenRecordingState(const SettingsStore& defaults) {
    if (platform::windowServer().preflightScreenCapture()) return PermissionState::granted;
    if (askedInThisProcess()) return PermissionState::grantedNeedsRelaunch;
    if (defaults.get<bool>(screenRecordingRequestedKey).value_or(false)) return PermissionState::requestedButNotGranted;
    return PermissionState::denied;
}

}  // namespace

std::optional<platform::RunningApplication> runningLogic() {
    const auto logic = bundleIdentifier(DAWKind::logic);
    for (auto& application : platform::workspace().runningApplications())
        if (application.bundleIdentifier == logic) return application;
    return std::nullopt;
}

void setAccessibilityOverride(bool on) { accessibilityOverridden.store(on); }

bool accessibilityOverride() { return accessibilityOverridden.load(); }

bool accessibilityMissing() {
    if (accessibilityOverride()) return false;
    return !platform::accessibility().isProcessTrusted();
}

PermissionState accessibilityState() {
    return accessibilityMissing() ? PermissionState::denied : PermissionState::granted;
}

PermissionSnapshot snapshot(const SettingsStore& defaults) {
    PermissionSnapshot now;
    now.accessibility = accessibilityState();
    now.screenRecording = screenRecordingState(defaults);
    if (auto logic = runningLogic()) {
        now.logicRunning = true;
        now.logicPID = logic->pid;
        now.logicVersion = logic->version;
        if (!now.logicVersion && logic->bundlePath) now.logicVersion = DAWNamesStore::appVersion(*logic->bundlePath);
        now.logicBundleID = logic->bundleIdentifier;
    }
    return now;
}

PermissionState requestScreenRecording(SettingsStore& defaults) {
    defaults.setValue(screenRecordingRequestedKey, true);
    {
        std::lock_guard lock(askedMutex);
        screenRecordingAsked = true;
    }
    return platform::windowServer().requestScreenCapture() ? PermissionState::granted
                                                           : PermissionState::grantedNeedsRelaunch;
}

void resetForTests() {
    accessibilityOverridden.store(false);
    std::lock_guard lock(askedMutex);
    screenRecordingAsked = false;
}

}  // namespace tavrel::PermissionService

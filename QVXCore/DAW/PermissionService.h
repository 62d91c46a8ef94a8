#pragma once

#include "QVXCore/DAW/PermissionSnapshot.h"
#include "QVXCore/Support/Settings.h"
#include "Platform/Workspace/Workspace.h"

#include <optional>

namespace tavrel::PermissionService {

// Set in the user's settings once screen recording was asked for; it tells a
// request from an earlier run that was never switched on.
inline constexpr const char* screenRecordingRequestedKey = "qvx.screenRecording.requestedInThisInstall";

// The first running application whose bundle identifier is
// "com.apple.logic10"; none when Logic Pro is not running.
std::optional<platform::RunningApplication> runningLogic();

// The process-wide switch that counts Accessibility as granted (render and
// self-test runs). Off unless a caller turns it on.
void setAccessibilityOverride(bool on);
bool accessibilityOverride();

// True when this process is not trusted for Accessibility and the override
// is off. No prompt.
bool accessibilityMissing();
// granted or denied, by the same test.
PermissionState accessibilityState();

// The permissions and Logic Pro's process now. Screen recording: granted
// when held; else grantedNeedsRelaunch when asked for in this process;
// else requestedButNotGranted when asked for in an earlier run; else denied.
// Input monitoring stays absent: this platform has no listen-event check.
// Safe from any thread.
PermissionSnapshot snapshot(const SettingsStore& defaults);

// Notes the request in the settings and in this process, then asks the
// system (which may prompt): granted when access is held, else
// grantedNeedsRelaunch.
PermissionState requestScreenRecording(SettingsStore& defaults);

// Tests: override off, screen recording not asked for in this process.
void resetForTests();

}  // namespace tavrel::PermissionService

#pragma once

#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The state of one privacy permission. grantedNeedsRelaunch: granted after
// this process started, so it does not apply to it yet.
enum class PermissionState { granted, denied, grantedNeedsRelaunch, requestedButNotGranted, unknown };

// The case name: "granted", "denied", "grantedNeedsRelaunch",
// "requestedButNotGranted", "unknown".
std::string_view rawValue(PermissionState state);
std::optional<PermissionState> permissionStateFromRawValue(std::string_view raw);

void to_json(Json::Value& json, PermissionState state);
void from_json(const Json::Value& json, PermissionState& state);

// The permissions and Logic Pro's process at one moment.
struct PermissionSnapshot {
    PermissionState accessibility = PermissionState::unknown;
    PermissionState screenRecording = PermissionState::unknown;
    std::optional<PermissionState> inputMonitoring;
    bool logicRunning = false;
    std::optional<int32_t> logicPID;
    std::optional<std::string> logicVersion;
    std::optional<std::string> logicBundleID;

    bool operator==(const PermissionSnapshot&) const = default;
};

// Keys are the member names; absent members are left out.
void to_json(Json::Value& json, const PermissionSnapshot& snapshot);
void from_json(const Json::Value& json, PermissionSnapshot& snapshot);

}  // namespace tavrel

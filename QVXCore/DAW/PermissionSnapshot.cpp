#include "QVXCore/DAW/PermissionSnapshot.h"

#include <array>

namespace tavrel {

namespace {

constexpr std::array<PermissionState, 5> allStates{PermissionState::granted, PermissionState::denied,
                                                    PermissionState::grantedNeedsRelaunch,
                                                    PermissionState::requestedButNotGranted, PermissionState::unknown};

}  // namespace

std::string_view rawValue(PermissionState state) {
    switch (state) {
        case PermissionState::granted: return "granted";
        case PermissionState::denied: return "denied";
        case PermissionState::grantedNeedsRelaunch: return "grantedNeedsRelaunch";
        case PermissionState::requestedButNotGranted: return "requestedButNotGranted";
        case PermissionState::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<PermissionState> permissionStateFromRawValue(std::string_view raw) {
    for (PermissionState state : allStates)
        if (rawValue(state) == raw) return state;
    return std::nullopt;
}

void to_json(Json::Value& json, PermissionState state) { json = std::string(rawValue(state)); }

void from_json(const Json::Value& json, PermissionState& state) {
    if (json.is_string()) {
        if (auto known = permissionStateFromRawValue(json.get_ref<const std::string&>())) {
            state = *known;
            return;
        }
    }
    throw nlohmann::json::type_error::create(302, "not a permission state: " + json.dump(), &json);
}

void to_json(Json::Value& json, const PermissionSnapshot& snapshot) {
    json = Json::Value::object();
    json["accessibility"] = snapshot.accessibility;
    json["screenRecording"] = snapshot.screenRecording;
    Json::setOptional(json, "inputMonitoring", snapshot.inputMonitoring);
    json["logicRunning"] = snapshot.logicRunning;
    Json::setOptional(json, "logicPID", snapshot.logicPID);
    Json::setOptional(json, "logicVersion", snapshot.logicVersion);
    Json::setOptional(json, "logicBundleID", snapshot.logicBundleID);
}

void from_json(const Json::Value& json, PermissionSnapshot& snapshot) {
    PermissionSnapshot read;
    read.accessibility = json.at("accessibility").get<PermissionState>();
    read.screenRecording = json.at("screenRecording").get<PermissionState>();
    read.logicRunning = json.at("logicRunning").get<bool>();
    auto optional = [&](const char* key, auto& member) {
        auto it = json.find(key);
        if (it != json.end() && !it->is_null()) member = it->get<typename std::decay_t<decltype(member)>::value_type>();
    };
    optional("inputMonitoring", read.inputMonitoring);
    optional("logicPID", read.logicPID);
    optional("logicVersion", read.logicVersion);
    optional("logicBundleID", read.logicBundleID);
    snapshot = std::move(read);
}

}  // namespace tavrel

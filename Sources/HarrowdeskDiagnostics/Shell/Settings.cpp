#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

namespace tavrel::app {

bool isCheckRun() { return SettingsStore::checkMode(); }

std::optional<bool> settingBool(const std::string& key) {
    auto value = settingValue(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> settingInteger(const std::string& key) {
    auto value = settingValue(key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return value->get<std::int64_t>();
}

std::optional<std::string> settingText(const std::string& key) {
    auto value = settingValue(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace tavrel::app

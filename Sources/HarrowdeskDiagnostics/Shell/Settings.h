#pragma once

#include "QVXCore/Support/Settings.h"

#include <cstdint>
#include <optional>
#include <string>

// The application's reads of the one settings store (QVXCore/Support/Settings.h).
// Writes go through tavrel::setSettingValue. A stored value of another type
// than the caller asks for reads as missing, so the caller's default applies.
namespace tavrel::app {

// Check mode: the run was started with an argument beginning with "--".
// Reads and writes then stay in memory and the user's settings are never
// read or changed.
bool isCheckRun();

// Only a stored JSON Boolean; "true" as text reads as missing.
std::optional<bool> settingBool(const std::string& key);
// Only a stored JSON integer (not a Boolean, not 2.5).
std::optional<std::int64_t> settingInteger(const std::string& key);
// Only stored text.
std::optional<std::string> settingText(const std::string& key);

// A value type stored as JSON under `key`, decoded with its from_json; none
// when absent or when it no longer decodes (the stored value stays).
template <class T>
std::optional<T> readStoredJSON(const std::string& key) {
    return SettingsStore::shared().get<T>(key);
}

}  // namespace tavrel::app

#pragma once

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The one store of user settings. Each setting lives under a plain
// lower-camel-case key; values are JSON. On disk it is one JSON object in
// $XDG_CONFIG_HOME/Tavrel/settings.json, read and replaced under a lock
// (a mutex in this process, an advisory file lock across processes), written
// atomically, so writers in several threads or processes never lose each
// other's keys. In check mode reads and writes use an in-memory table instead
// and the file is never touched. A file that does not parse reads as empty;
// the next write keeps a copy of it beside it ("settings.json.corrupt").
class SettingsStore {
public:
    // The store at the standard place (or the check-mode table). References
    // stay valid for the life of the process.
    static SettingsStore& shared();
    // Check mode is on when any argument begins with "--". Call once at
    // start-up, before the first setting is read.
    static void applyCommandLine(const std::vector<std::string>& arguments);
    static bool checkMode();
    // Tests: back to the file-backed store at the standard place, check mode off.
    static void resetForTests();

    explicit SettingsStore(std::filesystem::path file, bool inMemory = false);

    std::optional<Json::Value> value(const std::string& key) const;
    // A failure (the file could not be read or written) leaves the file as it
    // was and says why.
    Files::Status setValue(const std::string& key, const Json::Value& value);
    Files::Status remove(const std::string& key);

    template <class T>
    std::optional<T> get(const std::string& key) const {
        auto v = value(key);
        if (!v) return std::nullopt;
        try {
            return v->get<T>();
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }

    bool inMemory() const { return inMemory_; }
    const std::filesystem::path& file() const { return file_; }

private:
    Json::Value load() const;  // caller holds mutex_
    Files::Status update(const std::string& key, const Json::Value* value);
    std::filesystem::path file_;
    bool inMemory_;
    mutable std::mutex mutex_;
    std::map<std::string, Json::Value> table_;  // check mode only
};

// Shorthands over SettingsStore::shared().
std::optional<Json::Value> settingValue(const std::string& key);
Files::Status setSettingValue(const std::string& key, const Json::Value& value);

}  // namespace tavrel

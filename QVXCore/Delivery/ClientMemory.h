#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Delivery/ExportSet.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel {

class SettingsStore;

// The export settings each client got last. A client is the folder the user
// keeps that client's projects in, found from a project's location alone.
struct ClientMemory {
    struct Entry {
        DeliveryTarget target;
        std::optional<ExportSet::ID> setID;  // the export set chosen then
        ExportSet::Settings settings;
        platform::WallTime when;

        bool operator==(const Entry&) const = default;
    };

    // By the client folder's standardised path.
    std::map<std::string, Entry> last;

    bool operator==(const ClientMemory&) const = default;

    // The client folder of a project (a Logic project folder, or a ".ptx" or
    // ".als" file): the folder holding the project's folder, unless that is
    // the root, the home folder or one of its direct children, or the root
    // of a volume.
    static std::optional<std::filesystem::path> clientFolder(const std::filesystem::path& project,
                                                             const std::filesystem::path& home);

    // Keeps the export's settings under the project's client (the current
    // user's home); a project with no client changes nothing.
    void remember(const ExportSet::Settings& settings, DeliveryTarget target, const std::optional<ExportSet::ID>& setID,
                  const std::filesystem::path& project, platform::WallTime date);
    // The client folder's name and its entry.
    std::optional<std::pair<std::string, Entry>> recall(const std::filesystem::path& project) const;

    // {"last": {path: entry}}; an entry without a set has no "setID". None
    // only when some settings cannot be written.
    std::optional<Json::Value> toJson() const;
    // Needs "last", and "target", "settings" and "when" in every entry.
    static std::optional<ClientMemory> fromJson(const Json::Value& json);

    static constexpr std::string_view settingsKey = "clientMemory";
    // Empty when missing or unreadable.
    static ClientMemory stored(const SettingsStore& settings);
    Files::Status store(SettingsStore& settings) const;
};

}  // namespace tavrel

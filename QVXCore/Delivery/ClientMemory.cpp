#include "QVXCore/Delivery/ClientMemory.h"

#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <sys/stat.h>

#include <cmath>

namespace tavrel {
namespace fs = std::filesystem;

namespace {

// Absolute, no "." or ".." parts, no trailing separator.
fs::path standardised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    fs::path normal = (ec ? path : absolute).lexically_normal();
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    return normal;
}

// A mount point sits on another device than the folder holding it.
bool isMountPoint(const fs::path& folder) {
    struct stat own {}, parent {};
    if (::stat(folder.c_str(), &own) != 0 || ::stat(folder.parent_path().c_str(), &parent) != 0) return false;
    return own.st_dev != parent.st_dev;
}

// The root of a volume, or a folder that only holds volumes: /mnt and
// /media with what lies directly in them, /media/<user>/<volume>,
// /run/media/<user>/<volume>, /Volumes/<volume>, and any mount point.
bool isVolumeRoot(const fs::path& candidate) {
    const fs::path holder = candidate.parent_path();
    const fs::path grandHolder = holder.parent_path();
    for (const fs::path folder : {"/mnt", "/media", "/run", "/run/media", "/Volumes"})
        if (candidate == folder) return true;
    if (holder == "/mnt" || holder == "/media" || holder == "/run/media" || holder == "/Volumes") return true;
    if (grandHolder == "/media" || grandHolder == "/run/media") return true;
    return isMountPoint(candidate);
}

}  // namespace

std::optional<fs::path> ClientMemory::clientFolder(const fs::path& project, const fs::path& home) {
    fs::path projectFolder = standardised(project);
    const std::string extension = Text::lowercased(projectFolder.extension().string());
    if (extension == ".ptx" || extension == ".als") projectFolder = projectFolder.parent_path();

    const fs::path candidate = standardised(projectFolder.parent_path());
    const fs::path homeFolder = standardised(home);
    if (candidate == candidate.root_path() || candidate == homeFolder) return std::nullopt;
    if (candidate.parent_path() == homeFolder) return std::nullopt;
    if (isVolumeRoot(candidate)) return std::nullopt;
    return candidate;
}

void ClientMemory::remember(const ExportSet::Settings& settings, DeliveryTarget target,
                            const std::optional<ExportSet::ID>& setID, const fs::path& project,
                            platform::WallTime date) {
    const auto folder = clientFolder(project, Places::home());
    if (!folder) return;
    last.insert_or_assign(folder->string(), Entry{target, setID, settings, date});
}

std::optional<std::pair<std::string, ClientMemory::Entry>> ClientMemory::recall(const fs::path& project) const {
    const auto folder = clientFolder(project, Places::home());
    if (!folder) return std::nullopt;
    const auto found = last.find(folder->string());
    if (found == last.end()) return std::nullopt;
    return std::pair{folder->filename().string(), found->second};
}

std::optional<Json::Value> ClientMemory::toJson() const {
    Json::Value entries = Json::Value::object();
    for (const auto& [path, entry] : last) {
        auto settings = entry.settings.toJson();
        if (!settings) return std::nullopt;
        Json::Value object{{"target", entry.target},
                           {"settings", std::move(*settings)},
                           {"when", Json::toReferenceSeconds(entry.when)}};
        if (entry.setID) object["setID"] = entry.setID->string();
        entries[path] = std::move(object);
    }
    return Json::Value{{"last", std::move(entries)}};
}

std::optional<ClientMemory> ClientMemory::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto found = json.find("last");
    if (found == json.end() || !found->is_object()) return std::nullopt;
    ClientMemory memory;
    for (const auto& [path, item] : found->items()) {
        if (!item.is_object()) return std::nullopt;
        const auto target = item.find("target");
        const auto settings = item.find("settings");
        const auto when = item.find("when");
        if (target == item.end() || settings == item.end() || when == item.end() || !when->is_number())
            return std::nullopt;
        const auto* targetText = target->get_ptr<const std::string*>();
        const auto decodedTarget = targetText ? DeliveryTarget::fromRawValue(*targetText) : std::nullopt;
        auto decodedSettings = ExportSet::Settings::fromJson(*settings);
        const double seconds = when->get<double>();
        if (!decodedTarget || !decodedSettings || !std::isfinite(seconds)) return std::nullopt;
        std::optional<ExportSet::ID> setID;
        if (const auto id = item.find("setID"); id != item.end() && !id->is_null()) {
            const auto* text = id->get_ptr<const std::string*>();
            setID = text ? ExportSet::ID::fromString(*text) : std::nullopt;
            if (!setID) return std::nullopt;
        }
        memory.last.insert_or_assign(
            path, Entry{*decodedTarget, setID, std::move(*decodedSettings), Json::fromReferenceSeconds(seconds)});
    }
    return memory;
}

ClientMemory ClientMemory::stored(const SettingsStore& settings) {
    const auto value = settings.value(std::string(settingsKey));
    if (!value) return {};
    return fromJson(*value).value_or(ClientMemory{});
}

Files::Status ClientMemory::store(SettingsStore& settings) const {
    const auto json = toJson();
    if (!json) return std::unexpected("The client memory could not be written: a tail length is not a number.");
    return settings.setValue(std::string(settingsKey), *json);
}

}  // namespace tavrel

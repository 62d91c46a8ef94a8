#include "QVXCore/Delivery/ExportSet.h"

#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <set>

namespace tavrel {
namespace {

const Json::Value* member(const Json::Value& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

template <class T>
std::optional<T> decoded(const Json::Value* value) {
    if (!value) return std::nullopt;
    try {
        return value->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

// MARK: Settings

std::string ExportSet::Settings::summary() const {
    std::vector<std::string> parts;
    switch (output) {
    case ExportRun::Output::stems: parts.emplace_back("stems"); break;
    case ExportRun::Output::master: parts.emplace_back("mix"); break;
    case ExportRun::Output::both: parts.emplace_back("stems & mix"); break;
    }
    if (output != ExportRun::Output::stems) {
        std::vector<std::string> names;
        for (const AlternateMix mix : alternates) names.emplace_back(mix.lowerLabel());
        if (!names.empty()) parts.push_back(joined(names, ", "));
        std::vector<std::string> labels;
        for (const auto& version : mixVersions) labels.push_back(version.label());
        if (!labels.empty()) parts.push_back(joined(labels, ", "));
    }
    return joined(parts, " \u00B7 ");
}

std::optional<Json::Value> ExportSet::Settings::toJson() const {
    auto stemsJson = stems.toJson();
    if (!stemsJson) return std::nullopt;
    Json::Value versions = Json::Value::array();
    for (const auto& version : mixVersions) versions.push_back(version.toJson());
    return Json::Value{{"output", output},
                       {"stemMethod", stemMethod},
                       {"stems", std::move(*stemsJson)},
                       {"master", master.toJson()},
                       {"alternates", alternates},
                       {"mixVersions", std::move(versions)}};
}

std::optional<ExportSet::Settings> ExportSet::Settings::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto output = decoded<ExportRun::Output>(member(json, "output"));
    const auto method = decoded<StemMethod>(member(json, "stemMethod"));
    const auto* stemsJson = member(json, "stems");
    const auto* masterJson = member(json, "master");
    const auto alternates = decoded<std::vector<AlternateMix>>(member(json, "alternates"));
    const auto* versionsJson = member(json, "mixVersions");
    if (!output || !method || !stemsJson || !masterJson || !alternates || !versionsJson || !versionsJson->is_array())
        return std::nullopt;
    auto stems = DeliverySpec::fromJson(*stemsJson);
    auto master = MasterSpec::fromJson(*masterJson);
    if (!stems || !master) return std::nullopt;
    std::vector<MixVersion> versions;
    for (const auto& item : *versionsJson) {
        auto version = MixVersion::fromJson(item);
        if (!version) return std::nullopt;
        versions.push_back(*version);
    }
    return Settings{*output, *method, std::move(*stems), std::move(*master), *alternates, std::move(versions)};
}

// MARK: sets

std::optional<Json::Value> ExportSet::toJson() const {
    auto settingsJson = settings.toJson();
    if (!settingsJson) return std::nullopt;
    return Json::Value{{"id", id.string()}, {"name", name}, {"target", target}, {"settings", std::move(*settingsJson)}};
}

std::optional<ExportSet> ExportSet::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto idText = decoded<std::string>(member(json, "id"));
    const auto id = idText ? ID::fromString(*idText) : std::nullopt;
    const auto name = decoded<std::string>(member(json, "name"));
    const auto target = decoded<DeliveryTarget>(member(json, "target"));
    const auto* settingsJson = member(json, "settings");
    if (!id || !name || !target || !settingsJson) return std::nullopt;
    auto settings = Settings::fromJson(*settingsJson);
    if (!settings) return std::nullopt;
    return ExportSet{*id, *name, *target, std::move(*settings)};
}

std::string ExportSet::uniqueName(std::string_view typed, const std::vector<ExportSet>& sets) {
    std::string base = Text::trimmed(typed, Text::Trim::spacesAndTabs);
    if (base.empty()) base = "my deliverables";
    std::set<std::string> taken;
    for (const auto& set : sets) taken.insert(Text::lowercased(set.name));
    if (!taken.contains(Text::lowercased(base))) return base;
    // Each set takes at most one number, so one of the first count + 2 is free.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!taken.contains(Text::lowercased(candidate))) return candidate;
    }
}

std::optional<Json::Value> ExportSet::listToJson(const std::vector<ExportSet>& sets) {
    Json::Value list = Json::Value::array();
    for (const auto& set : sets) {
        auto json = set.toJson();
        if (!json) return std::nullopt;
        list.push_back(std::move(*json));
    }
    return list;
}

std::optional<std::vector<ExportSet>> ExportSet::listFromJson(const Json::Value& json) {
    if (!json.is_array()) return std::nullopt;
    std::vector<ExportSet> sets;
    for (const auto& item : json) {
        auto set = fromJson(item);
        if (!set) return std::nullopt;
        sets.push_back(std::move(*set));
    }
    return sets;
}

std::vector<ExportSet> ExportSet::stored(const SettingsStore& settings) {
    const auto value = settings.value(std::string(settingsKey));
    if (!value) return {};
    return listFromJson(*value).value_or(std::vector<ExportSet>{});
}

Files::Status ExportSet::store(SettingsStore& settings, const std::vector<ExportSet>& sets) {
    const auto json = listToJson(sets);
    if (!json) return std::unexpected("The export sets could not be written: a tail length is not a number.");
    return settings.setValue(std::string(settingsKey), *json);
}

std::optional<ExportSet::ID> ExportSet::storedChosenID(const SettingsStore& settings) {
    const auto value = settings.value(std::string(chosenSettingKey));
    if (!value || !value->is_string()) return std::nullopt;
    return ID::fromString(value->get<std::string>());
}

Files::Status ExportSet::storeChosenID(SettingsStore& settings, const std::optional<ID>& id) {
    if (!id) return settings.remove(std::string(chosenSettingKey));
    return settings.setValue(std::string(chosenSettingKey), id->string());
}

}  // namespace tavrel

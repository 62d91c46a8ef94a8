#include "QVXCore/Plugins/LogicPreset.h"

#include "QVXCore/Support/EnumCases.h"
#include "QVXCore/Support/FileURL.h"
#include "QVXCore/Support/Text.h"

namespace tavrel {

namespace {

constexpr std::array<std::string_view, LogicPreset::Kind::count> kindRaw{"channelStrip", "patch", "pluginPreset"};
constexpr std::array<std::string_view, LogicPreset::Target::count> targetRaw{"track", "bus", "instrument", "master",
                                                                             "output"};
constexpr std::array<std::string_view, LogicPreset::Target::count> targetPlural{
    "audio tracks", "buses", "instrument tracks", "the master", "outputs"};

std::optional<std::vector<std::string>> texts(const Json::Value& json) {
    if (!json.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : json) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

const Json::Value* member(const Json::Value& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

}  // namespace

std::string_view LogicPreset::Kind::rawValue() const { return kindRaw[case_]; }
std::optional<LogicPreset::Kind> LogicPreset::Kind::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Kind>(kindRaw, raw);
}
const std::array<LogicPreset::Kind, LogicPreset::Kind::count>& LogicPreset::Kind::allCases() {
    return EnumCases::all<Kind>();
}

std::string_view LogicPreset::Target::rawValue() const { return targetRaw[case_]; }
std::optional<LogicPreset::Target> LogicPreset::Target::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Target>(targetRaw, raw);
}
const std::array<LogicPreset::Target, LogicPreset::Target::count>& LogicPreset::Target::allCases() {
    return EnumCases::all<Target>();
}
std::string_view LogicPreset::Target::plural() const { return targetPlural[case_]; }

std::optional<LogicPreset::Target> LogicPreset::Target::fromFolderName(std::string_view name) {
    const std::string lower = Text::lowercased(name);
    if (lower == "track" || lower == "audio") return track;
    if (lower == "bus" || lower == "aux") return bus;
    if (lower == "instrument") return instrument;
    if (lower == "master") return master;
    if (lower == "output") return output;
    return std::nullopt;
}

LogicPreset::LogicPreset(std::filesystem::path url, std::string name, Kind kind, Target target,
                         std::vector<std::string> folders, bool isUser)
    : url(std::move(url)),
      name(std::move(name)),
      kind(kind),
      target(target),
      folders(std::move(folders)),
      isUser(isUser) {}

bool LogicPreset::fits(std::optional<Target> strip) const {
    if (!strip || forAnyStrip) return true;
    return target == *strip;
}

Json::Value LogicPreset::toJson() const {
    Json::Value json{{"url", FileURL::text(url)},   {"name", name},           {"kind", kind.rawValue()},
                     {"target", target.rawValue()}, {"folders", folders},     {"isUser", isUser},
                     {"plugins", plugins},          {"slotNames", slotNames}, {"forAnyStrip", forAnyStrip},
                     {"daw", rawValue(daw)}};
    if (plugin) json["plugin"] = plugin->toJson();
    return json;
}

std::optional<LogicPreset> LogicPreset::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto* url = member(json, "url");
    const auto* name = member(json, "name");
    const auto* kind = member(json, "kind");
    const auto* target = member(json, "target");
    const auto* daw = member(json, "daw");
    const auto* isUser = member(json, "isUser");
    const auto* forAnyStrip = member(json, "forAnyStrip");
    const auto* folders = member(json, "folders");
    const auto* plugins = member(json, "plugins");
    const auto* slotNames = member(json, "slotNames");
    for (const auto* text : {url, name, kind, target, daw})
        if (!text || !text->is_string()) return std::nullopt;
    for (const auto* flag : {isUser, forAnyStrip})
        if (!flag || !flag->is_boolean()) return std::nullopt;
    if (!folders || !plugins || !slotNames) return std::nullopt;

    const auto path = FileURL::path(url->get<std::string>());
    const auto readKind = Kind::fromRawValue(kind->get<std::string>());
    const auto readTarget = Target::fromRawValue(target->get<std::string>());
    const auto readDAW = dawKindFromRawValue(daw->get<std::string>());
    auto readFolders = texts(*folders);
    auto readPlugins = texts(*plugins);
    auto readSlotNames = texts(*slotNames);
    if (!path || !readKind || !readTarget || !readDAW || !readFolders || !readPlugins || !readSlotNames)
        return std::nullopt;

    LogicPreset preset(*path, name->get<std::string>(), *readKind, *readTarget, std::move(*readFolders),
                       isUser->get<bool>());
    preset.plugins = std::move(*readPlugins);
    preset.slotNames = std::move(*readSlotNames);
    preset.forAnyStrip = forAnyStrip->get<bool>();
    preset.daw = *readDAW;
    if (const auto* plugin = member(json, "plugin"); plugin && !plugin->is_null()) {
        preset.plugin = LogicStrip::PluginRef::fromJson(*plugin);
        if (!preset.plugin) return std::nullopt;
    }
    return preset;
}

}  // namespace tavrel

std::size_t std::hash<tavrel::LogicPreset>::operator()(const tavrel::LogicPreset& preset) const noexcept {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const auto text = [&mix](std::string_view value) { mix(std::hash<std::string_view>{}(value)); };
    const auto list = [&](const std::vector<std::string>& values) {
        mix(values.size());
        for (const auto& value : values) text(value);
    };
    mix(std::filesystem::hash_value(preset.url));  // as paths compare
    text(preset.name);
    text(preset.kind.rawValue());
    text(preset.target.rawValue());
    list(preset.folders);
    mix(preset.isUser);
    list(preset.plugins);
    list(preset.slotNames);
    mix(preset.plugin.has_value());
    if (preset.plugin) mix(std::hash<tavrel::LogicStrip::PluginRef>{}(*preset.plugin));
    mix(preset.forAnyStrip);
    text(tavrel::rawValue(preset.daw));
    return seed;
}

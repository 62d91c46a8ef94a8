#include "QVXCore/Strips/LogicStrip.h"

namespace tavrel::LogicStrip {

PluginRef PluginRef::fromComponentName(std::string_view componentName) {
    const auto separator = componentName.find(": ");
    if (separator == std::string_view::npos) return {std::string(componentName), std::nullopt};
    return {std::string(componentName.substr(separator + 2)), std::string(componentName.substr(0, separator))};
}

Json::Value PluginRef::toJson() const {
    Json::Value json{{"name", name}};
    Json::setOptional(json, "manufacturer", manufacturer);
    return json;
}

std::optional<PluginRef> PluginRef::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    const auto name = json.find("name");
    if (name == json.end() || !name->is_string()) return std::nullopt;
    PluginRef ref{name->get<std::string>(), std::nullopt};
    if (const auto maker = json.find("manufacturer"); maker != json.end() && !maker->is_null()) {
        if (!maker->is_string()) return std::nullopt;
        ref.manufacturer = maker->get<std::string>();
    }
    return ref;
}

}  // namespace tavrel::LogicStrip

std::size_t std::hash<tavrel::LogicStrip::PluginRef>::operator()(
    const tavrel::LogicStrip::PluginRef& ref) const noexcept {
    std::size_t seed = std::hash<std::string>{}(ref.name);
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(ref.manufacturer.has_value());
    if (ref.manufacturer) mix(std::hash<std::string>{}(*ref.manufacturer));
    return seed;
}

#include "QVXCore/Organise/BouncePattern.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

const BouncePattern& BouncePattern::all() {
    static const BouncePattern pattern;
    return pattern;
}

bool BouncePattern::matches(std::string_view name, TrackRole role) const {
    if (!onlyTracks.empty() && std::find(onlyTracks.begin(), onlyTracks.end(), name) == onlyTracks.end())
        return false;
    if (!families.empty() && !families.contains(std::string(role.family().rawValue()))) return false;
    if (nameContains.empty()) return true;
    const auto lowerName = Text::lowercased(name);
    return std::any_of(nameContains.begin(), nameContains.end(), [&](const std::string& fragment) {
        return lowerName.find(Text::lowercased(fragment)) != std::string::npos;
    });
}

Json::Value BouncePattern::toJson() const {
    Json::Value json = Json::Value::object();
    json["families"] = families;
    json["nameContains"] = nameContains;
    json["onlyTracks"] = onlyTracks;
    return json;
}

BouncePattern BouncePattern::fromJson(const Json::Value& json) {
    BouncePattern pattern;
    const auto families = json.at("families").get<std::vector<std::string>>();
    pattern.families = {families.begin(), families.end()};
    pattern.nameContains = json.at("nameContains").get<std::vector<std::string>>();
    pattern.onlyTracks = json.at("onlyTracks").get<std::vector<std::string>>();
    return pattern;
}

std::optional<BouncePattern> BouncePattern::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void to_json(Json::Value& json, const BouncePattern& pattern) { json = pattern.toJson(); }
void from_json(const Json::Value& json, BouncePattern& pattern) { pattern = BouncePattern::fromJson(json); }

}  // namespace tavrel

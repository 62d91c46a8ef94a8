#include "QVXCore/Organise/BounceSpec.h"

#include "QVXCore/Support/Settings.h"

namespace tavrel {

namespace {
constexpr std::array<std::string_view, 2> lengthRaw{"wholeTrack", "regionsOnly"};
}

std::string_view rawValue(BounceLength length) { return lengthRaw[static_cast<std::size_t>(length)]; }

std::optional<BounceLength> bounceLengthFromRawValue(std::string_view raw) {
    for (const auto length : allBounceLengths)
        if (rawValue(length) == raw) return length;
    return std::nullopt;
}

std::optional<BounceLength> storedBounceLength(const SettingsStore& settings) {
    const auto raw = settings.get<std::string>(std::string(bounceLengthSettingsKey));
    return raw ? bounceLengthFromRawValue(*raw) : std::nullopt;
}

Files::Status storeBounceLength(SettingsStore& settings, BounceLength length) {
    return settings.setValue(std::string(bounceLengthSettingsKey), std::string(rawValue(length)));
}

BounceSpec::BounceSpec(bool printEffects, bool includeAutomation, DeliverySpec::Normalize normalize,
                       std::optional<bool> leaveLogicsName, std::optional<BounceLength> length)
    : printEffects(printEffects),
      includeAutomation(includeAutomation),
      normalize(normalize),
      leaveLogicsName(leaveLogicsName),
      length(length) {}

BounceOptions BounceSpec::regionOptions() const {
    BounceOptions options;
    options.destination = BounceOptions::Destination::newTrack;
    options.files = BounceOptions::Files::perRegion;
    options.source = regions ? regions->source : BounceOptions::Source::mute;
    options.boxes = regions ? regions->boxes : BounceOptions::defaultBoxes();
    options.setOn(BounceOptions::Box::bypassEffects, !printEffects);
    options.setOn(BounceOptions::Box::volumePanAutomation, includeAutomation);
    options.normalize = normalize;
    return options;
}

Json::Value BounceSpec::toJson() const {
    Json::Value json = Json::Value::object();
    json["printEffects"] = printEffects;
    json["includeAutomation"] = includeAutomation;
    json["normalize"] = std::string(normalize.rawValue());
    Json::setOptional(json, "leaveLogicsName", leaveLogicsName);
    if (regions) json["regions"] = regions->toJson();
    if (length) json["length"] = std::string(rawValue(*length));
    return json;
}

BounceSpec BounceSpec::fromJson(const Json::Value& json) {
    using Error = nlohmann::json::other_error;
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a bounce spec is an object", &json);
    BounceSpec spec;
    spec.printEffects = json.at("printEffects").get<bool>();
    spec.includeAutomation = json.at("includeAutomation").get<bool>();
    const auto normalize = DeliverySpec::Normalize::fromRawValue(json.at("normalize").get<std::string>());
    if (!normalize) throw Error::create(501, "unknown normalize value", &json);
    spec.normalize = *normalize;
    spec.leaveLogicsName = Json::optionalMember<bool>(json, "leaveLogicsName");
    if (const auto it = json.find("regions"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) throw nlohmann::json::type_error::create(302, "regions is an object", &json);
        spec.regions = BounceOptions::fromJson(*it);
    }
    if (const auto raw = Json::optionalMember<std::string>(json, "length")) {
        spec.length = bounceLengthFromRawValue(*raw);
        if (!spec.length) throw Error::create(501, "unknown length value", &json);
    }
    return spec;
}

std::string BounceSpec::encoded() const { return Json::dump(toJson()); }

std::optional<BounceSpec> BounceSpec::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void to_json(Json::Value& json, const BounceSpec& spec) { json = spec.toJson(); }
void from_json(const Json::Value& json, BounceSpec& spec) { spec = BounceSpec::fromJson(json); }

}  // namespace tavrel

#include "QVXCore/StemExport/StemMethod.h"

#include <string>

namespace tavrel {

std::string_view rawValue(StemMethod method) {
    switch (method) {
    case StemMethod::everyTrack: return "everyTrack";
    case StemMethod::groups: return "groups";
    case StemMethod::chosenTracks: return "chosenTracks";
    case StemMethod::bounceInPlace: return "bounceInPlace";
    case StemMethod::throughMaster: return "throughMaster";
    }
    return "everyTrack";
}

std::optional<StemMethod> stemMethodFromRawValue(std::string_view raw) {
    for (const StemMethod method : allStemMethods)
        if (rawValue(method) == raw) return method;
    return std::nullopt;
}

void to_json(Json::Value& json, StemMethod method) { json = std::string(rawValue(method)); }

void from_json(const Json::Value& json, StemMethod& method) {
    const auto* text = json.get_ptr<const std::string*>();
    const auto decoded = text ? stemMethodFromRawValue(*text) : std::nullopt;
    if (!decoded) throw Json::Value::type_error::create(302, "not a stem method: " + Json::dump(json), &json);
    method = *decoded;
}

}  // namespace tavrel

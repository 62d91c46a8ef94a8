#include "QVXCore/Naming/Classification.h"

namespace tavrel {

void to_json(Json::Value& json, const Classification& c) {
    json = Json::Value::object();
    json["role"] = c.role;
    Json::setOptional(json, "subrole", c.subrole);
    json["confidence"] = c.confidence;
    json["evidence"] = c.evidence;
    json["safeEvidence"] = c.safeEvidence;
    json["needsReview"] = c.needsReview;
    json["currentNameIsMeaningful"] = c.currentNameIsMeaningful;
}

void from_json(const Json::Value& json, Classification& c) {
    Classification made;
    made.role = json.at("role").get<TrackRole>();
    if (auto it = json.find("subrole"); it != json.end() && !it->is_null()) made.subrole = it->get<std::string>();
    const auto& confidence = json.at("confidence");
    if (!confidence.is_number()) throw Json::Value::type_error::create(302, "confidence is not a number", &json);
    made.confidence = confidence.get<double>();
    made.evidence = json.at("evidence").get<std::vector<std::string>>();
    made.safeEvidence = json.at("safeEvidence").get<std::vector<std::string>>();
    made.needsReview = json.at("needsReview").get<bool>();
    made.currentNameIsMeaningful = json.at("currentNameIsMeaningful").get<bool>();
    c = std::move(made);
}

}  // namespace tavrel

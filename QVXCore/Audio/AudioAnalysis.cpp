#include "QVXCore/Audio/AudioAnalysis.h"

namespace tavrel {

void to_json(Json::Value& json, const AudioAnalysis::Label& label) {
    json = Json::Value::object();
    json["label"] = label.label;
    json["score"] = label.score;
}

void from_json(const Json::Value& json, AudioAnalysis::Label& label) {
    AudioAnalysis::Label read;
    read.label = json.at("label").get<std::string>();
    read.score = json.at("score").get<double>();
    label = std::move(read);
}

void to_json(Json::Value& json, const AudioAnalysis& analysis) {
    json = Json::Value::object();
    json["role"] = analysis.role;
    json["confidence"] = analysis.confidence;
    Json::setOptional(json, "spectralCentroidHz", analysis.spectralCentroidHz);
    Json::setOptional(json, "zeroCrossingRate", analysis.zeroCrossingRate);
    Json::setOptional(json, "peakDb", analysis.peakDb);
    Json::setOptional(json, "durationSeconds", analysis.durationSeconds);
    json["evidence"] = analysis.evidence;
    Json::setOptional(json, "error", analysis.error);
}

void from_json(const Json::Value& json, AudioAnalysis& analysis) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "an audio analysis must be an object", &json);
    AudioAnalysis read;
    read.role = json.at("role").get<TrackRole>();
    read.confidence = json.at("confidence").get<double>();
    Json::readOptional(json, "spectralCentroidHz", read.spectralCentroidHz);
    Json::readOptional(json, "zeroCrossingRate", read.zeroCrossingRate);
    Json::readOptional(json, "peakDb", read.peakDb);
    Json::readOptional(json, "durationSeconds", read.durationSeconds);
    read.evidence = json.at("evidence").get<std::vector<std::string>>();
    Json::readOptional(json, "error", read.error);
    analysis = std::move(read);
}

}  // namespace tavrel

#include "QVXCore/Projects/ProjectBundleInfo.h"

namespace tavrel {

namespace {

// Reads an optional member; false when it is there with the wrong kind.
template <class T>
bool readOptional(const Json::Value& object, const char* key, std::optional<T>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

template <class T>
bool readRequired(const Json::Value& object, const char* key, T& out) {
    std::optional<T> value;
    if (!object.contains(key) || !readOptional(object, key, value) || !value) return false;
    out = std::move(*value);
    return true;
}

}  // namespace

Json::Value ProjectBundleInfo::toJson() const {
    Json::Value out = Json::Value::object();
    Json::setOptional(out, "projectName", projectName);
    out["bundlePath"] = bundlePath;
    Json::setOptional(out, "lastSavedFrom", lastSavedFrom);
    Json::setOptional(out, "bundleVersion", bundleVersion);
    Json::setOptional(out, "hasProjectFolder", hasProjectFolder);
    Json::setOptional(out, "alternative", alternative);
    out["alternativeCount"] = alternativeCount;
    Json::setOptional(out, "numberOfTracks", numberOfTracks);
    Json::setOptional(out, "beatsPerMinute", beatsPerMinute);
    Json::setOptional(out, "sampleRate", sampleRate);
    Json::setOptional(out, "songKey", songKey);
    Json::setOptional(out, "songGender", songGender);
    Json::setOptional(out, "signatureNumerator", signatureNumerator);
    Json::setOptional(out, "signatureDenominator", signatureDenominator);
    Json::setOptional(out, "hasARAPlugins", hasARAPlugins);
    out["audioFiles"] = audioFiles;
    out["audioFileCount"] = audioFileCount;
    out["warnings"] = warnings;
    return out;
}

std::optional<ProjectBundleInfo> ProjectBundleInfo::fromJson(const Json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    ProjectBundleInfo info;
    const bool ok = readOptional(value, "projectName", info.projectName) &&
                    readRequired(value, "bundlePath", info.bundlePath) &&
                    readOptional(value, "lastSavedFrom", info.lastSavedFrom) &&
                    readOptional(value, "bundleVersion", info.bundleVersion) &&
                    readOptional(value, "hasProjectFolder", info.hasProjectFolder) &&
                    readOptional(value, "alternative", info.alternative) &&
                    readRequired(value, "alternativeCount", info.alternativeCount) &&
                    readOptional(value, "numberOfTracks", info.numberOfTracks) &&
                    readOptional(value, "beatsPerMinute", info.beatsPerMinute) &&
                    readOptional(value, "sampleRate", info.sampleRate) &&
                    readOptional(value, "songKey", info.songKey) &&
                    readOptional(value, "songGender", info.songGender) &&
                    readOptional(value, "signatureNumerator", info.signatureNumerator) &&
                    readOptional(value, "signatureDenominator", info.signatureDenominator) &&
                    readOptional(value, "hasARAPlugins", info.hasARAPlugins) &&
                    readRequired(value, "audioFiles", info.audioFiles) &&
                    readRequired(value, "audioFileCount", info.audioFileCount) &&
                    readRequired(value, "warnings", info.warnings);
    if (!ok) return std::nullopt;
    return info;
}

std::string ProjectBundleError::description() const {
    switch (kind) {
        case Kind::notADirectory: return "Not a directory (a .logicx is a bundle): " + path;
        case Kind::notALogicProject: return "Missing Alternatives/ and Resources/ \u2014 not a Logic project: " + path;
        case Kind::noAlternatives: return "No project alternatives found in: " + path;
    }
    return path;
}

}  // namespace tavrel

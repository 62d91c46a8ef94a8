#include "QVXCore/Projects/ProjectSummary.h"

#include "QVXCore/Support/FileURL.h"
#include "QVXCore/Support/StrictJsonReader.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace tavrel {

std::string ProjectSummary::detailLine() const {
    std::vector<std::string> parts;
    if (trackCount) parts.push_back(fmt::format("{} tracks", *trackCount));
    if (tempo) parts.push_back(fmt::format("{:.0f} bpm", *tempo));
    if (key) parts.push_back(*key);
    if (audioFileCount && *audioFileCount > 0) parts.push_back(fmt::format("{} audio files", *audioFileCount));
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

void to_json(Json::Value& json, const ProjectSummary& summary) {
    json = Json::Value::object();
    json["url"] = FileURL::text(summary.url);
    json["name"] = summary.name;
    json["modified"] = Json::toReferenceSeconds(summary.modified);
    Json::setOptional(json, "trackCount", summary.trackCount);
    Json::setOptional(json, "tempo", summary.tempo);
    Json::setOptional(json, "key", summary.key);
    Json::setOptional(json, "audioFileCount", summary.audioFileCount);
    Json::setOptional(json, "lastSavedFrom", summary.lastSavedFrom);
    Json::setOptional(json, "projectDataBytes", summary.projectDataBytes);
    json["daw"] = summary.daw;
    if (summary.onlineIn) json["onlineIn"] = std::string(CloudFolders::rawValue(*summary.onlineIn));
}

namespace {

[[noreturn]] void refuse(const char* what) {
    throw nlohmann::json::type_error::create(302, fmt::format("project summary: {}", what), nullptr);
}

std::optional<double> finite(std::optional<double> value, const char* key) {
    if (value && !std::isfinite(*value)) refuse(key);
    return value;
}

}  // namespace

void from_json(const Json::Value& json, ProjectSummary& summary) {
    if (!json.is_object()) refuse("not an object");
    StrictJsonReader read(json);
    const auto urlText = read.text("url");
    const auto name = read.text("name");
    const auto modified = finite(read.number("modified"), "modified");
    const auto trackCount = read.integer("trackCount", false);
    const auto tempo = finite(read.number("tempo", false), "tempo");
    const auto key = read.text("key", false);
    const auto audioFileCount = read.integer("audioFileCount", false);
    const auto lastSavedFrom = read.text("lastSavedFrom", false);
    const auto projectDataBytes = read.integer("projectDataBytes", false);
    const auto dawText = read.text("daw");
    const auto onlineText = read.text("onlineIn", false);
    if (!read.ok()) refuse("a member is missing or of the wrong type");

    const auto url = FileURL::path(*urlText);
    if (!url) refuse("url is not a file URL");
    const auto daw = dawKindFromRawValue(*dawText);
    if (!daw) refuse("unknown daw");
    std::optional<CloudFolders::Service> onlineIn;
    if (onlineText) {
        onlineIn = CloudFolders::serviceFromRawValue(*onlineText);
        if (!onlineIn) refuse("unknown onlineIn");
    }

    ProjectSummary decoded(*url, *name, Json::fromReferenceSeconds(*modified), trackCount, tempo, key,
                           audioFileCount, lastSavedFrom, projectDataBytes, *daw);
    decoded.onlineIn = onlineIn;
    summary = std::move(decoded);
}

}  // namespace tavrel

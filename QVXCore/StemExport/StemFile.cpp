#include "QVXCore/StemExport/StemFile.h"

#include "QVXCore/Delivery/BlankStem.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/StrictJsonReader.h"

namespace tavrel {

std::optional<StemFile> StemFile::measure(const std::filesystem::path& path, double floorDb) {
    return StemVerifier::measureFile(path, floorDb);
}

std::optional<std::string> StemFile::blankNote() const {
    if (silent) return BlankStem::reason(BlankStem::Verdict::silent());
    if (onlyFloorDb) return BlankStem::reason(BlankStem::Verdict::onlyFloor(*onlyFloorDb));
    return std::nullopt;
}

Json::Value StemFile::toJson() const {
    Json::Value json = Json::Value::object();
    json["fileName"] = fileName;
    json["sampleRate"] = sampleRate;
    json["channels"] = channels;
    Json::setOptional(json, "bitDepth", bitDepth);
    json["isFloat"] = isFloat;
    json["frames"] = frames;
    json["seconds"] = seconds;
    json["peakDb"] = peakDb;
    json["silent"] = silent;
    Json::setOptional(json, "matchedTrack", matchedTrack);
    Json::setOptional(json, "onlyFloorDb", onlyFloorDb);
    return json;
}

std::optional<StemFile> StemFile::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    StrictJsonReader read(json);
    StemFile file;
    const auto fileName = read.text("fileName");
    const auto sampleRate = read.number("sampleRate");
    const auto channels = read.smallInteger("channels");
    const auto bitDepth = read.smallInteger("bitDepth", false);
    const auto isFloat = read.flag("isFloat");
    const auto frames = read.integer("frames");
    const auto seconds = read.number("seconds");
    const auto peakDb = read.number("peakDb");
    const auto silent = read.flag("silent");
    const auto matchedTrack = read.text("matchedTrack", false);
    const auto onlyFloorDb = read.number("onlyFloorDb", false);
    if (!read.ok()) return std::nullopt;
    file.fileName = *fileName;
    file.sampleRate = *sampleRate;
    file.channels = *channels;
    file.bitDepth = bitDepth;
    file.isFloat = *isFloat;
    file.frames = *frames;
    file.seconds = *seconds;
    file.peakDb = *peakDb;
    file.silent = *silent;
    file.matchedTrack = matchedTrack;
    file.onlyFloorDb = onlyFloorDb;
    return file;
}

std::string_view StemCheck::mark() const {
    if (passed) return "\u2705";
    return warning ? "\u26A0\uFE0F" : "\u274C";
}

Json::Value StemCheck::toJson() const {
    return Json::Value{{"name", name}, {"passed", passed}, {"detail", detail}, {"warning", warning}};
}

std::optional<StemCheck> StemCheck::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    StrictJsonReader read(json);
    const auto name = read.text("name");
    const auto passed = read.flag("passed");
    const auto detail = read.text("detail");
    const auto warning = read.flag("warning", false);
    if (!read.ok()) return std::nullopt;
    return StemCheck(*name, *passed, *detail, warning.value_or(false));
}

}  // namespace tavrel

#include "QVXCore/ProTools/StemPrepOptions.h"

#include "QVXCore/Support/Settings.h"

#include <cmath>
#include <limits>
#include <string>

namespace tavrel::StemPrep {

namespace {

constexpr std::array<std::string_view, Options::BitDepth::count> bitDepthNames{"Bit24", "Bit32Float"};

const Json::Value* member(const Json::Value& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return nullptr;
    return &*found;
}

void readBool(const Json::Value& json, const char* key, bool& out) {
    if (const auto* value = member(json, key); value && value->is_boolean()) out = value->get<bool>();
}

std::optional<int> wholePositive(const Json::Value& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!(number >= 1) || number > std::numeric_limits<int>::max() || std::trunc(number) != number) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

std::string_view Options::BitDepth::rawValue() const { return bitDepthNames[case_]; }

std::optional<Options::BitDepth> Options::BitDepth::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < bitDepthNames.size(); ++i)
        if (bitDepthNames[i] == raw) return BitDepth(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<Options::BitDepth, Options::BitDepth::count>& Options::BitDepth::allCases() {
    static const std::array<BitDepth, count> all{b24, b32float};
    return all;
}

Json::Value Options::toJson() const {
    Json::Value json = Json::Value::object();
    Json::setOptional(json, "rate", rate);
    json["bitDepth"] = std::string(bitDepth.rawValue());
    json["makeGroups"] = makeGroups;
    json["rename"] = rename;
    json["joinPairs"] = joinPairs;
    json["monoFakeStereo"] = monoFakeStereo;
    json["normalize"] = normalize;
    json["normalizeTarget"] = normalizeTarget;
    json["normalizeBy"] = std::string(StemLevel::rawValue(normalizeBy));
    json["stripSilence"] = stripSilence;
    return json;
}

Options Options::fromJson(const Json::Value& json) {
    Options options;
    if (!json.is_object()) return options;
    if (const auto* value = member(json, "rate")) options.rate = wholePositive(*value);
    if (const auto* value = member(json, "bitDepth"); value && value->is_string())
        options.bitDepth = BitDepth::fromRawValue(value->get<std::string>()).value_or(options.bitDepth);
    readBool(json, "makeGroups", options.makeGroups);
    readBool(json, "rename", options.rename);
    readBool(json, "joinPairs", options.joinPairs);
    readBool(json, "monoFakeStereo", options.monoFakeStereo);
    readBool(json, "normalize", options.normalize);
    if (const auto* value = member(json, "normalizeTarget"); value && value->is_number())
        options.normalizeTarget = value->get<double>();
    if (const auto* value = member(json, "normalizeBy"); value && value->is_string())
        options.normalizeBy = StemLevel::measureFromRawValue(value->get<std::string>()).value_or(options.normalizeBy);
    readBool(json, "stripSilence", options.stripSilence);
    return options;
}

Options storedOptions() {
    const auto stored = settingValue(std::string(optionsSettingKey));
    return stored ? Options::fromJson(*stored) : Options{};
}

Files::Status storeOptions(const Options& options) {
    return setSettingValue(std::string(optionsSettingKey), options.toJson());
}

}  // namespace tavrel::StemPrep

#include "QVXCore/Delivery/DeliverySpec.h"

#include "QVXCore/Support/EnumCases.h"
#include "QVXCore/Support/StrictJsonReader.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace tavrel {
namespace {

constexpr std::array<std::string_view, DeliverySpec::FileType::count> fileTypeRaw{"WAVE", "AIFF", "CAF"};
constexpr std::array<std::string_view, DeliverySpec::FileType::count> fileTypeExtension{"wav", "aiff", "caf"};
constexpr std::array<int, DeliverySpec::BitDepth::count> bitDepthRaw{16, 24, 32};
constexpr std::array<std::string_view, DeliverySpec::Normalize::count> normalizeRaw{
    "Off", "Overload Protection Only", "On"};
constexpr std::array<std::string_view, DeliverySpec::NameStyle::count> nameStyleRaw{"track", "numbered",
                                                                                    "withSession"};

int decimalDigits(long long value) {
    int digits = 1;
    for (unsigned long long rest = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value; rest >= 10;
         rest /= 10)
        ++digits;
    return digits;
}

}  // namespace

// MARK: FileType

std::string_view DeliverySpec::FileType::rawValue() const { return fileTypeRaw[case_]; }

std::optional<DeliverySpec::FileType> DeliverySpec::FileType::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<FileType>(fileTypeRaw, raw);
}

const std::array<DeliverySpec::FileType, DeliverySpec::FileType::count>& DeliverySpec::FileType::allCases() {
    return EnumCases::all<FileType>();
}

std::string_view DeliverySpec::FileType::fileExtension() const { return fileTypeExtension[case_]; }

const std::set<std::string>& DeliverySpec::FileType::acceptedExtensions() const {
    static const std::array<std::set<std::string>, count> accepted{
        std::set<std::string>{"wav"}, std::set<std::string>{"aif", "aiff"}, std::set<std::string>{"caf"}};
    return accepted[case_];
}

// MARK: BitDepth

int DeliverySpec::BitDepth::rawValue() const { return bitDepthRaw[case_]; }

std::optional<DeliverySpec::BitDepth> DeliverySpec::BitDepth::fromRawValue(long long raw) {
    return EnumCases::fromRaw<BitDepth>(bitDepthRaw, raw);
}

const std::array<DeliverySpec::BitDepth, DeliverySpec::BitDepth::count>& DeliverySpec::BitDepth::allCases() {
    return EnumCases::all<BitDepth>();
}

// MARK: Normalize

std::string_view DeliverySpec::Normalize::rawValue() const { return normalizeRaw[case_]; }

std::optional<DeliverySpec::Normalize> DeliverySpec::Normalize::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Normalize>(normalizeRaw, raw);
}

const std::array<DeliverySpec::Normalize, DeliverySpec::Normalize::count>& DeliverySpec::Normalize::allCases() {
    return EnumCases::all<Normalize>();
}

// MARK: NameStyle

std::string_view DeliverySpec::NameStyle::rawValue() const { return nameStyleRaw[case_]; }

std::optional<DeliverySpec::NameStyle> DeliverySpec::NameStyle::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<NameStyle>(nameStyleRaw, raw);
}

const std::array<DeliverySpec::NameStyle, DeliverySpec::NameStyle::count>& DeliverySpec::NameStyle::allCases() {
    return EnumCases::all<NameStyle>();
}

std::string DeliverySpec::NameStyle::fileName(std::string_view trackName, long long position, long long count,
                                              std::string_view sessionName) const {
    switch (case_) {
    case track: return std::string(trackName);
    case numbered: {
        // Two digits at least, so that a short delivery still sorts as 01, 02, ...
        const int width = std::max(2, decimalDigits(count));
        return fmt::format("{:0{}} {}", position, width, trackName);
    }
    case withSession: return fmt::format("{} - {}", sessionName, trackName);
    }
    return std::string(trackName);
}

// MARK: DeliverySpec

DeliverySpec::DeliverySpec(std::string name_, FileType fileType_, BitDepth bitDepth_, Normalize normalize_,
                           bool alignToProjectLength_, bool bypassEffects_, bool includeAudioTail_,
                           bool includeAutomation_, bool includeTempoInfo_, bool separateFolderMixes_,
                           bool skipBlankStems_, std::optional<int> convertToRate_)
    : name(std::move(name_)),
      fileType(fileType_),
      bitDepth(bitDepth_),
      normalize(normalize_),
      alignToProjectLength(alignToProjectLength_),
      bypassEffects(bypassEffects_),
      includeAudioTail(includeAudioTail_),
      includeAutomation(includeAutomation_),
      includeTempoInfo(includeTempoInfo_),
      separateFolderMixes(separateFolderMixes_),
      skipBlankStems(skipBlankStems_),
      convertToRate(convertToRate_) {}

const DeliverySpec& DeliverySpec::mixEngineer() {
    static const DeliverySpec spec("Mix engineer (WAV 24-bit, aligned)", FileType::wave, BitDepth::b24,
                                   Normalize::off, true, false, true, true, true, true, true, std::nullopt);
    return spec;
}

std::string DeliverySpec::stemFileName(std::string_view name, long long number, long long total,
                                       std::string_view sessionName, NameStyle style) {
    return style.fileName(name, number, total, sessionName);
}

std::optional<Json::Value> DeliverySpec::toJson() const {
    if (!std::isfinite(tailSeconds)) return std::nullopt;
    Json::Value json = Json::Value::object();
    json["name"] = name;
    json["fileType"] = std::string(fileType.rawValue());
    json["bitDepth"] = bitDepth.rawValue();
    json["normalize"] = std::string(normalize.rawValue());
    json["alignToProjectLength"] = alignToProjectLength;
    json["bypassEffects"] = bypassEffects;
    json["includeAudioTail"] = includeAudioTail;
    json["includeAutomation"] = includeAutomation;
    json["includeTempoInfo"] = includeTempoInfo;
    json["separateFolderMixes"] = separateFolderMixes;
    json["skipBlankStems"] = skipBlankStems;
    Json::setOptional(json, "convertToRate", convertToRate);
    json["endAtMusic"] = endAtMusic;
    json["tailSeconds"] = tailSeconds;
    json["includeMuted"] = includeMuted;
    json["nameStyle"] = std::string(nameStyle.rawValue());
    json["sortIntoFolders"] = sortIntoFolders;
    return json;
}

std::optional<DeliverySpec> DeliverySpec::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    StrictJsonReader read(json);
    const auto name = read.text("name");
    const auto fileType = read.textCase<FileType>("fileType");
    const auto bitDepth = read.integerCase<BitDepth>("bitDepth");
    const auto normalize = read.textCase<Normalize>("normalize");
    const auto align = read.flag("alignToProjectLength");
    const auto bypass = read.flag("bypassEffects");
    const auto tail = read.flag("includeAudioTail");
    const auto automation = read.flag("includeAutomation");
    const auto tempo = read.flag("includeTempoInfo");
    const auto folderMixes = read.flag("separateFolderMixes");
    const auto skipBlank = read.flag("skipBlankStems", false);
    const auto rate = read.smallInteger("convertToRate", false);
    const auto endAtMusic = read.flag("endAtMusic", false);
    const auto tailSeconds = read.number("tailSeconds", false);
    const auto includeMuted = read.flag("includeMuted", false);
    const auto nameStyle = read.textCase<NameStyle>("nameStyle", false);
    const auto sortIntoFolders = read.flag("sortIntoFolders", false);
    if (!read.ok()) return std::nullopt;

    DeliverySpec spec(*name, *fileType, *bitDepth, *normalize, *align, *bypass, *tail, *automation, *tempo,
                      *folderMixes, skipBlank.value_or(true), rate);
    spec.endAtMusic = endAtMusic.value_or(false);
    spec.tailSeconds = tailSeconds.value_or(2.0);
    spec.includeMuted = includeMuted.value_or(false);
    spec.nameStyle = nameStyle.value_or(NameStyle::track);
    spec.sortIntoFolders = sortIntoFolders.value_or(true);
    return spec;
}

std::optional<std::string> DeliverySpec::encoded() const {
    const auto json = toJson();
    if (!json) return std::nullopt;
    return Json::dump(*json);
}

std::optional<DeliverySpec> DeliverySpec::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

}  // namespace tavrel

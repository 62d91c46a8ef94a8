#include "QVXCore/Master/MasterSpec.h"

#include "QVXCore/Support/EnumCases.h"
#include "QVXCore/Support/StrictJsonReader.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <vector>

#include <utility>

namespace tavrel {
namespace {

constexpr std::array<std::string_view, MasterSpec::Format::count> formatRaw{"PCM", "MP3", "M4A: AAC"};
constexpr std::array<int, MasterSpec::SampleRate::count> sampleRateRaw{0, 44100, 48000, 88200, 96000};
constexpr std::array<std::string_view, MasterSpec::Dither::count> ditherRaw{"None", "POW-r #1", "POW-r #2",
                                                                            "POW-r #3"};
constexpr std::array<std::string_view, MasterSpec::Mode::count> modeRaw{"Offline", "Realtime"};

}  // namespace

// MARK: Format

std::string_view MasterSpec::Format::rawValue() const { return formatRaw[case_]; }

std::optional<MasterSpec::Format> MasterSpec::Format::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Format>(formatRaw, raw);
}

const std::array<MasterSpec::Format, MasterSpec::Format::count>& MasterSpec::Format::allCases() {
    return EnumCases::all<Format>();
}

const std::set<std::string>& MasterSpec::Format::extensions() const {
    static const std::array<std::set<std::string>, count> all{
        std::set<std::string>{"wav", "aif", "aiff", "caf"}, std::set<std::string>{"mp3"},
        std::set<std::string>{"m4a"}};
    return all[case_];
}

// MARK: SampleRate

int MasterSpec::SampleRate::rawValue() const { return sampleRateRaw[case_]; }

std::optional<MasterSpec::SampleRate> MasterSpec::SampleRate::fromRawValue(long long raw) {
    return EnumCases::fromRaw<SampleRate>(sampleRateRaw, raw);
}

const std::array<MasterSpec::SampleRate, MasterSpec::SampleRate::count>& MasterSpec::SampleRate::allCases() {
    return EnumCases::all<SampleRate>();
}

std::optional<int> MasterSpec::SampleRate::hz() const {
    if (case_ == project) return std::nullopt;
    return rawValue();
}

// MARK: Dither

std::string_view MasterSpec::Dither::rawValue() const { return ditherRaw[case_]; }

std::optional<MasterSpec::Dither> MasterSpec::Dither::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Dither>(ditherRaw, raw);
}

const std::array<MasterSpec::Dither, MasterSpec::Dither::count>& MasterSpec::Dither::allCases() {
    return EnumCases::all<Dither>();
}

// MARK: Mode

std::string_view MasterSpec::Mode::rawValue() const { return modeRaw[case_]; }

std::optional<MasterSpec::Mode> MasterSpec::Mode::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<Mode>(modeRaw, raw);
}

const std::array<MasterSpec::Mode, MasterSpec::Mode::count>& MasterSpec::Mode::allCases() {
    return EnumCases::all<Mode>();
}

// MARK: MasterSpec

MasterSpec::MasterSpec(std::set<Format> formats_, DeliverySpec::FileType fileType_, DeliverySpec::BitDepth bitDepth_,
                       SampleRate sampleRate_, Dither dither_, bool splitChannels_, int mp3BitRate_, int aacBitRate_,
                       Mode mode_, bool includeAudioTail_, DeliverySpec::Normalize normalize_)
    : formats(std::move(formats_)),
      fileType(fileType_),
      bitDepth(bitDepth_),
      sampleRate(sampleRate_),
      dither(dither_),
      splitChannels(splitChannels_),
      mp3BitRate(mp3BitRate_),
      aacBitRate(aacBitRate_),
      mode(mode_),
      includeAudioTail(includeAudioTail_),
      normalize(normalize_) {}

const MasterSpec& MasterSpec::standard() {
    static const MasterSpec spec({Format::pcm}, DeliverySpec::FileType::wave, DeliverySpec::BitDepth::b24,
                                 SampleRate::project, Dither::none, false, 320, 256, Mode::offline, true,
                                 DeliverySpec::Normalize::off);
    return spec;
}

bool MasterSpec::wantsIntegerPCM() const {
    return formats.contains(Format::pcm) &&
           (bitDepth == DeliverySpec::BitDepth::b16 || bitDepth == DeliverySpec::BitDepth::b24);
}

std::string MasterSpec::summary() const {
    std::vector<std::string> parts;
    if (formats.contains(Format::pcm)) {
        static constexpr std::array<std::string_view, DeliverySpec::FileType::count> words{"wav", "aiff", "caf"};
        std::string pcm = fmt::format("{} ", words[fileType]);
        pcm += bitDepth == DeliverySpec::BitDepth::b32float ? std::string("32-bit float")
                                                            : fmt::format("{}-bit", bitDepth.rawValue());
        if (auto hz = sampleRate.hz())
            pcm += fmt::format(", {:g} kHz", *hz / 1000.0);
        else
            pcm += ", project rate";
        if (usesDither() && dither != Dither::none) pcm += fmt::format(", {}", dither.rawValue());
        if (splitChannels) pcm += ", split";
        parts.push_back(std::move(pcm));
    }
    if (formats.contains(Format::mp3)) parts.push_back(fmt::format("MP3 {} kbps", mp3BitRate));
    if (formats.contains(Format::aac)) parts.push_back(fmt::format("AAC {} kbps", aacBitRate));
    parts.push_back(mode == Mode::offline ? "offline" : "real time");
    parts.push_back("normalise " + Text::lowercased(normalize.rawValue()));
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? " \u00B7 " : "") + parts[i];
    return line;
}

Json::Value MasterSpec::toJson() const {
    Json::Value json = Json::Value::object();
    Json::Value formatList = Json::Value::array();
    for (const auto format : Format::allCases())
        if (formats.contains(format)) formatList.push_back(std::string(format.rawValue()));
    json["formats"] = std::move(formatList);
    json["fileType"] = std::string(fileType.rawValue());
    json["bitDepth"] = bitDepth.rawValue();
    json["sampleRate"] = sampleRate.rawValue();
    json["dither"] = std::string(dither.rawValue());
    json["splitChannels"] = splitChannels;
    json["mp3BitRate"] = mp3BitRate;
    json["aacBitRate"] = aacBitRate;
    json["mode"] = std::string(mode.rawValue());
    json["includeAudioTail"] = includeAudioTail;
    json["normalize"] = std::string(normalize.rawValue());
    Json::setOptional(json, "alsoVersions", alsoVersions);
    return json;
}

std::optional<MasterSpec> MasterSpec::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    StrictJsonReader read(json);
    const auto formatTexts = read.texts("formats");
    const auto fileType = read.textCase<DeliverySpec::FileType>("fileType");
    const auto bitDepth = read.integerCase<DeliverySpec::BitDepth>("bitDepth");
    const auto sampleRate = read.integerCase<SampleRate>("sampleRate");
    const auto dither = read.textCase<Dither>("dither");
    const auto split = read.flag("splitChannels");
    const auto mp3 = read.smallInteger("mp3BitRate");
    const auto aac = read.smallInteger("aacBitRate");
    const auto mode = read.textCase<Mode>("mode");
    const auto tail = read.flag("includeAudioTail");
    const auto normalize = read.textCase<DeliverySpec::Normalize>("normalize");
    const auto alsoVersions = read.flag("alsoVersions", false);
    if (!read.ok()) return std::nullopt;

    std::set<Format> formats;
    for (const auto& text : *formatTexts) {
        const auto format = Format::fromRawValue(text);
        if (!format) return std::nullopt;
        formats.insert(*format);
    }
    MasterSpec spec(std::move(formats), *fileType, *bitDepth, *sampleRate, *dither, *split, *mp3, *aac, *mode, *tail,
                    *normalize);
    spec.alsoVersions = alsoVersions;
    return spec;
}

std::string MasterSpec::encoded() const { return Json::dump(toJson()); }

std::optional<MasterSpec> MasterSpec::decode(std::string_view bytes) {
    const auto json = Json::parse(bytes);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

}  // namespace tavrel

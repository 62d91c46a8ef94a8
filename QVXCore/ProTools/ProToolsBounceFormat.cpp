#include "QVXCore/ProTools/ProToolsBounceFormat.h"

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Master/MasterSpec.h"

#include <charconv>

#include <fmt/format.h>

namespace tavrel {
namespace {

std::optional<ProToolsBounceFormat::FileType> bounceFileType(DeliverySpec::FileType fileType)
{
    switch (fileType) {
    case DeliverySpec::FileType::wave: return ProToolsBounceFormat::FileType::wav;
    case DeliverySpec::FileType::aiff: return ProToolsBounceFormat::FileType::aiff;
    case DeliverySpec::FileType::caf: return std::nullopt;
    }
    return std::nullopt;
}

ProToolsBounceFormat::BitDepth bounceBitDepth(DeliverySpec::BitDepth bitDepth)
{
    switch (bitDepth) {
    case DeliverySpec::BitDepth::b16: return ProToolsBounceFormat::BitDepth::b16;
    case DeliverySpec::BitDepth::b24: return ProToolsBounceFormat::BitDepth::b24;
    case DeliverySpec::BitDepth::b32float: return ProToolsBounceFormat::BitDepth::b32Float;
    }
    return ProToolsBounceFormat::BitDepth::b24;
}

}  // namespace

const ProToolsBounceFormat& ProToolsBounceFormat::standard()
{
    static const ProToolsBounceFormat format{"EM_WAV", "Bit24", "SR_None", false};
    return format;
}

ProToolsBounceFormat ProToolsBounceFormat::make(FileType fileType, BitDepth bitDepth,
                                                std::optional<int> rateHz, bool multipleMono)
{
    return {fileTypeWord(fileType), bitDepthWord(bitDepth), sampleRateWord(rateHz), multipleMono};
}

std::string ProToolsBounceFormat::fileTypeWord(FileType fileType)
{
    switch (fileType) {
    case FileType::wav: return "EM_WAV";
    case FileType::aiff: return "EM_AIFF";
    }
    return "EM_WAV";
}

std::string ProToolsBounceFormat::bitDepthWord(BitDepth bitDepth)
{
    switch (bitDepth) {
    case BitDepth::b16: return "Bit16";
    case BitDepth::b24: return "Bit24";
    case BitDepth::b32Float: return "Bit32Float";
    }
    return "Bit24";
}

std::string ProToolsBounceFormat::sampleRateWord(std::optional<int> rateHz)
{
    return rateHz ? fmt::format("SR_{}", *rateHz) : std::string("SR_None");
}

std::string ProToolsBounceFormat::exportFormatWord() const
{
    return multipleMono ? "EF_MultipleMono" : "EF_Interleaved";
}

std::optional<double> ProToolsBounceFormat::sampleRateHz() const
{
    if (sampleRate == "SR_None" || sampleRate.size() <= 3) return std::nullopt;
    const char* first = sampleRate.data() + 3;
    const char* last = sampleRate.data() + sampleRate.size();
    double value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<ProToolsBounceFormat> ProToolsBounceFormat::forDelivery(const DeliverySpec& spec)
{
    const auto fileType = bounceFileType(spec.fileType);
    if (!fileType) return std::nullopt;
    return make(*fileType, bounceBitDepth(spec.bitDepth), std::nullopt, false);
}

std::optional<ProToolsBounceFormat> ProToolsBounceFormat::forMaster(const MasterSpec& spec)
{
    const auto fileType = bounceFileType(spec.fileType);
    if (!fileType) return std::nullopt;
    return make(*fileType, bounceBitDepth(spec.bitDepth), spec.sampleRate.hz(), spec.splitChannels);
}

}  // namespace tavrel

#include "QVXCore/ProTools/ProToolsBounceFormat.h"

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Master/MasterSpec.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using FileType = ProToolsBounceFormat::FileType;
using BitDepth = ProToolsBounceFormat::BitDepth;

TEST(ProToolsBounceFormat, StandardIsInterleavedWav24AtSessionRate)
{
    const auto& s = ProToolsBounceFormat::standard();
    EXPECT_EQ(s, (ProToolsBounceFormat{"EM_WAV", "Bit24", "SR_None", false}));
    EXPECT_EQ(s.exportFormatWord(), "EF_Interleaved");
    EXPECT_EQ(s.sampleRateHz(), std::nullopt);
}

TEST(ProToolsBounceFormat, MakeUsesTheScriptingWords)
{
    struct Case {
        FileType type;
        BitDepth depth;
        std::optional<int> rate;
        bool mono;
        ProToolsBounceFormat expected;
        const char* exportWord;
    };
    const Case cases[] = {
        {FileType::wav, BitDepth::b16, std::nullopt, false, {"EM_WAV", "Bit16", "SR_None", false}, "EF_Interleaved"},
        {FileType::aiff, BitDepth::b24, 44100, false, {"EM_AIFF", "Bit24", "SR_44100", false}, "EF_Interleaved"},
        {FileType::wav, BitDepth::b32Float, 48000, true, {"EM_WAV", "Bit32Float", "SR_48000", true}, "EF_MultipleMono"},
        {FileType::aiff, BitDepth::b16, 88200, false, {"EM_AIFF", "Bit16", "SR_88200", false}, "EF_Interleaved"},
        {FileType::wav, BitDepth::b24, 96000, true, {"EM_WAV", "Bit24", "SR_96000", true}, "EF_MultipleMono"},
    };
    for (const auto& c : cases) {
        const auto format = ProToolsBounceFormat::make(c.type, c.depth, c.rate, c.mono);
        EXPECT_EQ(format, c.expected) << c.expected.fileType << " " << c.expected.sampleRate;
        EXPECT_EQ(format.exportFormatWord(), c.exportWord);
    }
}

TEST(ProToolsBounceFormat, SampleRateHzReadsTheNumberAfterThePrefix)
{
    struct Case {
        const char* word;
        std::optional<double> hz;
    };
    const Case cases[] = {
        {"SR_None", std::nullopt},
        {"SR_48000", 48000.0},
        {"SR_44100", 44100.0},
        {"SR_44.1", 44.1},
        {"SR_", std::nullopt},
        {"SR", std::nullopt},
        {"", std::nullopt},
        {"SR_48k", std::nullopt},
        {"SR_abc", std::nullopt},
    };
    for (const auto& c : cases) {
        ProToolsBounceFormat format = ProToolsBounceFormat::standard();
        format.sampleRate = c.word;
        EXPECT_EQ(format.sampleRateHz(), c.hz) << c.word;
    }
}

TEST(ProToolsBounceFormat, ForDeliveryKeepsTheSessionRateInterleaved)
{
    using SpecType = DeliverySpec::FileType;
    using SpecDepth = DeliverySpec::BitDepth;
    struct Case {
        SpecType type;
        SpecDepth depth;
        std::optional<ProToolsBounceFormat> expected;
    };
    const Case cases[] = {
        {SpecType::wave, SpecDepth::b16, ProToolsBounceFormat{"EM_WAV", "Bit16", "SR_None", false}},
        {SpecType::wave, SpecDepth::b24, ProToolsBounceFormat{"EM_WAV", "Bit24", "SR_None", false}},
        {SpecType::aiff, SpecDepth::b32float, ProToolsBounceFormat{"EM_AIFF", "Bit32Float", "SR_None", false}},
        {SpecType::caf, SpecDepth::b16, std::nullopt},
        {SpecType::caf, SpecDepth::b24, std::nullopt},
        {SpecType::caf, SpecDepth::b32float, std::nullopt},
    };
    for (const auto& c : cases) {
        auto spec = DeliverySpec::mixEngineer();
        spec.fileType = c.type;
        spec.bitDepth = c.depth;
        spec.convertToRate = 44100;  // converted afterwards, never bounced at that rate
        EXPECT_EQ(ProToolsBounceFormat::forDelivery(spec), c.expected) << c.type.rawValue() << " " << c.depth.rawValue();
    }
}

TEST(ProToolsBounceFormat, ForMasterFollowsRateAndSplitChannels)
{
    using SpecType = DeliverySpec::FileType;
    using SpecDepth = DeliverySpec::BitDepth;
    using Rate = MasterSpec::SampleRate;
    struct Case {
        SpecType type;
        SpecDepth depth;
        Rate rate;
        bool split;
        std::optional<ProToolsBounceFormat> expected;
    };
    const Case cases[] = {
        {SpecType::wave, SpecDepth::b24, Rate::project, false, ProToolsBounceFormat{"EM_WAV", "Bit24", "SR_None", false}},
        {SpecType::wave, SpecDepth::b16, Rate::r44100, false, ProToolsBounceFormat{"EM_WAV", "Bit16", "SR_44100", false}},
        {SpecType::aiff, SpecDepth::b24, Rate::r48000, true, ProToolsBounceFormat{"EM_AIFF", "Bit24", "SR_48000", true}},
        {SpecType::wave, SpecDepth::b32float, Rate::r88200, false,
         ProToolsBounceFormat{"EM_WAV", "Bit32Float", "SR_88200", false}},
        {SpecType::aiff, SpecDepth::b16, Rate::r96000, true, ProToolsBounceFormat{"EM_AIFF", "Bit16", "SR_96000", true}},
        {SpecType::caf, SpecDepth::b24, Rate::r48000, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto spec = MasterSpec::standard();
        spec.fileType = c.type;
        spec.bitDepth = c.depth;
        spec.sampleRate = c.rate;
        spec.splitChannels = c.split;
        const auto format = ProToolsBounceFormat::forMaster(spec);
        EXPECT_EQ(format, c.expected) << c.type.rawValue() << " " << c.rate.rawValue();
        if (format && c.rate != Rate::project) {
            EXPECT_EQ(format->sampleRateHz(), c.rate.rawValue());
        }
    }
}

}  // namespace
}  // namespace tavrel

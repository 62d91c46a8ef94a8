#include "QVXCore/ProTools/ProToolsBounceFormat.h"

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

}  // namespace
}  // namespace tavrel

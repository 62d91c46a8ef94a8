#include "QVXCore/Master/MasterSpec.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Format = MasterSpec::Format;
using SampleRate = MasterSpec::SampleRate;
using Dither = MasterSpec::Dither;
using Mode = MasterSpec::Mode;
using FileType = DeliverySpec::FileType;
using BitDepth = DeliverySpec::BitDepth;
using Normalize = DeliverySpec::Normalize;

MasterSpec everyFieldSet() {
    MasterSpec spec({Format::mp3, Format::aac, Format::pcm}, FileType::aiff, BitDepth::b16, SampleRate::r88200,
                    Dither::powr2, true, 192, 128, Mode::realtime, false, Normalize::overloadProtectionOnly);
    spec.alsoVersions = false;
    return spec;
}

TEST(MasterSpec, RawValuesAndExtensions)
{
    EXPECT_EQ(Format(Format::aac).rawValue(), "M4A: AAC");
    EXPECT_EQ(Format::fromRawValue("M4A: AAC"), Format(Format::aac));
    EXPECT_EQ(Format::fromRawValue("AAC"), std::nullopt);
    EXPECT_EQ(Format(Format::pcm).extensions(), (std::set<std::string>{"wav", "aif", "aiff", "caf"}));
    EXPECT_EQ(Format(Format::aac).extensions(), (std::set<std::string>{"m4a"}));

    EXPECT_EQ(SampleRate::fromRawValue(0), SampleRate(SampleRate::project));
    EXPECT_EQ(SampleRate::fromRawValue(88200), SampleRate(SampleRate::r88200));
    EXPECT_EQ(SampleRate::fromRawValue(22050), std::nullopt);
    EXPECT_EQ(SampleRate(SampleRate::project).hz(), std::nullopt);
    EXPECT_EQ(SampleRate(SampleRate::r96000).hz(), 96000);

    EXPECT_EQ(Dither(Dither::powr3).rawValue(), "POW-r #3");
    EXPECT_EQ(Dither::fromRawValue("powr1"), std::nullopt);
    EXPECT_EQ(Mode(Mode::realtime).rawValue(), "Realtime");
}

TEST(MasterSpec, Standard)
{
    const auto& spec = MasterSpec::standard();
    EXPECT_EQ(spec.formats, std::set<Format>{Format::pcm});
    EXPECT_EQ(spec.fileType, FileType::wave);
    EXPECT_EQ(spec.bitDepth, BitDepth::b24);
    EXPECT_EQ(spec.sampleRate, SampleRate::project);
    EXPECT_EQ(spec.dither, Dither::none);
    EXPECT_FALSE(spec.splitChannels);
    EXPECT_EQ(spec.mp3BitRate, 320);
    EXPECT_EQ(spec.aacBitRate, 256);
    EXPECT_EQ(spec.mode, Mode::offline);
    EXPECT_TRUE(spec.includeAudioTail);
    EXPECT_EQ(spec.normalize, Normalize::off);
    EXPECT_EQ(spec.alsoVersions, std::nullopt);
}

TEST(MasterSpec, WantsIntegerPCM)
{
    struct Case {
        std::set<Format> formats;
        BitDepth depth;
        bool expected;
    };
    const Case cases[] = {
        {{Format::pcm}, BitDepth::b16, true},
        {{Format::pcm, Format::mp3}, BitDepth::b24, true},
        {{Format::pcm}, BitDepth::b32float, false},
        {{Format::mp3, Format::aac}, BitDepth::b24, false},
        {{}, BitDepth::b16, false},
    };
    for (const auto& c : cases) {
        auto spec = MasterSpec::standard();
        spec.formats = c.formats;
        spec.bitDepth = c.depth;
        EXPECT_EQ(spec.wantsIntegerPCM(), c.expected) << c.formats.size() << " formats, " << c.depth.rawValue();
        EXPECT_EQ(spec.usesDither(), c.expected);
    }
}

TEST(MasterSpec, JsonRoundTrips)
{
    auto withVersions = MasterSpec::standard();
    withVersions.alsoVersions = true;
    auto noFormats = MasterSpec::standard();
    noFormats.formats.clear();
    for (const auto& spec : {MasterSpec::standard(), everyFieldSet(), withVersions, noFormats})
        EXPECT_EQ(MasterSpec::decode(spec.encoded()), spec) << spec.encoded();
}

TEST(MasterSpec, WritesRawValues)
{
    const auto json = everyFieldSet().toJson();
    EXPECT_EQ(json["formats"], (Json::Value{"PCM", "MP3", "M4A: AAC"}));
    EXPECT_EQ(json["fileType"], "AIFF");
    EXPECT_EQ(json["bitDepth"], 16);
    EXPECT_EQ(json["sampleRate"], 88200);
    EXPECT_EQ(json["dither"], "POW-r #2");
    EXPECT_EQ(json["mode"], "Realtime");
    EXPECT_EQ(json["normalize"], "Overload Protection Only");
    EXPECT_EQ(json["alsoVersions"], false);
    EXPECT_EQ(json.size(), 12u);

    EXPECT_FALSE(MasterSpec::standard().toJson().contains("alsoVersions"));
    EXPECT_EQ(MasterSpec::standard().toJson()["sampleRate"], 0);
}

TEST(MasterSpec, ReadingAcceptsAnyFormatOrderAndIgnoresUnknownKeys)
{
    auto json = everyFieldSet().toJson();
    json["formats"] = Json::Value{"M4A: AAC", "PCM", "MP3", "PCM"};
    json["later"] = 1;
    json["alsoVersions"] = nullptr;
    auto expected = everyFieldSet();
    expected.alsoVersions.reset();
    EXPECT_EQ(MasterSpec::fromJson(json), expected);
}

TEST(MasterSpec, DecodingFailsWhole)
{
    struct Case {
        const char* why;
        const char* key;
        Json::Value value;
        bool remove;
    };
    const Case cases[] = {
        {"formats missing", "formats", nullptr, true},
        {"mode missing", "mode", nullptr, true},
        {"aac bit rate missing", "aacBitRate", nullptr, true},
        {"a key null", "dither", nullptr, false},
        {"unknown format", "formats", Json::Value{"PCM", "FLAC"}, false},
        {"formats not a list", "formats", "PCM", false},
        {"a format not text", "formats", Json::Value{1}, false},
        {"rate outside the table", "sampleRate", 22050, false},
        {"rate as text", "sampleRate", "48000", false},
        {"bit depth outside the table", "bitDepth", 20, false},
        {"file type by case name", "fileType", "aiff", false},
        {"dither by case name", "dither", "powr2", false},
        {"mode by case name", "mode", "realtime", false},
        {"normalize by case name", "normalize", "off", false},
        {"flag as number", "splitChannels", 0, false},
        {"bit rate as text", "mp3BitRate", "320", false},
        {"alsoVersions of the wrong type", "alsoVersions", "yes", false},
    };
    for (const auto& c : cases) {
        auto json = everyFieldSet().toJson();
        if (c.remove) json.erase(c.key);
        else json[c.key] = c.value;
        EXPECT_EQ(MasterSpec::fromJson(json), std::nullopt) << c.why;
    }
    EXPECT_EQ(MasterSpec::decode("[]"), std::nullopt);
    EXPECT_EQ(MasterSpec::decode(""), std::nullopt);
}

TEST(MasterSpec, EqualityComparesFormatsAsSets)
{
    auto a = everyFieldSet();
    MasterSpec b({Format::aac, Format::pcm, Format::mp3}, FileType::aiff, BitDepth::b16, SampleRate::r88200,
                 Dither::powr2, true, 192, 128, Mode::realtime, false, Normalize::overloadProtectionOnly);
    EXPECT_NE(a, b);  // alsoVersions false against absent
    b.alsoVersions = false;
    EXPECT_EQ(a, b);
    b.aacBitRate = 256;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavrel

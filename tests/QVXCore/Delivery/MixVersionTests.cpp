#include "QVXCore/Delivery/MixVersion.h"

#include "TestSupport/TestSupport.h"
#include "tests/QVXCore/Master/AudioTestFiles.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AudioFileType;
using platform::AudioFormat;

AudioFormat wav(int depth, double rate, bool isFloat = false) {
    return {AudioFileType::wav, rate, 2, depth, isFloat, std::nullopt};
}

TEST(MixVersion, LabelsAndStoredForm) {
    std::vector<std::string> labels;
    for (const auto& v : MixVersion::presets()) labels.push_back(v.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"16-44.1", "24-44.1", "24-48", "24-96"}));
    EXPECT_EQ((MixVersion{24, 48000}.id()), "24-48000");
    EXPECT_EQ((MixVersion{16, 22050}.label()), "16-22.05");
    const MixVersion v{16, 44100};
    EXPECT_EQ(MixVersion::fromJson(v.toJson()), v);
    EXPECT_EQ(MixVersion::fromJson(Json::Value{{"bitDepth", 16}}), std::nullopt);
}

TEST(MixVersion, WorthMaking) {
    struct Case {
        const char* mix;
        std::optional<int> depth;
        bool isFloat;
        std::optional<int> rate;
        std::vector<bool> expected;  // in preset order
    };
    const std::vector<Case> cases = {
        {"24-bit 48 kHz", 24, false, 48000, {true, true, false, false}},
        {"16-bit 44.1 kHz", 16, false, 44100, {false, false, false, false}},
        {"float 48 kHz", 32, true, 48000, {true, true, true, false}},
        {"16-bit, rate unknown", 16, false, std::nullopt, {true, false, false, false}},
        {"24-bit 44.1 kHz", 24, false, 44100, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        std::vector<bool> got;
        for (const auto& v : MixVersion::presets()) got.push_back(v.worthMaking(c.depth, c.isFloat, c.rate));
        EXPECT_EQ(got, c.expected) << c.mix;
    }
}

TEST(MixVersion, WritesBesideTheMixReproducibly) {
    test::TempDir folder;
    const auto mix = folder / "Song.wav";
    const auto signal = test::tone(997, -1, 3, 48000);
    test::writeAudio(mix, wav(24, 48000), {signal, signal});

    const MixVersion v{16, 44100};
    const auto written = v.write(mix);
    EXPECT_EQ(written, (MixVersion::Written{folder / "Song (16-44.1).wav", false}));
    auto file = platform::AudioFile::open(written.url);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->format(), wav(16, 44100));
    EXPECT_NEAR(file->length(), 3 * 44100, 2);

    const auto first = test::bytesOf(written.url);
    EXPECT_EQ(v.write(mix), written);
    EXPECT_EQ(test::bytesOf(written.url), first);
    EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"Song (16-44.1).wav", "Song.wav"}));
}

TEST(MixVersion, ClippingAndSilence) {
    test::TempDir folder;
    const auto full = test::tone(997, 0, 1, 44100);
    std::vector<float> fullScale(full.size());
    for (std::size_t i = 0; i < full.size(); ++i) fullScale[i] = full[i] >= 0 ? 1.0f : -1.0f;
    test::writeAudio(folder / "Hot.wav", wav(32, 44100, true), {fullScale, fullScale});
    EXPECT_TRUE((MixVersion{16, 44100}.write(folder / "Hot.wav").clipped));

    const auto quiet = test::tone(997, -1, 1, 44100);
    test::writeAudio(folder / "Quiet.wav", wav(24, 44100), {quiet, quiet});
    EXPECT_FALSE((MixVersion{16, 44100}.write(folder / "Quiet.wav").clipped));

    test::writeAudio(folder / "Silent.wav", wav(24, 96000), {std::vector<float>(96000), std::vector<float>(96000)});
    const auto silent = MixVersion{24, 48000}.write(folder / "Silent.wav");
    EXPECT_FALSE(silent.clipped);
    for (const auto& channel : test::readAudio(silent.url))
        for (float x : channel) ASSERT_EQ(x, 0.0f);
}

TEST(MixVersion, FailuresLeaveNoFileUnderTheVersionsName) {
    test::TempDir folder;
    try {
        MixVersion{16, 44100}.write(folder / "Song.wav");
        ADD_FAILURE();
    } catch (const MixVersion::Failure& failure) {
        EXPECT_STREQ(failure.what(), "Song.wav could not be read");
    }

    // A write that fails part-way keeps the earlier version whole.
    const auto mix = folder / "Song.wav";
    const auto signal = test::tone(440, -6, 10, 48000);
    test::writeAudio(mix, wav(24, 48000), {signal, signal});
    const auto earlier = MixVersion{24, 44100}.write(mix);
    const auto earlierBytes = test::bytesOf(earlier.url);
    try {
        test::FileSizeLimit limit(256 * 1024);
        MixVersion{24, 44100}.write(mix);
        ADD_FAILURE();
    } catch (const MixVersion::Failure& failure) {
        EXPECT_STREQ(failure.what(), "Song (24-44.1).wav could not be written");
    }
    EXPECT_EQ(test::bytesOf(earlier.url), earlierBytes);
    EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"Song (24-44.1).wav", "Song.wav"}));
}

}  // namespace
}  // namespace tavrel

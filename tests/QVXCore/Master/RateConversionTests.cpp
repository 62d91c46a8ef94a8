#include "QVXCore/Master/RateConversion.h"

#include "QVXCore/Master/Loudness.h"
#include "TestSupport/TestSupport.h"
#include "tests/QVXCore/Master/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFileType;
using platform::AudioFormat;

AudioFormat wav24(double rate, int channels = 2) { return {AudioFileType::wav, rate, channels, 24, false, std::nullopt}; }

float peakOf(const std::vector<std::vector<float>>& channels) {
    float m = 0;
    for (const auto& c : channels)
        for (float x : c) m = std::max(m, std::fabs(x));
    return m;
}

TEST(RateConversion, ConvertsA24BitFileInPlace) {
    test::TempDir folder;
    const auto path = folder / "Stem.wav";
    const auto signal = test::tone(1000, -6, 10, 44100);
    test::writeAudio(path, wav24(44100), {signal, signal});
    const auto permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, permissions);

    const auto peaks = RateConversion::convert(path, 48000);
    ASSERT_TRUE(peaks);
    EXPECT_FALSE(peaks->floatFile);
    EXPECT_FALSE(peaks->clips());
    EXPECT_NEAR(20 * std::log10(peaks->after / peaks->before), 0, 0.05);

    auto file = platform::AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->format(), wav24(48000));
    EXPECT_NEAR(file->length(), 480000, 2);
    EXPECT_NEAR(20 * std::log10(peakOf(test::readAudio(path))), -6, 0.05);
    EXPECT_EQ(test::namesIn(folder.path()), std::vector<std::string>{"Stem.wav"});
    EXPECT_EQ(fs::status(path).permissions(), permissions);
}

TEST(RateConversion, AFileAtTheRateIsLeftAlone) {
    test::TempDir folder;
    const auto path = folder / "Stem.wav";
    test::writeAudio(path, wav24(48000, 1), {test::tone(440, -3, 1, 48000)});
    const auto before = test::bytesOf(path);
    const auto stamp = fs::last_write_time(path);
    EXPECT_EQ(RateConversion::convert(path, 48000), std::nullopt);
    EXPECT_FALSE(RateConversion::convertIfNeeded(path, 48000));
    EXPECT_EQ(test::bytesOf(path), before);
    EXPECT_EQ(fs::last_write_time(path), stamp);
}

TEST(RateConversion, OverFullScaleClipsOnlyIntegerFiles) {
    struct Case {
        AudioFormat format;
        bool clips;
    };
    for (const auto& c : {Case{{AudioFileType::wav, 48000, 1, 32, true, std::nullopt}, false},
                          Case{{AudioFileType::aiff, 48000, 1, 24, false, std::nullopt}, true}}) {
        test::TempDir folder;
        const auto path = folder / (c.format.isFloat ? "Hot.wav" : "Hot.aif");
        // Integer full scale with inter-sample overs: the converted peak rises above 1.
        std::vector<float> hot(48000);
        for (std::size_t i = 0; i < hot.size(); ++i) hot[i] = (i / 2) % 2 ? 1.0f : -1.0f;
        test::writeAudio(path, c.format, {hot});
        const auto peaks = RateConversion::convert(path, 44100);
        ASSERT_TRUE(peaks);
        EXPECT_GT(peaks->after, 1.0f);
        EXPECT_EQ(peaks->floatFile, c.format.isFloat);
        EXPECT_EQ(peaks->clips(), c.clips);
    }
}

TEST(RateConversion, ToneAboveTheNewBandIsRemoved) {
    test::TempDir folder;
    const auto path = folder / "Air.wav";
    test::writeAudio(path, {AudioFileType::wav, 48000, 1, 32, true, std::nullopt}, {test::tone(23000, 0, 2, 48000)});
    ASSERT_TRUE(RateConversion::convert(path, 44100));
    const auto converted = test::readAudio(path);
    ASSERT_EQ(converted.size(), 1u);
    // Skip the edges, where the filter rings against the start and end.
    const std::vector<float> middle(converted[0].begin() + 4410, converted[0].end() - 4410);
    EXPECT_LT(20 * std::log10(std::max(peakOf({middle}), 1e-12f)), -100);
}

TEST(RateConversion, FailuresLeaveTheSourceAsItWas) {
    test::TempDir folder;
    try {
        RateConversion::convert(folder / "Missing.wav", 48000);
        ADD_FAILURE();
    } catch (const RateConversion::Failure& failure) {
        EXPECT_STREQ(failure.what(), "Missing.wav could not be read");
    }

    // A write that fails part-way: the source stays and no temporary is left.
    const auto path = folder / "Long.wav";
    const auto signal = test::tone(1000, -6, 10, 44100);
    test::writeAudio(path, wav24(44100), {signal, signal});
    const auto before = test::bytesOf(path);
    try {
        test::FileSizeLimit limit(256 * 1024);
        RateConversion::convert(path, 48000);
        ADD_FAILURE();
    } catch (const RateConversion::Failure& failure) {
        EXPECT_STREQ(failure.what(), "Long.wav could not be written");
    }
    EXPECT_EQ(test::bytesOf(path), before);
    EXPECT_EQ(test::namesIn(folder.path()), std::vector<std::string>{"Long.wav"});
}

TEST(RateConversion, UnwritableFolder) {
    test::TempDir folder;
    const auto path = folder / "Stem.wav";
    test::writeAudio(path, wav24(44100, 1), {test::tone(1000, -6, 1, 44100)});
    const auto before = test::bytesOf(path);
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool binds = ::access(folder.path().c_str(), W_OK) != 0;
    std::string sentence;
    try {
        RateConversion::convert(path, 48000);
    } catch (const RateConversion::Failure& failure) {
        sentence = failure.what();
    }
    fs::permissions(folder.path(), fs::perms::owner_all);
    if (!binds) GTEST_SKIP() << "permissions do not bind here (running as root)";
    EXPECT_EQ(sentence, "Stem.wav could not be written");
    EXPECT_EQ(test::bytesOf(path), before);
}

}  // namespace
}  // namespace tavrel

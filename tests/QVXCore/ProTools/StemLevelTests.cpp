#include "QVXCore/ProTools/StemLevel.h"

#include "QVXCore/ProTools/StemTestAudio.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioError;
using StemLevel::Measure;
using namespace test::stem;

float fromDb(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// A float file whose samples alternate in sign at one magnitude, so that
// its peak and RMS are both `db`.
void writeSteady(const fs::path& file, double db, int channels = 1) {
    std::vector<float> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 2 ? -1.0f : 1.0f) * fromDb(db);
    writeAudio(file, floatWav(8000, channels), Channels(static_cast<std::size_t>(channels), samples));
}

// Peak -6 dBFS from one sample, RMS -20 dBFS over the file.
void writePeakyQuiet(const fs::path& file) {
    const std::size_t frames = 8000;
    const double peak = fromDb(-6);
    const double rest = std::sqrt((0.01 * frames - peak * peak) / (frames - 1));
    std::vector<float> samples(frames, static_cast<float>(rest));
    samples[1234] = static_cast<float>(-peak);
    writeAudio(file, floatWav(8000, 1), {samples});
}

TEST(StemLevelMeasure, StoredAsItsRawValue) {
    for (Measure measure : StemLevel::allMeasures) {
        const Json::Value json = measure;
        EXPECT_EQ(json.get<Measure>(), measure);
    }
    EXPECT_EQ(Json::Value(Measure::rms), Json::Value("rms"));
    EXPECT_EQ(Json::Value("peak").get<Measure>(), Measure::peak);
    EXPECT_THROW(Json::Value("PEAK").get<Measure>(), nlohmann::json::type_error);
    EXPECT_THROW(Json::Value("lufs").get<Measure>(), nlohmann::json::type_error);
    EXPECT_THROW(Json::Value(1).get<Measure>(), nlohmann::json::type_error);
}

class StemLevelFiles : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(StemLevelFiles, MeasuresPeakAndRmsOverAllChannels) {
    writePeakyQuiet(dir / "peaky.wav");
    auto levels = StemLevel::measure(dir / "peaky.wav");
    ASSERT_TRUE(levels);
    EXPECT_NEAR(levels->peak, -6, 1e-5);
    EXPECT_NEAR(levels->rms, -20, 1e-4);

    // A quiet second channel halves the mean square: 3 dB down.
    std::vector<float> loud(4000, 0.5f), silent(4000, 0.0f);
    writeAudio(dir / "half.wav", floatWav(8000, 2), {loud, silent});
    levels = StemLevel::measure(dir / "half.wav");
    ASSERT_TRUE(levels);
    EXPECT_NEAR(levels->peak, 20 * std::log10(0.5), 1e-6);
    EXPECT_NEAR(levels->rms, 10 * std::log10(0.125), 1e-6);
}

TEST_F(StemLevelFiles, SilenceAndUnreadableFilesHaveNoLevel) {
    writeConstant(dir / "silence.wav", pcmWav(48000, 2), 48000);
    writeConstant(dir / "empty.wav", pcmWav(48000, 2), 0);
    std::ofstream(dir / "text.wav") << "no audio here";
    for (const char* name : {"silence.wav", "empty.wav", "text.wav", "missing.wav"}) {
        EXPECT_EQ(StemLevel::measure(dir / name), std::nullopt) << name;
        EXPECT_EQ(StemLevel::gain(dir / name, Measure::rms, -14), std::nullopt) << name;
        EXPECT_EQ(StemLevel::normalizingGain(dir / name, Measure::peak, -1), std::nullopt) << name;
    }
}

TEST_F(StemLevelFiles, GainReachesTheTargetWithoutLiftingThePeakPastTheCeiling) {
    writeSteady(dir / "minus3.wav", -3);
    writeSteady(dir / "minus1.wav", -1);
    writePeakyQuiet(dir / "peaky.wav");
    struct Case {
        const char* file;
        Measure measure;
        double target;
        double expected;
    };
    for (const Case& c : {Case{"minus3.wav", Measure::peak, -1, 2.0}, Case{"minus3.wav", Measure::peak, 0, 2.9},
                          Case{"minus3.wav", Measure::rms, -1, 2.0}, Case{"minus1.wav", Measure::peak, -6, -5.0},
                          Case{"peaky.wav", Measure::rms, -14, 5.9}, Case{"peaky.wav", Measure::peak, -14, -8.0}}) {
        auto gain = StemLevel::gain(dir / c.file, c.measure, c.target);
        ASSERT_TRUE(gain) << c.file;
        EXPECT_NEAR(*gain, c.expected, 1e-4) << c.file << " to " << c.target;
    }
}

TEST_F(StemLevelFiles, TinyGainsAreNotWorthARewrite) {
    writeSteady(dir / "minus1.wav", -1);
    EXPECT_EQ(StemLevel::normalizingGain(dir / "minus1.wav", Measure::peak, -0.97), std::nullopt);
    EXPECT_EQ(StemLevel::normalizingGain(dir / "minus1.wav", Measure::peak, -1.03), std::nullopt);
    auto down = StemLevel::normalizingGain(dir / "minus1.wav", Measure::peak, -1.1);
    ASSERT_TRUE(down);
    EXPECT_NEAR(*down, -0.1, 1e-4);
}

TEST_F(StemLevelFiles, ApplyScalesEverySampleInTheSourceFormat) {
    std::vector<float> left(70000), right(70000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
        right[i] = -0.125f;
    }
    writeAudio(dir / "Pad.wav", floatWav(44100, 2), {left, right});
    ASSERT_TRUE(StemLevel::apply(dir / "Pad.wav", dir / "Pad louder.wav", 20 * std::log10(2.0)));
    const ReadBack louder = readAudio(dir / "Pad louder.wav");
    EXPECT_EQ(louder.format, floatWav(44100, 2));
    ASSERT_EQ(louder.frames(), 70000);
    for (std::size_t i = 0; i < left.size(); i += 997) {
        EXPECT_NEAR(louder.audio[0][i], 2 * left[i], 1e-6);
        EXPECT_NEAR(louder.audio[1][i], -0.25f, 1e-6);
    }
    // Float files are not limited.
    ASSERT_TRUE(StemLevel::apply(dir / "Pad.wav", dir / "Pad hot.wav", 20 * std::log10(8.0)));
    EXPECT_NEAR(StemLevel::measure(dir / "Pad hot.wav")->peak, 20 * std::log10(2.0), 1e-4);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemLevelFiles, ApplyCanReplaceItsSource) {
    writeConstant(dir / "Bass.wav", pcmWav(48000, 1, 24), 40000, 0.25f);
    ASSERT_TRUE(StemLevel::apply(dir / "Bass.wav", dir / "Bass.wav", -20 * std::log10(2.0)));
    const ReadBack quieter = readAudio(dir / "Bass.wav");
    EXPECT_EQ(quieter.format, pcmWav(48000, 1, 24));
    ASSERT_EQ(quieter.frames(), 40000);
    EXPECT_NEAR(quieter.audio[0][39999], 0.125f, 1e-6);
}

TEST_F(StemLevelFiles, ApplyFailuresLeaveTheDestinationAlone) {
    writeConstant(dir / "Keys.wav", pcmWav(48000, 1), 100, 0.5f);
    writeConstant(dir / "Old.wav", pcmWav(48000, 1), 9, 0.5f);

    auto missing = StemLevel::apply(dir / "Gone.wav", dir / "Old.wav", 3);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AudioError::Kind::cannotOpen);
    auto notANumber = StemLevel::apply(dir / "Keys.wav", dir / "Old.wav", std::nan(""));
    ASSERT_FALSE(notANumber);
    EXPECT_EQ(notANumber.error().kind, AudioError::Kind::unsupported);
    writeDamagedFlac(dir / "Damaged.flac", 1);
    auto damaged = StemLevel::apply(dir / "Damaged.flac", dir / "Old.wav", 3);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, AudioError::Kind::readFailed);
    EXPECT_EQ(readAudio(dir / "Old.wav").frames(), 9);

    fs::create_directories(dir / "Folder.wav" / "inside");
    EXPECT_FALSE(StemLevel::apply(dir / "Keys.wav", dir / "Folder.wav", 3));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/Audio/MusicAnalysisTempo.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using MusicAnalysis::Signal;

// A click (a short decaying 1 kHz burst) on every beat.
std::vector<float> clicks(double bpm, double seconds, double rate) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double period = 60.0 / bpm * rate;
    const auto burst = static_cast<std::size_t>(0.01 * rate);
    for (double start = 0; start < static_cast<double>(samples.size()); start += period) {
        const auto first = static_cast<std::size_t>(std::lround(start));
        for (std::size_t i = 0; i < burst && first + i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            samples[first + i] = static_cast<float>(0.8 * std::exp(-t * 400) * std::sin(2 * std::numbers::pi * 1000 * t));
        }
    }
    return samples;
}

void writeFile(const fs::path& path, double rate, const std::vector<std::vector<float>>& channels) {
    platform::AudioFormat format;
    format.sampleRate = rate;
    format.channels = static_cast<int>(channels.size());
    format.bitDepth = 32;
    format.isFloat = true;
    auto writer = platform::AudioFileWriter::create(path, format);
    ASSERT_TRUE(writer);
    const auto frames = static_cast<int64_t>(channels.front().size());
    if (frames > 0) {
        auto buffer = platform::AudioBuffer::make(format.channels, frames);
        ASSERT_TRUE(buffer);
        for (std::size_t c = 0; c < channels.size(); ++c)
            std::copy(channels[c].begin(), channels[c].end(), buffer->channel(static_cast<int>(c)));
        buffer->setFrameLength(frames);
        ASSERT_TRUE(writer->write(*buffer));
    }
    ASSERT_TRUE(writer->close());
}

TEST(MusicAnalysisTempoDownsample, AveragesBlocksOfTheRoundedFactor) {
    Signal at44 = MusicAnalysis::downsample({1, 2, 3, 4, 5, 6, 7, 8, 9}, 44100);
    EXPECT_EQ(at44, (Signal{{2.5f, 6.5f}, 11025}));  // the ninth sample fills no block
    EXPECT_EQ(MusicAnalysis::downsample({1, 2, 3}, 16000), (Signal{{1, 2, 3}, 16000}));
    Signal at96 = MusicAnalysis::downsample(std::vector<float>(18, 1.0f), 96000);
    EXPECT_EQ(at96.samples, std::vector<float>(2, 1.0f));
    EXPECT_NEAR(at96.rate, 10666.67, 0.01);
    EXPECT_EQ(MusicAnalysis::downsample({1, 2, 3}, 48000), (Signal{{}, 12000}));
}

class MusicAnalysisTempoFiles : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(MusicAnalysisTempoFiles, LoadSignalAveragesChannelsAndReduces) {
    writeFile(dir / "stereo.wav", 44100, {std::vector<float>(44100, 0.5f), std::vector<float>(44100, 0.25f)});
    auto half = MusicAnalysis::loadSignal(dir / "stereo.wav", 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->rate, 11025);
    EXPECT_EQ(half->samples, std::vector<float>(5512, 0.375f));
    auto whole = MusicAnalysis::loadSignal(dir / "stereo.wav", 150);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->samples.size(), 11025u);

    writeFile(dir / "opposite.wav", 22050, {std::vector<float>(2205, 0.5f), std::vector<float>(2205, -0.5f)});
    auto cancelled = MusicAnalysis::loadSignal(dir / "opposite.wav", 10);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->samples, std::vector<float>(1102, 0.0f));
}

TEST_F(MusicAnalysisTempoFiles, LoadSignalIsAbsentWhenNothingIsToBeRead) {
    writeFile(dir / "tone.wav", 11025, {std::vector<float>(100, 0.5f)});
    writeFile(dir / "empty.wav", 11025, {std::vector<float>{}});
    EXPECT_EQ(MusicAnalysis::loadSignal(dir / "missing.wav", 10), std::nullopt);
    EXPECT_EQ(MusicAnalysis::loadSignal(dir / "empty.wav", 10), std::nullopt);
    EXPECT_EQ(MusicAnalysis::loadSignal(dir / "tone.wav", 0), std::nullopt);
    EXPECT_EQ(MusicAnalysis::loadSignal(dir / "tone.wav", -1), std::nullopt);
    EXPECT_EQ(MusicAnalysis::loadSignal(dir / "tone.wav", std::nan("")), std::nullopt);
}

TEST(MusicAnalysisTempoEstimate, HearsClickTracks) {
    struct Case {
        double clicked;
        double heard;
    };
    // 240 is beyond the searched lags; the preference for 120 picks its half.
    for (const Case& c : {Case{120, 120}, Case{95, 95}, Case{140, 140}, Case{240, 120}}) {
        auto found = MusicAnalysis::tempo(Signal{clicks(c.clicked, 12, 11025), 11025});
        ASSERT_TRUE(found) << c.clicked;
        EXPECT_NEAR(found->bpm, c.heard, 0.5) << c.clicked;
        EXPECT_GE(found->strength, 0.12);
        EXPECT_LE(found->strength, 1.0);
    }
}

TEST(MusicAnalysisTempoEstimate, NoTempoForShortFlatOrEmptySignals) {
    EXPECT_EQ(MusicAnalysis::tempo(Signal{clicks(120, 6, 11025), 11025}), std::nullopt);
    EXPECT_EQ(MusicAnalysis::tempo(Signal{std::vector<float>(11025 * 10, 0.0f), 11025}), std::nullopt);
    EXPECT_EQ(MusicAnalysis::tempo(Signal{{}, 11025}), std::nullopt);
    EXPECT_EQ(MusicAnalysis::tempo(Signal{clicks(120, 10, 11025), 0}), std::nullopt);
    EXPECT_TRUE(MusicAnalysis::tempo(Signal{clicks(120, 7, 11025), 11025}));
}

TEST(MusicAnalysisTempoCombine, HeaviestGroupWins) {
    using Estimates = std::vector<std::pair<double, double>>;
    struct Case {
        Estimates estimates;
        std::optional<double> expected;
    };
    for (const Case& c : {
             Case{{{100, 1}, {101, 1}, {140, 1.5}}, 100.5},
             Case{{{120, 1}, {121.5, 1}}, 120.75},  // 1.5 apart: one group
             Case{{{120, 1}, {121.6, 1}}, 120},     // apart; a tie keeps the earlier
             Case{{{119.6, 0.5}, {120.8, 0.3}, {90, 0.9}}, 90},
             Case{{{120, 0}, {90, 0}}, std::nullopt},
             Case{{}, std::nullopt},
         }) {
        auto combined = MusicAnalysis::combineTempos(c.estimates);
        ASSERT_EQ(combined.has_value(), c.expected.has_value());
        if (combined) {
            EXPECT_NEAR(*combined, *c.expected, 1e-9);
        }
    }
}

}  // namespace
}  // namespace tavrel

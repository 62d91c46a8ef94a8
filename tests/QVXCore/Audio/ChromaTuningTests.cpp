// Peaks, chroma, key features, pitch tracking and tuning on synthesized signals.

#include "QVXCore/Audio/KeyFeatures.h"
#include "QVXCore/Audio/MusicAnalysisChroma.h"
#include "QVXCore/Audio/MusicAnalysisTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace tavrel::test {
namespace {

using namespace MusicAnalysis;

constexpr double rate = 11025;

std::vector<float> tone(double hz, std::size_t count, double amplitude = 0.5) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

TEST(Chroma, ToneAt440IsAllA) {
    const auto profile = chroma(tone(440, 3 * 11025), rate);
    ASSERT_TRUE(profile);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR((*profile)[i], i == 9 ? 1.0 : 0.0, 1e-9) << i;
}

TEST(Chroma, SilenceAndShortSignals) {
    // Silence: frames, but no peaks in them, and no chroma.
    const auto silent = peaks(std::vector<float>(8192, 0.0f), 4096, 1024, rate, 60, 2100, -30);
    EXPECT_EQ(silent.size(), 5u);
    for (const auto& frame : silent) EXPECT_TRUE(frame.empty());
    EXPECT_EQ(chroma(std::vector<float>(8192, 0.0f), rate), std::nullopt);
    // 4095 samples are padded to one frame.
    EXPECT_EQ(peaks(tone(440, 4095), 4096, 1024, rate, 60, 2100, -30).size(), 1u);
    // A band without bins gives no frames at all.
    EXPECT_TRUE(peaks(tone(440, 8192), 4096, 1024, rate, 2000, 2001, -30).empty());
    // The peak lands on the tone, between bins.
    const auto frames = peaks(tone(440, 8192), 4096, 1024, rate, 60, 2100, -30);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_NEAR(frames[0][0].hz, 440, 0.5);
}

TEST(Tuning, ToneOnTheGridIsTunedFromFortyFrames) {
    // Frames of 1024 every 256 with lags up to 157: n frames need more than
    // (n - 1) × 256 + 1181 samples.
    const auto forty = tuning(tone(440, 39 * 256 + 1182), rate);
    ASSERT_TRUE(forty);
    EXPECT_EQ(forty->frames, 40);
    EXPECT_NEAR(forty->medianCents, 0, 2);  // the parabola leaves a little bias
    EXPECT_EQ(forty->withinTen, 1);
    EXPECT_EQ(forty->notes[9], 1);
    EXPECT_TRUE(forty->isTuned());

    const auto thirtyNine = tuning(tone(440, 39 * 256 + 1181), rate);
    ASSERT_TRUE(thirtyNine);
    EXPECT_EQ(thirtyNine->frames, 39);
    EXPECT_FALSE(thirtyNine->isTuned());
}

TEST(Tuning, TwentyVoicedFramesAreTheLeast) {
    EXPECT_EQ(tuning(tone(440, 18 * 256 + 1181), rate), std::nullopt);  // 19 frames
    const auto twenty = tuning(tone(440, 19 * 256 + 1182), rate);
    ASSERT_TRUE(twenty);
    EXPECT_EQ(twenty->frames, 20);
    EXPECT_EQ(tuning(std::vector<float>(20000, 0.0f), rate), std::nullopt);
}

TEST(Tuning, QuarterToneSharpIsNotTuned) {
    const auto sharp = tuning(tone(446.4, 2 * 11025), rate);
    ASSERT_TRUE(sharp);
    EXPECT_NEAR(sharp->medianCents, 25, 1);
    EXPECT_EQ(sharp->withinTen, 0);
    EXPECT_FALSE(sharp->isTuned());
}

TEST(Tuning, BoundariesOfTheVerdict) {
    Tuning t{40, 5.99, 0.76, {}};
    EXPECT_TRUE(t.isTuned());
    t.medianCents = 6;
    EXPECT_FALSE(t.isTuned());
    t = Tuning{40, 1, 0.75, {}};
    EXPECT_FALSE(t.isTuned());
}

TEST(PitchTrack, FollowsTheToneAndMarksSilence) {
    std::vector<float> signal = tone(220, 11025);
    std::fill(signal.begin(), signal.begin() + 4000, 0.0f);
    const auto track = pitchTrack(signal, 1024, 256, rate, 70, 1000);
    ASSERT_FALSE(track.empty());
    EXPECT_FALSE(track.front());
    ASSERT_TRUE(track.back());
    EXPECT_NEAR(*track.back(), 220, 0.5);
    // No longer than window plus the longest lag: nothing.
    EXPECT_TRUE(pitchTrack(tone(220, 1024 + 157), 1024, 256, rate, 70, 1000).empty());
}

TEST(KeyFeatures, ToneFeaturesAndTuningOffset) {
    const auto a = KeyFeatures::compute(Signal{tone(440, 3 * 11025), rate});
    ASSERT_TRUE(a.contains("peak"));
    EXPECT_NEAR(a.at("peak")[9], 1.0, 1e-9);
    EXPECT_NEAR(a.at("loudest")[9], 1.0, 1e-9);
    EXPECT_NEAR(a.at("tuningSemis")[0], 0, 0.01);
    // Harmonic folding credits A (k = 1, 2, 4) and D (k = 3).
    EXPECT_GT(a.at("hpcp")[9], a.at("hpcp")[2]);
    EXPECT_GT(a.at("hpcp")[2], 0.05);
    for (const auto& [key, values] : a) {
        if (key == "tuningSemis" || key == "meta") continue;
        ASSERT_EQ(values.size(), 12u) << key;
        EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 1.0, 1e-9) << key;
    }
    EXPECT_NEAR(a.at("meta")[0], 3.0, 1e-9);
    EXPECT_NEAR(a.at("meta")[1], 0.5 / std::sqrt(2.0), 1e-3);

    const auto sharp = KeyFeatures::compute(Signal{tone(452, 3 * 11025), rate});
    EXPECT_NEAR(sharp.at("tuningSemis")[0], 12 * std::log2(452.0 / 440), 0.02);
    for (const char* tuned : {"v_tuned", "v_all"}) {
        const auto& profile = sharp.at(tuned);
        EXPECT_EQ(std::max_element(profile.begin(), profile.end()) - profile.begin(), 9) << tuned;
    }
}

TEST(KeyFeatures, SilenceGivesOnlyTheScalars) {
    const auto silent = KeyFeatures::compute(Signal{std::vector<float>(5000, 0.0f), rate});
    EXPECT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent.at("tuningSemis"), std::vector<double>{0});
    EXPECT_EQ(silent.at("meta")[2], 0);
}

}  // namespace
}  // namespace tavrel::test

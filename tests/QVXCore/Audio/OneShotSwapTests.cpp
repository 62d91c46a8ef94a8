#include "QVXCore/Audio/OneShotSwap.h"

#include "Platform/Audio/AudioFile.h"
#include "tests/QVXCore/Audio/DrumSounds.h"
#include "tests/TestSupport/AudioFixtures.h"
#include "tests/TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tavrel::OneShotSwap {
namespace {

using namespace test::drums;
namespace fs = std::filesystem;

// Writes mono samples into every channel of a file.
void writeFile(const fs::path& path, std::span<const float> samples, double rate, int channels = 1,
               int bitDepth = 32) {
    const auto format = test::audioFormat(rate, channels, bitDepth, platform::AudioFileType::wav, bitDepth == 32);
    ASSERT_TRUE(test::writeAudio(path, format, static_cast<int64_t>(samples.size()),
                                 [&](int64_t i, int) { return samples[static_cast<std::size_t>(i)]; }));
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OneShotSwapTest, HitsNeedThreeBlocksAndRiseOutOfTheEnvelope) {
    const double rate = 48000;
    EXPECT_TRUE(hits(std::vector<float>(719, 0.5f), rate).empty());  // under three 5 ms blocks
    EXPECT_TRUE(hits(silence(rate, 1.0), rate).empty());
    EXPECT_TRUE(hits({}, rate).empty());

    struct Case {
        double secondAfter;
        std::size_t hits;
    };
    // A second stroke 40 ms on is part of the first; 80 ms on is a hit of its own.
    for (const auto& c : std::vector<Case>{{0.04, 1}, {0.08, 2}}) {
        SCOPED_TRACE(c.secondAfter);
        auto track = silence(rate, 1.0);
        const auto stroke = noise(rate, 0.03, 0.005);
        mix(track, stroke, 4800);
        mix(track, stroke, 4800 + static_cast<int64_t>(c.secondAfter * rate));
        const auto found = hits(track, rate);
        ASSERT_EQ(found.size(), c.hits);
        EXPECT_NEAR(static_cast<double>(found[0].frame), 4800, 2);
        EXPECT_NEAR(found[0].punch, level(track, found[0].frame, 2880), 1e-7);
        EXPECT_GT(found[0].peak, 0.5f);
    }
}

TEST(OneShotSwapTest, ResamplesOnlyRatesMoreThanHalfAHertzApart) {
    const auto shot = tone(44100, 500, 0.1, 0.05);
    EXPECT_EQ(resample(shot, 44100, 48000).size(), 4800u);
    EXPECT_EQ(resample(shot, 48000, 48000.4), shot);
    EXPECT_EQ(resample(shot, 0, 48000), shot);
    EXPECT_EQ(resample(std::vector<float>{0, 1}, 1, 2), (std::vector<float>{0, 0.5f, 1, 1}));
    EXPECT_TRUE(resample({}, 44100, 48000).empty());
}

TEST(OneShotSwapTest, FeaturesOfAOneShot) {
    const double rate = 44100;
    auto shot = silence(rate, 0.01);
    const auto body = tone(rate, 1000, 0.5, 0.05);
    shot.insert(shot.end(), body.begin(), body.end());
    const auto f = features(shot, rate);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sampleRate, rate);
    EXPECT_NEAR(f->seconds, 0.51, 1e-9);
    EXPECT_NEAR(f->onsetFrame, 441, 3);
    EXPECT_NEAR(f->brightnessHz, 1000, 20);
    EXPECT_NEAR(f->decaySeconds, 0.05 * std::log(1 / 0.031622775), 0.01);  // 30 dB down
    EXPECT_FLOAT_EQ(f->punch, level(shot, f->onsetFrame, 2646));
    EXPECT_FALSE(features(silence(rate, 0.1), rate));
    EXPECT_FALSE(features({}, rate));
}

TEST(OneShotSwapTest, RenderPlacesTheShotScaledToEachPunch) {
    const double rate = 48000;
    const auto shot = noise(rate, 0.1, 0.02);  // onset at sample 0
    const auto f = *features(shot, rate);
    ASSERT_EQ(f.onsetFrame, 0);
    const std::vector<Hit> found{{1000, 1, f.punch}, {20000, 1, f.punch / 2}};
    const auto out = render(shot, found, 48000, rate, rate);
    ASSERT_EQ(out.size(), 48000u);
    EXPECT_EQ(out[999], 0.0f);
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_FLOAT_EQ(out[1000 + k], shot[k]);
        EXPECT_FLOAT_EQ(out[20000 + k], shot[k] / 2);  // half the punch, half the amplitude
    }

    // A later onset starts up to 2 ms before the hit.
    auto late = silence(rate, 0.01);
    late.insert(late.end(), shot.begin(), shot.end());
    const auto early = render(late, std::vector<Hit>{{1000, 1, f.punch}}, 48000, rate, rate);
    EXPECT_EQ(early[1000 - 97], 0.0f);
    EXPECT_FLOAT_EQ(early[1000], shot[0]);

    // A 44.1 kHz shot in a 48 kHz track lasts as long; at 48000.4 Hz it is used as it is.
    const auto spread = [&](double shotRate) {
        const auto placed = render(shot, std::vector<Hit>{{0, 1, 1}}, 48000, shotRate, rate);
        std::size_t last = 0;
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (placed[i] != 0) last = i;
        return last + 1;
    };
    EXPECT_NEAR(static_cast<double>(spread(44100)), 4800 * 48000 / 44100.0, 2);
    EXPECT_EQ(spread(48000.4), 4800u);

    EXPECT_EQ(render(silence(rate, 0.1), found, 100, rate, rate), std::vector<float>(100, 0.0f));
}

TEST(OneShotSwapTest, ReadMonoMixesChannelsByTheirMean) {
    test::TempDir folder;
    const auto format = test::audioFormat(44100, 2, 32, platform::AudioFileType::wav, true);
    ASSERT_TRUE(test::writeAudio(folder / "stereo.wav", format, 1000,
                                 [](int64_t, int c) { return c == 0 ? 0.5f : 0.25f; }));
    const auto mono = readMono(folder / "stereo.wav");
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->sampleRate, 44100);
    EXPECT_EQ(mono->samples, std::vector<float>(1000, 0.375f));
    EXPECT_FALSE(readMono(folder / "missing.wav"));
    std::ofstream(folder / "text.wav") << "not audio";
    EXPECT_FALSE(readMono(folder / "text.wav"));
}

struct SwapFixture : ::testing::Test {
    test::TempDir folder;
    fs::path track = folder / "Kick.wav";
    fs::path shot = folder / "shot.wav";
    fs::path output = folder / "Kick swapped.wav";

    std::vector<float> beat(double rate) {
        auto samples = silence(rate, 1.0);
        for (double t : {0.1, 0.35, 0.6, 0.85}) mix(samples, tone(rate, 60, 0.2, 0.04), static_cast<int64_t>(t * rate));
        return samples;
    }
};

TEST_F(SwapFixture, SwapsEveryHitInTheTracksOwnFormat) {
    writeFile(track, beat(48000), 48000, 2, 24);
    writeFile(shot, noise(44100, 0.1, 0.02), 44100);
    const auto result = swap(track, shot, output);
    EXPECT_EQ(result, (SwapResult{4, std::nullopt}));
    auto file = platform::AudioFile::open(output);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->format(), platform::AudioFile::open(track)->format());  // stereo, 24-bit, 48 kHz
    auto buffer = file->makeBuffer(file->length());
    ASSERT_EQ(*file->read(*buffer), 48000);
    for (int64_t i = 0; i < 48000; ++i) ASSERT_EQ(buffer->channel(0)[i], buffer->channel(1)[i]);
    EXPECT_GT(peakOf(std::span<const float>(buffer->channel(0), 48000)), 0.1f);
}

TEST_F(SwapFixture, TheTrackItselfCanBeTheOutput) {
    writeFile(track, beat(44100), 44100);
    writeFile(shot, noise(44100, 0.1, 0.02), 44100);
    const auto before = bytesOf(track);
    EXPECT_EQ(swap(track, shot, track), (SwapResult{4, std::nullopt}));
    EXPECT_NE(bytesOf(track), before);
    EXPECT_EQ(hits(readMono(track)->samples, 44100).size(), 4u);
}

TEST_F(SwapFixture, FailuresLeaveTheOutputAsItWas) {
    writeFile(track, beat(44100), 44100);
    writeFile(shot, noise(44100, 0.1, 0.02), 44100);
    std::ofstream(output) << "kept";
    std::ofstream(folder / "bad.wav") << "not audio";

    EXPECT_EQ(swap(track, folder / "bad.wav", output), (SwapResult{0, std::string(soundUnreadable)}));
    EXPECT_EQ(swap(folder / "missing.wav", shot, output), (SwapResult{0, std::string(trackUnreadable)}));
    writeFile(folder / "short.wav", std::vector<float>(600, 0.5f), 44100);  // two 5 ms blocks
    EXPECT_EQ(swap(folder / "short.wav", shot, output), (SwapResult{0, std::string(noHits)}));
    writeFile(folder / "silent.wav", silence(44100, 0.5), 44100);
    EXPECT_EQ(swap(folder / "silent.wav", shot, output), (SwapResult{0, std::string(noHits)}));
    EXPECT_EQ(bytesOf(output), "kept");
}

TEST_F(SwapFixture, AFailedWriteKeepsTheTrack) {
    writeFile(track, beat(44100), 44100);
    writeFile(shot, noise(44100, 0.1, 0.02), 44100);
    const auto before = bytesOf(track);
    SwapResult result;
    {
        test::FileSizeLimit limit(4096);
        result = swap(track, shot, track);
    }
    EXPECT_EQ(result.hits, 4);
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->starts_with(notWritten)) << *result.failure;
    EXPECT_NE(result.failure->find("Kick.wav"), std::string::npos) << *result.failure;
    EXPECT_EQ(bytesOf(track), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tavrel::OneShotSwap

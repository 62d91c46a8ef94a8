#include "QVXCore/Master/Loudness.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "TestSupport/TestSupport.h"

#include <ebur128.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tavrel {
namespace {

using Channels = std::vector<std::vector<float>>;

std::vector<float> sine(double hz, double dbfs, double seconds, double rate, double phase = 0) {
    const double amplitude = std::pow(10.0, dbfs / 20);
    std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + phase));
    return out;
}

// 1 kHz segments of (level, seconds), one after the other.
std::vector<float> segments(const std::vector<std::pair<double, double>>& parts, double rate) {
    std::vector<float> out;
    for (const auto& [level, seconds] : parts) {
        const auto piece = sine(1000, level, seconds, rate);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// Pink-ish noise with a slow swell and a few tones: stands in for music.
Channels musicLike(int channels, double seconds, double rate, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.1f);
    Channels out(channels, std::vector<float>(static_cast<std::size_t>(seconds * rate)));
    for (int ch = 0; ch < channels; ++ch) {
        float b0 = 0, b1 = 0;
        for (std::size_t i = 0; i < out[ch].size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            b0 = 0.99f * b0 + noise(random) * 0.3f;
            b1 = 0.6f * b1 + noise(random);
            const double swell = 0.5 + 0.45 * std::sin(2 * M_PI * t / (7.0 + ch));
            const double tones = 0.2 * std::sin(2 * M_PI * 110 * t) + 0.1 * std::sin(2 * M_PI * (440 + 50 * ch) * t);
            out[ch][i] = static_cast<float>(swell * (0.5 * (b0 + b1) + tones));
        }
    }
    return out;
}

struct Reference {
    double integrated = 0;
    double samplePeak = 0;  // linear
};

Reference libebur128(const Channels& channels, double rate) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels.size()), static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    const std::size_t frames = channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t ch = 0; ch < channels.size(); ++ch) interleaved[i * channels.size() + ch] = channels[ch][i];
    ebur128_add_frames_float(state, interleaved.data(), frames);
    Reference r;
    ebur128_loudness_global(state, &r.integrated);
    for (unsigned ch = 0; ch < channels.size(); ++ch) {
        double peak = 0;
        ebur128_sample_peak(state, ch, &peak);
        r.samplePeak = std::max(r.samplePeak, peak);
    }
    ebur128_destroy(&state);
    return r;
}

struct Case {
    const char* name;
    std::vector<std::pair<double, double>> parts;
    double expected;
};

const std::vector<Case> gatingCases = {
    {"steady -23", {{-23, 20}}, -23.0},
    {"gate -36/-23/-36", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
    {"gate -72/-36/-23/-36/-72", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},
    {"gate -26/-20/-26", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
};

TEST(Loudness, KnownTonesMonoAndStereoAgreeWithLibebur128) {
    for (double rate : {44100.0, 48000.0})
        for (int channels : {1, 2})
            for (const auto& c : gatingCases) {
                SCOPED_TRACE(fmt::format("{} at {} Hz, {} channels", c.name, rate, channels));
                const Channels audio(channels, segments(c.parts, rate));
                const auto reading = Loudness::measureChannels(audio, rate);
                // The levels are per channel: one channel alone reads 3 dB lower.
                const double expected = c.expected - (channels == 1 ? 3.0103 : 0);
                ASSERT_TRUE(reading.integrated);
                EXPECT_NEAR(*reading.integrated, expected, 0.1);
                const auto reference = libebur128(audio, rate);
                EXPECT_NEAR(*reading.integrated, reference.integrated, 0.05);
                EXPECT_NEAR(std::pow(10.0, reading.samplePeak / 20), reference.samplePeak, 1e-6);
                EXPECT_GE(reading.truePeak, reading.samplePeak);
            }
}

TEST(Loudness, FullScaleMonoSineAndEdges) {
    const auto full = Loudness::measureChannels({sine(1000, 0, 10, 48000)}, 48000);
    ASSERT_TRUE(full.integrated);
    EXPECT_NEAR(*full.integrated, -3.00, 0.05);

    const auto shortFile = Loudness::measureChannels({sine(1000, -10, 0.35, 48000)}, 48000);
    EXPECT_FALSE(shortFile.integrated);
    EXPECT_NEAR(shortFile.seconds, 0.35, 1e-9);
    EXPECT_NEAR(shortFile.samplePeak, -10, 0.01);

    const auto silence = Loudness::measureChannels(Channels(2, std::vector<float>(48000 * 3)), 48000);
    EXPECT_FALSE(silence.integrated);
    EXPECT_EQ(silence.samplePeak, -INFINITY);
    EXPECT_EQ(silence.truePeak, -INFINITY);

    const auto nothing = Loudness::measureChannels({}, 48000);
    EXPECT_EQ(nothing, (LoudnessReading{std::nullopt, -INFINITY, -INFINITY, 0}));
}

TEST(Loudness, FiveChannelsWeighEveryChannelAlike) {
    const double rate = 48000;
    Channels audio;
    for (double level : {-28.0, -28.0, -24.0, -30.0, -30.0}) audio.push_back(sine(1000, level, 20, rate));
    const auto reading = Loudness::measureChannels(audio, rate);
    ASSERT_TRUE(reading.integrated);
    EXPECT_NEAR(*reading.integrated, -23.39, 0.05);
}

TEST(Loudness, MusicLikeMaterialAgreesWithLibebur128) {
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        const auto audio = musicLike(2, 150, rate, 7);
        const auto reading = Loudness::measureChannels(audio, rate);
        const auto reference = libebur128(audio, rate);
        ASSERT_TRUE(reading.integrated);
        EXPECT_NEAR(*reading.integrated, reference.integrated, 0.05);
        EXPECT_NEAR(std::pow(10.0, reading.samplePeak / 20), reference.samplePeak, 1e-6);
    }
}

TEST(Loudness, CoefficientsAt48kMatchTheStandardTable) {
    const std::array<double, 10> table = {1.53512485958697,  -2.69169618940638, 1.19839281085285, -1.69065929318241,
                                          0.73248077421585,  1.0,               -2.0,             1.0,
                                          -1.99004745483398, 0.99007225036621};
    const auto c = Loudness::KWeighting::coefficients(48000);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(c[i], table[i], 1e-8) << i;
}

TEST(Loudness, TruePeakOfAnInterSampleSine) {
    // 12 kHz at 48 kHz, phase 45°: samples land at ±0.707 while the wave reaches 1.
    const auto at48 = Loudness::measureChannels({sine(12000, 0, 1, 48000, M_PI / 4)}, 48000);
    EXPECT_NEAR(at48.samplePeak, -3.01, 0.01);
    EXPECT_GE(at48.truePeak, -0.4);
    EXPECT_LE(at48.truePeak, 0.2);

    const auto at96 = Loudness::measureChannels({sine(12000, -6, 1, 96000, 0.3)}, 96000);
    EXPECT_GE(at96.truePeak, at96.samplePeak);
    EXPECT_NEAR(at96.truePeak, -6, 0.2);

    const auto at192 = Loudness::measureChannels({sine(12000, -1, 1, 192000, 0.3)}, 192000);
    EXPECT_EQ(at192.truePeak, at192.samplePeak);
}

TEST(Loudness, ChunkingDoesNotChangeTheReading) {
    const double rate = 44100;
    const auto audio = musicLike(2, 5, rate, 3);
    const auto whole = Loudness::measureChannels(audio, rate);

    Loudness::Accumulator accumulator(2, rate);
    std::mt19937 random(11);
    std::size_t offset = 0;
    while (offset < audio[0].size()) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 9000, audio[0].size() - offset);
        // The second buffer is longer: only the shortest length is taken.
        const std::vector<std::span<const float>> chunk = {
            {audio[0].data() + offset, n},
            {audio[1].data() + offset, std::min(n + 17, audio[1].size() - offset)}};
        accumulator.add(chunk);
        offset += n;
    }
    const auto pieces = accumulator.finish();
    ASSERT_TRUE(whole.integrated && pieces.integrated);
    // Sums of squares are single precision per segment, so cuts move the last digits.
    EXPECT_NEAR(*pieces.integrated, *whole.integrated, 1e-6);
    EXPECT_EQ(pieces.samplePeak, whole.samplePeak);
    EXPECT_EQ(pieces.truePeak, whole.truePeak);
    EXPECT_EQ(pieces.seconds, whole.seconds);
}

TEST(Loudness, MeasuresAFileAsItsChannels) {
    test::TempDir folder;
    const auto audio = musicLike(2, 3, 48000, 5);
    platform::AudioFormat format{platform::AudioFileType::wav, 48000, 2, 32, true, std::nullopt};
    auto writer = platform::AudioFileWriter::create(folder / "Mix.wav", format);
    ASSERT_TRUE(writer);
    auto buffer = platform::AudioBuffer::make(2, static_cast<int64_t>(audio[0].size()));
    for (int ch = 0; ch < 2; ++ch) std::copy(audio[ch].begin(), audio[ch].end(), buffer->channel(ch));
    buffer->setFrameLength(static_cast<int64_t>(audio[0].size()));
    ASSERT_TRUE(writer->write(*buffer));
    ASSERT_TRUE(writer->close());

    EXPECT_EQ(Loudness::measure(folder / "Mix.wav"), Loudness::measureChannels(audio, 48000));
    EXPECT_EQ(Loudness::measure(folder / "Missing.wav"), std::nullopt);
}

// The stored form, silence included: JSON has no infinity, so −∞ peaks
// travel as null and come back as −∞; a missing required key or a wrong type
// refuses the record.
TEST(LoudnessReading, StoredFormRoundTripsAndRefusesWhatIsMissing) {
    const LoudnessReading loud{-14.2, -0.8, -1.1, 182.5};
    const LoudnessReading silent{std::nullopt, -INFINITY, -INFINITY, 3};
    for (const auto& reading : {loud, silent}) {
        const auto text = Json::dump(reading.toJson());
        const auto back = LoudnessReading::fromJson(*Json::parse(text));
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, reading) << text;
    }
    EXPECT_EQ(Json::dump(silent.toJson()), R"({"samplePeak":null,"seconds":3,"truePeak":null})");
    for (const char* text : {R"({"samplePeak":-1,"truePeak":-1})", R"({"samplePeak":-1,"seconds":1})",
                             R"({"integrated":"loud","samplePeak":-1,"seconds":1,"truePeak":-1})",
                             R"({"samplePeak":"-1","seconds":1,"truePeak":-1})", "[]"})
        EXPECT_EQ(LoudnessReading::fromJson(*Json::parse(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace tavrel

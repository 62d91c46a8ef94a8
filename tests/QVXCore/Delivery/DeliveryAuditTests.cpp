#include "QVXCore/Delivery/DeliveryAudit.h"

#include "Platform/Audio/AudioFile.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioFileType;
using platform::AudioFormat;
using Sample = std::function<float(int64_t, int)>;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

AudioFormat floatFormat(double rate, int channels) {
    return test::audioFormat(rate, channels, 32, AudioFileType::wav, true);
}

float tone(int64_t frame, double hz, double rate, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
}

// Points the temporary folder at a folder of the test's own while it lives.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (saved_) setenv("TMPDIR", saved_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> saved_;
};

bool isEmptyFolder(const fs::path& folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

// ---- ends ----

TEST(DeliveryAuditEnds, SilenceAtEachEnd) {
    test::TempDir dir;
    const double rate = 48000;
    struct Case {
        std::string what;
        AudioFormat format;
        int64_t frames;
        Sample sample;
        DeliveryAudit::Ends expected;
    };
    const std::vector<Case> cases{
        {"digital silence", test::audioFormat(rate, 2), 48000, test::constant(0), {1, 1, 1}},
        {"an empty file", test::audioFormat(rate, 2), 0, test::constant(0), {0, 0, 0}},
        {"only the last sample sounds", floatFormat(rate, 1), 1000,
         [](int64_t i, int) { return i == 999 ? 0.5f : 0.0f; }, {999 / rate, 0, 1000 / rate}},
        {"only the first sample sounds", floatFormat(rate, 1), 1000,
         [](int64_t i, int) { return i == 0 ? -0.5f : 0.0f; }, {0, 999 / rate, 1000 / rate}},
        {"exactly the threshold is silence", floatFormat(rate, 1), 4800, test::constant(0.001f), {0.1, 0.1, 0.1}},
        {"just above the threshold sounds", floatFormat(rate, 1), 4800,
         [](int64_t i, int) { return i == 100 ? 0.0011f : 0.001f; }, {100 / rate, 4699 / rate, 0.1}},
        // Across several reading blocks, sound in the right channel only.
        {"right channel over blocks", floatFormat(rate, 2), 200000,
         [](int64_t i, int c) { return c == 1 && i >= 70000 && i < 150000 ? 0.25f : 0.0f; },
         {70000 / rate, 50000 / rate, 200000 / rate}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const fs::path path = dir / ("case" + std::to_string(i) + ".wav");
        ASSERT_TRUE(test::writeAudio(path, c.format, c.frames, c.sample)) << c.what;
        const auto got = DeliveryAudit::ends(path);
        ASSERT_TRUE(got) << c.what;
        EXPECT_DOUBLE_EQ(got->leadIn, c.expected.leadIn) << c.what;
        EXPECT_DOUBLE_EQ(got->tail, c.expected.tail) << c.what;
        EXPECT_DOUBLE_EQ(got->seconds, c.expected.seconds) << c.what;
    }
    std::ofstream(dir / "text.wav") << "not audio";
    EXPECT_FALSE(DeliveryAudit::ends(dir / "text.wav"));
    EXPECT_FALSE(DeliveryAudit::ends(dir / "missing.wav"));
}

// ---- the sum ----

class DeliveryAuditSum : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const AudioFormat& format, int64_t frames, const Sample& sample) {
        const fs::path path = dir / name;
        EXPECT_TRUE(test::writeAudio(path, format, frames, sample)) << name;
        return path;
    }

    test::TempDir dir;
};

TEST_F(DeliveryAuditSum, StemsThatCancelTheMixLeaveNothing) {
    const double rate = 48000;
    const int64_t frames = 150000;  // more than two reading blocks
    const auto a = [&](int64_t i, int c) { return tone(i, 220 + 110 * c, rate, 0.3); };
    const auto b = [&](int64_t i, int c) { return tone(i, 330 + 50 * c, rate, 0.2); };
    const auto mixSample = [&](int64_t i, int c) { return a(i, c) + b(i, c); };
    const auto stemA = write("A.wav", floatFormat(rate, 2), frames, a);
    const auto stemB = write("B.wav", floatFormat(rate, 2), frames, b);
    const auto mix = write("Mix.wav", floatFormat(rate, 2), frames, mixSample);

    double mixEnergy = 0;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) mixEnergy += static_cast<double>(mixSample(i, c)) * mixSample(i, c);

    const auto got = DeliveryAudit::sum({stemA, stemB}, mix);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->residualPeak, -kInfinity);
    EXPECT_NEAR(got->residualBelowMix, 10 * std::log10(mixEnergy / 1e-30), 1e-9);
    EXPECT_DOUBLE_EQ(got->secondsCompared, frames / rate);
}

TEST_F(DeliveryAuditSum, WhatIsLeftOverAndHowLong) {
    const double rate = 48000;
    const auto silent = test::audioFormat(rate, 2);
    struct Case {
        std::string what;
        std::vector<int64_t> stemFrames;
        float stemLevel;
        int64_t mixFrames;
        float mixLevel;
        DeliveryAudit::Sum expected;
    };
    const std::vector<Case> cases{
        {"silent mix and stems", {96000, 96000}, 0, 96000, 0, {-kInfinity, 0, 2.0}},
        {"stems longer than the mix", {144000, 120000}, 0.0625f, 96000, 0.0625f, {20 * std::log10(0.0625), 0, 2.0}},
        {"a stem shorter than the mix", {24000, 96000}, 0.25f, 96000, 0.25f, {20 * std::log10(0.25), 0, 0.5}},
        {"an empty stem compares nothing", {0, 96000}, 0.25f, 96000, 0.25f, {-kInfinity, 0, 0}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        std::vector<fs::path> stems;
        for (std::size_t s = 0; s < c.stemFrames.size(); ++s)
            stems.push_back(write(fmt::format("c{}-stem{}.wav", k, s), floatFormat(rate, 2), c.stemFrames[s],
                                  test::constant(c.stemLevel)));
        const auto mix = write(fmt::format("c{}-mix.wav", k), c.mixLevel == 0 ? silent : floatFormat(rate, 2),
                               c.mixFrames, test::constant(c.mixLevel));
        const auto got = DeliveryAudit::sum(stems, mix);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->residualPeak, c.expected.residualPeak) << c.what;
        EXPECT_DOUBLE_EQ(got->residualBelowMix, c.expected.residualBelowMix) << c.what;
        EXPECT_DOUBLE_EQ(got->secondsCompared, c.expected.secondsCompared) << c.what;
    }
}

TEST_F(DeliveryAuditSum, ProblemsNameTheFileAtFault) {
    const auto stereo48 = write("Keys.wav", test::audioFormat(48000, 2), 4800, test::constant(0.1f));
    const auto mono48 = write("Bass.wav", test::audioFormat(48000, 1), 4800, test::constant(0.1f));
    const auto stereo441 = write("Pad.wav", test::audioFormat(44100, 2), 4410, test::constant(0.1f));
    const auto mono441Mix = write("MonoMix.wav", test::audioFormat(44100, 1), 4410, test::constant(0.1f));
    const auto stereoMix = write("Mix.wav", test::audioFormat(48000, 2), 4800, test::constant(0.1f));
    std::ofstream(dir / "Broken.wav") << "not audio";
    const auto broken = dir / "Broken.wav";
    using P = DeliveryAudit::SumProblem;

    EXPECT_EQ(DeliveryAudit::sum({}, dir / "missing.wav").error(), P::noStems());
    EXPECT_EQ(DeliveryAudit::sum({stereo48}, broken).error(), P::unreadable("Broken.wav"));
    EXPECT_EQ(DeliveryAudit::sum({stereo48, mono48}, stereoMix).error(), P::mono("Bass.wav"));
    // The rate is looked at before the channels.
    EXPECT_EQ(DeliveryAudit::sum({stereo48}, mono441Mix).error(), P::rate("Keys.wav"));
    EXPECT_EQ(DeliveryAudit::sum({stereo441}, mono441Mix).error(), P::mono("Pad.wav"));
    // The first stem in list order decides.
    EXPECT_EQ(DeliveryAudit::sum({stereo48, broken, stereo441}, stereoMix).error(), P::unreadable("Broken.wav"));
    EXPECT_EQ(DeliveryAudit::sum({stereo441, broken}, stereoMix).error(), P::rate("Pad.wav"));
}

TEST(DeliveryAuditSumProblem, Descriptions) {
    using P = DeliveryAudit::SumProblem;
    EXPECT_EQ(P::unreadable("Mix.wav").description(), "Mix.wav could not be read");
    EXPECT_EQ(P::rate("Bass.wav").description(), "Bass.wav is at another sample rate than the mix");
    EXPECT_EQ(P::mono("Bass.wav").description(),
              "Bass.wav is mono \u2014 a mono stem's place in the stereo mix depends on its pan, so the sum can't be "
              "checked");
    EXPECT_EQ(P::noStems().description(), "there are no stems");
}

// ---- the AAC probe ----

class DeliveryAuditAAC : public ::testing::Test {
protected:
    fs::path write(const std::string& name, double rate, int channels, const Sample& sample, double seconds = 1.5) {
        const fs::path path = sources.path() / name;
        EXPECT_TRUE(test::writeAudio(path, test::audioFormat(rate, channels, 24), static_cast<int64_t>(seconds * rate),
                                     sample));
        return path;
    }

    test::TempDir sources;
    test::TempDir temporary;
    ScopedTemporaryFolder scoped{temporary.path()};
};

TEST_F(DeliveryAuditAAC, FullScaleSquareClipsOnceEncodedAndAQuieterSineDoesNot) {
    const double rate = 44100;
    const auto square = write("Square.wav", rate, 2, [](int64_t i, int) { return (i / 50) % 2 ? -1.0f : 1.0f; });
    const auto sine = write("Sine.wav", rate, 2, test::sine(0.5, 997, rate));

    const auto clipped = DeliveryAudit::aacProbe(square);
    ASSERT_TRUE(clipped);
    EXPECT_GT(clipped->overs, 0);
    EXPECT_GT(clipped->truePeak, 0);

    const auto clean = DeliveryAudit::aacProbe(sine);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->overs, 0);
    // The encoder's onset lifts the peak a little, nowhere near full scale.
    EXPECT_LT(clean->truePeak, -3);
    EXPECT_GT(clean->truePeak, -7);
    EXPECT_TRUE(isEmptyFolder(temporary.path()));
}

TEST_F(DeliveryAuditAAC, SourcesAbove48kHzAreConvertedFirst) {
    struct Case {
        double rate;
        double encodedRate;
    };
    for (const Case c : {Case{96000, 44100}, Case{88200, 44100}, Case{48000, 48000}, Case{44100, 44100}}) {
        const auto source = write(fmt::format("Mix{}.wav", c.rate), c.rate, 2, test::sine(0.5, 1000, c.rate), 1.0);
        const fs::path encoded = sources.path() / fmt::format("Mix{}.m4a", c.rate);
        ASSERT_TRUE(DeliveryAudit::encodeAAC(source, encoded)) << c.rate;
        auto file = AudioFile::open(encoded);
        ASSERT_TRUE(file) << c.rate;
        EXPECT_EQ(file->sampleRate(), c.encodedRate);
        EXPECT_EQ(file->format().bitDepth, 0);  // AAC, not Apple Lossless
        EXPECT_NEAR(static_cast<double>(file->length()) / c.encodedRate, 1.0, 0.01) << c.rate;
    }
    const auto probe = DeliveryAudit::aacProbe(sources.path() / "Mix96000.wav");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->overs, 0);
    EXPECT_NEAR(probe->truePeak, -5.5, 1.5);
}

TEST_F(DeliveryAuditAAC, TheTemporaryFolderGoesAlsoAfterAFailure) {
    // No AAC at 45 kHz: the encoder refuses after the folder was made.
    const auto odd = write("Odd.wav", 45000, 1, test::sine(0.5, 1000, 45000), 0.2);
    EXPECT_FALSE(DeliveryAudit::aacProbe(odd));
    EXPECT_TRUE(isEmptyFolder(temporary.path()));

    std::ofstream(sources.path() / "Broken.wav") << "not audio";
    EXPECT_FALSE(DeliveryAudit::aacProbe(sources.path() / "Broken.wav"));
    EXPECT_FALSE(DeliveryAudit::aacProbe(sources.path() / "Missing.wav"));
    EXPECT_TRUE(isEmptyFolder(temporary.path()));
}

}  // namespace
}  // namespace tavrel

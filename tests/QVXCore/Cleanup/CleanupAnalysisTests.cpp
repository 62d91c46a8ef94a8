// Segmentation over window tables, flatness, phrase gains and the analysis
// of small files.

#include "QVXCore/Cleanup/CleanupAnalysis.h"
#include "QVXCore/Delivery/BlankStem.h"

#include "CleanupFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace tavrel::test {
namespace {

using namespace Cleanup;
using Analyzer::Window;

TEST(CleanupThresholdTest, FromFloorReferenceAndSensitivity) {
    struct Case {
        float floor, reference;
        Sensitivity sensitivity;
        float threshold;
    };
    const std::vector<Case> cases{
        {-80, -20, Sensitivity::gentle, -60}, {-80, -20, Sensitivity::normal, -52}, {-80, -20, Sensitivity::tight, -46},
        {-50, -15, Sensitivity::gentle, -42}, {-50, -15, Sensitivity::normal, -38}, {-50, -15, Sensitivity::tight, -35},
        {-40, -20, Sensitivity::tight, -60},  // floor within 30 dB: fixed
    };
    for (const auto& c : cases) {
        const auto t = Analyzer::threshold(c.sensitivity, c.floor, c.reference);
        EXPECT_FLOAT_EQ(t.thresholdDb, c.threshold) << c.floor << " " << c.reference << " " << int(c.sensitivity);
        EXPECT_EQ(t.floorIsNoise, c.floor <= c.reference - 30);
    }
}

// Windows of 10 ms at 48 kHz: background at −80 dB, phrases at −20 dB.
struct Table {
    std::vector<Window> windows = std::vector<Window>(300, Window{-80, 0.05f});
    std::vector<float> mono = std::vector<float>(300 * 480, 0.0f);

    void set(int64_t from, int64_t to, float db, float zcr = 0.05f) {
        for (int64_t i = from; i < to; ++i) windows[i] = Window{db, zcr};
    }
    Analyzer::Segmentation segment(Kind kind, Sensitivity sensitivity) const {
        return Analyzer::segment({windows, mono, 480, 48000, kind, sensitivity, 0.0, 0, 0});
    }
};

std::size_t countOf(const std::vector<Segment>& segments, SegmentKind kind) {
    return std::count_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.kind == kind; });
}

TEST(CleanupSegmentationTest, BridgesGapsShorterThanTheSensitivityAllows) {
    Table table;
    table.set(10, 60, -20);
    table.set(80, 130, -20);  // 20 windows apart
    for (auto [sensitivity, phrases] : {std::pair{Sensitivity::gentle, 1u}, {Sensitivity::normal, 1u}, {Sensitivity::tight, 2u}}) {
        const auto result = table.segment(Kind::instrument, sensitivity);
        EXPECT_EQ(countOf(result.segments, SegmentKind::phrase), phrases) << int(sensitivity);
        EXPECT_EQ(result.segments.front().start, 0);
        EXPECT_EQ(result.segments.back().end, 300 * 480);
    }
}

TEST(CleanupSegmentationTest, ABreathInTheGapKeepsPhrasesApartAndOnlyVocalsBreathe) {
    Table table;
    table.set(10, 60, -20);
    table.set(80, 130, -20);
    table.set(65, 75, -45, 0.5f);  // quiet, noisy, 0.1 s
    const auto vocal = table.segment(Kind::vocal, Sensitivity::gentle);
    EXPECT_EQ(countOf(vocal.segments, SegmentKind::phrase), 2u);
    EXPECT_EQ(countOf(vocal.segments, SegmentKind::breath), 1u);
    const auto instrument = table.segment(Kind::instrument, Sensitivity::gentle);
    EXPECT_EQ(countOf(instrument.segments, SegmentKind::breath), 0u);
    EXPECT_EQ(countOf(instrument.segments, SegmentKind::phrase), 1u);
}

TEST(CleanupSegmentationTest, ShortQuietVocalRunsDisappearOthersStay) {
    Table table;
    table.set(10, 60, -20);
    table.set(200, 203, -45);  // 0.03 s at R − 25
    EXPECT_EQ(countOf(table.segment(Kind::vocal, Sensitivity::normal).segments, SegmentKind::phrase), 1u);
    EXPECT_EQ(countOf(table.segment(Kind::drums, Sensitivity::normal).segments, SegmentKind::phrase), 2u);
}

TEST(CleanupSegmentationTest, FrameRangeOperations) {
    using R = Analyzer::Range;
    EXPECT_EQ(Analyzer::normalise({{10, 20}, {0, 10}, {5, 5}, {30, 40}}), (std::vector<R>{{0, 20}, {30, 40}}));
    EXPECT_EQ(Analyzer::subtract({{0, 100}}, {{20, 30}, {90, 120}}), (std::vector<R>{{0, 20}, {30, 90}}));
    const auto segments = Analyzer::segments({{10, 20}}, {{15, 30}}, 40);
    EXPECT_EQ(segments, (std::vector<Segment>{{SegmentKind::gap, 0, 10},
                                              {SegmentKind::phrase, 10, 20},
                                              {SegmentKind::breath, 20, 30},
                                              {SegmentKind::gap, 30, 40}}));
    EXPECT_EQ(Analyzer::segments({}, {}, 0), std::vector<Segment>{});
}

TEST(CleanupFlatnessTest, NoiseSineAndSilence) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> noise(480), tone(480), silence(480, 0.0f);
    for (int i = 0; i < 480; ++i) {
        noise[i] = uniform(random);
        tone[i] = sine(i, 1500, 48000, 0.5);
    }
    SpectralFlatness meter(480);
    EXPECT_EQ(meter.size(), 512);
    EXPECT_NEAR(meter.measure(noise.data(), 0, 480), 0.5, 0.15);
    EXPECT_LT(meter.measure(tone.data(), 0, 480), 0.01);
    EXPECT_NEAR(meter.measure(silence.data(), 0, 480), 1.0, 1e-3);
    EXPECT_EQ(meter.measure(noise.data(), 0, 8), 0);
    EXPECT_EQ(SpectralFlatness(5).size(), 16);
}

TEST(CleanupPhraseLevelsTest, GainsTowardTheTarget) {
    // Target −20: a long phrase at −20 outweighs the rest.
    const PhraseLevels::Phrase anchor{-20, -10, 10};
    struct Case {
        double level, peak, gain;
    };
    const std::vector<Case> cases{{-28, -20, 4}, {-32, -20, 4}, {-33, -20, 0}, {-20.2, -10, 0}, {-20.3, -10, 0.2}, {-24, -2, 1}};
    for (const auto& c : cases) {
        const auto gains = PhraseLevels::gains({anchor, {c.level, c.peak, 1}}, 0.5, 4, 0, -1);
        ASSERT_EQ(gains.size(), 2u);
        EXPECT_DOUBLE_EQ(gains[1], c.gain) << c.level;
    }
    EXPECT_EQ(PhraseLevels::gains({anchor, {-28, -20, 1}}, 0, 4, 0, -1), (std::vector<double>{0, 0}));
    EXPECT_EQ(PhraseLevels::target({{-30, 0, 1}, {-20, 0, 1}, {-10, 0, 3}}), -10);
    EXPECT_EQ(PhraseLevels::spread({{-20, 0, 2}, {-22, 0, 2}}), 1);
}

TEST(CleanupPhraseLevelsTest, PiecesCutInTheMiddleOfTheGap) {
    const std::vector<Segment> segments{{SegmentKind::phrase, 0, 48000},
                                        {SegmentKind::gap, 48000, 52000},
                                        {SegmentKind::phrase, 52000, 96000}};
    const auto pieces = PhraseLevels::pieces(segments, {2, -1}, {{40000, 60000, 0}, {40000, 50300, 0}}, 44100, 0.01);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieces[0].size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0][0].to, 10000.0 / 44100);
    EXPECT_EQ(pieces[0][0].gainDb, 2);
    EXPECT_EQ(pieces[0][1].gainDb, -1);
    EXPECT_EQ(pieces[1].size(), 1u);
    EXPECT_EQ(PhraseLevels::pieces(segments, {2}, {{0, 10, 0}}, 44100, 0.01), std::vector<std::vector<PhraseLevels::Piece>>(1));
}

TEST(CleanupAnalyzerTest, WindowLengthAndGain) {
    EXPECT_EQ(Analyzer::hopFor(44100), 441);
    EXPECT_EQ(Analyzer::hopFor(48000), 480);
    EXPECT_EQ(Analyzer::hopFor(8000), 80);
    EXPECT_EQ(Analyzer::hopFor(1200), 16);
    struct Case {
        GainTarget target;
        double active, peak, gain;
        bool limited;
    };
    const std::vector<Case> cases{
        {{GainTarget::rms, -18}, -24, -10, 6, false}, {{GainTarget::rms, -18}, -24, -3, 2, true},
        {{GainTarget::off}, -24, -0.5, -0.5, true},   {{GainTarget::rms, -18}, -50, -10, 0, false},
        {{GainTarget::rms, 5}, -24, -40, 20, false},  {{GainTarget::peak, -1}, -24, 34, -35, true},
    };
    for (const auto& c : cases) {
        const auto g = Analyzer::gain(c.target, true, c.active, c.peak);
        EXPECT_DOUBLE_EQ(g.db, c.gain);
        EXPECT_EQ(g.limitedByPeak, c.limited);
    }
}

TEST(CleanupAnalyzerTest, ClippedRunsIdenticalChannelsAndSilence) {
    TempDir dir;
    // Runs of 2, 3, 10 and 3+3 split by one clean frame: 0 + 1 + 1 + 2.
    std::vector<float> clip(48000, 0.1f);
    auto run = [&](int at, int n) { std::fill(clip.begin() + at, clip.begin() + at + n, 1.0f); };
    run(1000, 2);
    run(2000, 3);
    run(3000, 10);
    run(4000, 3);
    run(4004, 3);
    writeAudio(dir / "clip.wav", wavFormat(2, 32), 48000, [&](int64_t f, int c) { return c == 0 ? clip[f] : 0.1f; });
    const auto clipped = Analyzer::analyze(dir / "clip.wav", Kind::instrument, Treatment{}, Fades{});
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->clippedRuns, 4);
    EXPECT_FALSE(clipped->identicalChannels);

    writeAudio(dir / "twin.wav", wavFormat(2), 4800, [](int64_t f, int) { return sine(f, 440, 48000, 0.5); });
    EXPECT_TRUE(Analyzer::analyze(dir / "twin.wav", Kind::instrument, Treatment{}, Fades{})->identicalChannels);

    writeAudio(dir / "zero.wav", wavFormat(1), 1000, [](int64_t, int) { return 0.0f; });
    const auto zero = Analyzer::analyze(dir / "zero.wav", Kind::vocal, defaultVocalTreatment(), Fades{});
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->silent);
    EXPECT_TRUE(zero->blank);
    EXPECT_EQ(zero->blankReason, "nothing on it");
    EXPECT_EQ(zero->peakDb, -200);
    EXPECT_EQ(zero->thresholdDb, 0);
    EXPECT_EQ(zero->segments, (std::vector<Segment>{{SegmentKind::gap, 0, 1000}}));

    EXPECT_FALSE(Analyzer::analyze(dir / "missing.wav", Kind::vocal, Treatment{}, Fades{}));
}

// A long file is measured in stretches side by side; whatever the count,
// every figure must be the one pass's to the bit: windows split across
// stretch ends, clipped runs across them and one stretch clipped whole,
// channels that differ only near the end.
TEST(CleanupAnalyzerTest, StretchesSideBySideGiveTheOnePassResult) {
    TempDir dir;
    constexpr int64_t block = Analyzer::readBlockFrames;
    constexpr int64_t frames = 70 * block + 1234;
    constexpr double rate = 8000;  // windows of 80 frames, so some straddle each block end
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> left(frames);
    for (int64_t f = 0; f < frames; ++f) {
        const double inBar = std::fmod(static_cast<double>(f) / rate, 4.0);
        float x = 0.0003f * noise(random) + 0.002f;
        if (inBar < 3.0) x += sine(f, 220 + static_cast<double>(f / 40000), rate, 0.1 + 0.05 * std::sin(f / 90000.0));
        else if (inBar >= 3.3 && inBar < 3.6) x += 0.01f * noise(random);
        left[f] = x;
    }
    for (int64_t b = 1; b < 70; ++b) std::fill(left.begin() + b * block - 2, left.begin() + b * block + 1 + b % 3, 1.0f);
    std::fill(left.begin() + 14 * block - 2, left.begin() + 28 * block + 1, -1.0f);
    writeAudio(dir / "long.wav", wavFormat(2, 16, rate), frames,
               [&](int64_t f, int c) { return c == 1 && f == frames - 100 ? left[f] + 0.01f : left[f]; });

    const Options options;
    const auto one = Analyzer::analyze(dir / "long.wav", Kind::vocal, options.vocal, options.fades, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->clippedRuns, 55);  // 69 block ends, 15 of them inside the long run
    EXPECT_FALSE(one->identicalChannels);
    for (const int threads : {2, 3, 5, 8}) {
        SCOPED_TRACE(threads);
        const auto many = Analyzer::analyze(dir / "long.wav", Kind::vocal, options.vocal, options.fades, threads);
        ASSERT_TRUE(many);
        EXPECT_EQ(many->segments, one->segments);
        EXPECT_EQ(many->envelope, one->envelope);
        EXPECT_EQ(many->phraseLevels, one->phraseLevels);
        EXPECT_EQ(many->phraseGainsDb, one->phraseGainsDb);
        EXPECT_EQ(many->breathPeakDb, one->breathPeakDb);
        EXPECT_EQ(std::tuple(many->noiseFloorDb, many->referenceDb, many->thresholdDb, many->activeRmsDb, many->peakDb,
                             many->gainDb, many->dcOffset),
                  std::tuple(one->noiseFloorDb, one->referenceDb, one->thresholdDb, one->activeRmsDb, one->peakDb,
                             one->gainDb, one->dcOffset));
        EXPECT_EQ(std::tuple(many->clippedRuns, many->identicalChannels, many->blank),
                  std::tuple(one->clippedRuns, one->identicalChannels, one->blank));
    }
}

TEST(BlankStemTest, VerdictsAndReasons) {
    EXPECT_EQ(BlankStem::verdict({-20, -30}, -80).kind, BlankStem::Verdict::Kind::silent);
    EXPECT_EQ(BlankStem::verdict({-120, -150}, -10).kind, BlankStem::Verdict::Kind::silent);
    const auto floor = BlankStem::verdict({-62.4f, -62.4f, -58}, -40);
    EXPECT_EQ(floor, BlankStem::Verdict::onlyFloor(-62.4f));
    EXPECT_EQ(BlankStem::reason(floor), "only a noise floor, about \u221262 dBFS");
    EXPECT_EQ(BlankStem::verdict({-62, -20}, -3).kind, BlankStem::Verdict::Kind::playing);
    EXPECT_FALSE(BlankStem::reason(BlankStem::Verdict::playing()));
}

}  // namespace
}  // namespace tavrel::test

#include "QVXCore/Audio/DrumRender.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Audio/OneShotSwap.h"
#include "tests/QVXCore/Audio/DrumSounds.h"
#include "tests/TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace tavrel::DrumReplace {
namespace {

using namespace test::drums;
namespace fs = std::filesystem;

float peak(std::span<const float> samples) { return peakOf(samples); }

TEST(DrumRenderTest, WithoutRowsReplaceIsSilenceAndLayerTheSource) {
    const auto source = noise(44100, 0.5, 0.1);
    EXPECT_EQ(render(source, {}, false, false, {}, false, 44100), std::vector<float>(source.size(), 0.0f));
    EXPECT_EQ(render(source, {}, true, false, {}, true, 44100), source);
}

TEST(DrumRenderTest, WrapCarriesTheLastHitToTheLoopStart) {
    const double rate = 48000;
    const auto shot = noise(rate, 0.2, 0.05);
    const int64_t length = 48000;
    const std::vector<Hit> last{{length - 2400, 0.1f, 0}};
    const auto cut = placeOneShot(shot, Lane::snare, last, length, false, rate, rate);
    const auto wrapped = placeOneShot(shot, Lane::snare, last, length, true, rate, rate);
    ASSERT_EQ(cut.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(peakOf(cut, 0, 4800), 0.0f);
    EXPECT_GT(peakOf(wrapped, 0, 4800), 0.01f);
    // Past the wrapped part (the shot runs 7200 samples beyond the end) the two agree.
    EXPECT_EQ(std::vector<float>(cut.begin() + 9600, cut.end()), std::vector<float>(wrapped.begin() + 9600, wrapped.end()));
    EXPECT_TRUE(placeOneShot(shot, Lane::snare, last, 0, true, rate, rate).empty());

    // Without wrap, what would land before the start is dropped.
    auto late = silence(rate, 0.05);
    late.insert(late.end(), shot.begin(), shot.end());
    const auto early = placeOneShot(late, Lane::snare, std::vector<Hit>{{100, 0.1f, 0}}, length, false, rate, rate);
    EXPECT_GT(peak(early), 0.01f);
}

TEST(DrumRenderTest, WrapLandsInsideFromMoreThanALoopEarly) {
    // A one-shot whose strike comes after a long quiet lead-in: on a short
    // loop the lead-in starts several loop lengths before 0, and must still
    // land where a true modulo puts it — as it does for the same hit a whole
    // number of loops later.
    const double rate = 44100;
    auto shot = noise(rate, 0.1, 1e9, 0.01f, 3);
    const auto burst = noise(rate, 0.05, 0.01, 1.0f, 4);
    shot.insert(shot.end(), burst.begin(), burst.end());
    const int64_t length = 1000;
    const auto at = [&](int64_t frame) {
        return placeOneShot(shot, Lane::snare, std::vector<Hit>{{frame, 0.2f, 0}}, length, true, rate, rate);
    };
    const auto near = at(100);
    EXPECT_EQ(near, at(100 + 20 * length));
    EXPECT_EQ(at(100 - 3 * length), near);  // a hit itself before the loop
    EXPECT_GT(peak(near), 0);
}

TEST(DrumRenderTest, PeakCapHalvesAOneShotTwiceAsLoudAsTheSource) {
    const double rate = 48000;
    const auto shot = tone(rate, 80, 0.3, 0.08);
    const auto struck = strike(shot, Lane::kick, rate);
    ASSERT_TRUE(struck);
    const float correction = gainCorrection(struck->envelope, Lane::kick, struck->level);
    ASSERT_GT(correction, 0);
    // The source plays the same sound at half its level, its onset on the hit.
    const int64_t frame = 24000;
    auto source = silence(rate, 1.0);
    mix(source, shot, frame - struck->onset, 0.5f);
    // A level at which the one-shot would be placed at full scale.
    const float full = struck->envelope.back() / correction;
    const std::vector<Hit> hits{{frame, full, 0}};
    const auto capped = capHits(hits, Lane::kick, shot, source, rate, rate);
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_NEAR(capped[0].level, full / 2, full * 1e-5);
    EXPECT_EQ(capped[0].frame, frame);
    // Quieter than the source: left alone.
    const std::vector<Hit> soft{{frame, full / 4, 0}};
    EXPECT_EQ(capHits(soft, Lane::kick, shot, source, rate, rate), soft);

    const std::vector<RenderRow> rows{{Lane::kick, hits, shot, rate}};
    const auto out = render(source, rows, false, false, {}, false, rate);
    EXPECT_NEAR(peak(out), peak(source), 1e-4);
    // The lane gain applies after the cap.
    const auto quiet = render(source, rows, false, false, {{Lane::kick, 0.5f}}, false, rate);
    EXPECT_NEAR(peak(quiet), peak(source) / 2, 1e-4);
}

TEST(DrumRenderTest, GainCorrectionKeepsBroadbandWithinThreeDecibels) {
    const std::vector<float> envelope{0.1f, 0.5f};
    const float t = std::pow(10.0f, 0.7f / 20);  // the kick's usual lift
    struct Case {
        float level;
        float factor;
    };
    for (const auto& c : std::vector<Case>{{0.5f * t, 1.0f},
                                           {0.5f * t * 1.4f, 1.0f},
                                           {0.5f * t * 4, 1.4125376f / 4},
                                           {0.5f / 4, t / 1.4125376f * 4}}) {
        EXPECT_NEAR(gainCorrection(envelope, Lane::kick, c.level), c.factor, 1e-5);
    }
    EXPECT_EQ(gainCorrection({}, Lane::kick, 1), 0.0f);
    EXPECT_EQ(gainCorrection(envelope, Lane::kick, 0), 0.0f);
    EXPECT_EQ(gainCorrection(std::vector<float>{0.5f, 0.0f}, Lane::kick, 1), 0.0f);
}

TEST(DrumRenderTest, PhaseAngleFindsARotatedLayer) {
    const double rate = 44100;
    const auto shot = tone(rate, 70, 0.4, 0.1);
    const auto struck = strike(shot, Lane::kick, rate);
    ASSERT_TRUE(struck);
    const int64_t frame = 22050;
    for (float angle : {0.8f, -2.0f, 1.5707963f}) {
        SCOPED_TRACE(angle);
        auto source = silence(rate, 1.5);
        mix(source, rotatePhase(shot, angle), frame - struck->onset);
        const std::vector<Hit> hits{{frame, 0.3f, 0}};
        const std::vector<float> levels{0.3f};
        const auto found = phaseAngle(shot, Lane::kick, hits, levels, source, rate);
        ASSERT_TRUE(found);
        EXPECT_NEAR(*found, angle, 0.05);
    }
    EXPECT_EQ(rotatePhase(shot, 0), shot);
    EXPECT_FALSE(phaseAngle(shot, Lane::hat, std::vector<Hit>{{frame, 1, 0}}, std::vector<float>{1}, shot, rate));
    EXPECT_FALSE(phaseAngle(shot, Lane::kick, {}, {}, shot, rate));
}

TEST(DrumRenderTest, AlignedLayersAddInPhaseAndHatsNeverRotate) {
    const double rate = 44100;
    const auto shot = tone(rate, 70, 0.4, 0.1);
    const int64_t onset = strike(shot, Lane::kick, rate)->onset;
    auto source = silence(rate, 2.0);
    std::vector<Hit> hits;
    for (int64_t frame : {22050, 66150}) {
        mix(source, rotatePhase(shot, 1.5707963f), frame - onset, 0.3f);
        hits.push_back({frame, 0.05f, 0});
    }
    const std::vector<RenderRow> kick{{Lane::kick, hits, shot, rate}};
    const auto layerOnly = [&](bool align) {
        auto out = render(source, kick, true, false, {}, align, rate);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] -= source[i];
        return out;
    };
    const auto unaligned = layerPhaseCheck(source, layerOnly(false), Lane::kick, hits, rate);
    const auto aligned = layerPhaseCheck(source, layerOnly(true), Lane::kick, hits, rate);
    ASSERT_EQ(aligned.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(unaligned[i], 0, 1.0);  // a quarter turn apart
        EXPECT_GT(aligned[i], 2.5f);
    }

    const auto hat = noise(rate, 0.1, 0.02);
    const std::vector<RenderRow> hats{{Lane::hat, hits, hat, rate}};
    EXPECT_EQ(render(source, hats, true, false, {}, true, rate), render(source, hats, true, false, {}, false, rate));
}

TEST(DrumRenderTest, LayerPhaseCheckReadsHowTwoSignalsAdd) {
    const double rate = 48000;
    const auto a = tone(rate, 100, 0.5, 0.1);
    std::vector<float> minus(a);
    for (float& x : minus) x = -x;
    const std::vector<Hit> hits{{0, 1, 0}, {static_cast<int64_t>(a.size()) + 200, 1, 0}};
    const auto same = layerPhaseCheck(a, a, Lane::snare, hits, rate);
    ASSERT_EQ(same.size(), 1u);  // the second hit lies past the end
    EXPECT_NEAR(same[0], 3.0103f, 1e-3);
    EXPECT_LT(layerPhaseCheck(a, minus, Lane::snare, hits, rate)[0], -100);
    EXPECT_TRUE(layerPhaseCheck(a, a, Lane::cymbal, hits, rate).empty());
}

TEST(DrumRenderTest, NormalisingOnlyBringsLoudMixesDown) {
    struct Case {
        float peak;
        float after;
    };
    for (const auto& c : std::vector<Case>{{1.96f, 0.98f}, {0.9f, 0.9f}, {0.98f, 0.98f}, {0.1f, 0.1f}}) {
        const std::vector<float> mix{0.0f, -c.peak, c.peak / 2};
        const auto out = normalized(mix);
        EXPECT_FLOAT_EQ(peak(out), c.after);
        if (c.peak <= 0.98f) {
            EXPECT_EQ(out, mix);
        } else {
            EXPECT_FLOAT_EQ(out[2], c.peak / 4);  // halved
        }
    }
    EXPECT_TRUE(normalized({}).empty());
}

struct Written {
    int channels = 0;
    double rate = 0;
    std::vector<std::vector<float>> samples;
};

std::optional<Written> readBack(const fs::path& path) {
    auto file = platform::AudioFile::open(path);
    if (!file) return std::nullopt;
    Written written{file->channels(), file->sampleRate(), {}};
    written.samples.resize(static_cast<std::size_t>(written.channels));
    auto buffer = file->makeBuffer(4096);
    while (auto got = file->read(*buffer)) {
        if (*got == 0) break;
        for (int c = 0; c < written.channels; ++c)
            written.samples[static_cast<std::size_t>(c)].insert(written.samples[static_cast<std::size_t>(c)].end(),
                                                                buffer->channel(c), buffer->channel(c) + *got);
    }
    return written;
}

TEST(DrumRenderTest, WritesTwoIdenticalFloatChannels) {
    test::TempDir folder;
    const auto samples = noise(48000, 0.3, 0.1);
    for (const char* name : {"drums.wav", "drums.aif", "drums.caf"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeAudio(samples, folder / name, 48000));
        const auto back = readBack(folder / name);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->channels, 2);
        EXPECT_EQ(back->rate, 48000);
        EXPECT_EQ(back->samples[0], back->samples[1]);
        ASSERT_EQ(back->samples[0].size(), samples.size());
    }
    EXPECT_EQ(readBack(folder / "drums.wav")->samples[0], samples);  // 32-bit float, exact
    EXPECT_EQ(platform::AudioFile::open(folder / "drums.caf")->format().isFloat, true);

    ASSERT_TRUE(writeAudio({}, folder / "empty.wav", 44100));
    const auto empty = readBack(folder / "empty.wav");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->channels, 2);
    EXPECT_TRUE(empty->samples[0].empty());

    EXPECT_FALSE(writeAudio(samples, folder / "drums.xyz", 48000));
    EXPECT_FALSE(writeAudio(samples, folder / "missing" / "drums.wav", 48000));
    EXPECT_FALSE(fs::exists(folder / "drums.xyz"));
}

TEST(DrumRenderTest, AFailedWriteKeepsTheFileThatWasThere) {
    test::TempDir folder;
    const fs::path target = folder / "drums.wav";
    const auto before = noise(44100, 0.1, 1e9);
    ASSERT_TRUE(writeAudio(before, target, 44100));
    const auto size = fs::file_size(target);
    {
        // Room for a header and little more: the new file cannot be whole.
        test::FileSizeLimit limit(4096);
        EXPECT_FALSE(writeAudio(noise(44100, 1.0, 1e9), target, 44100));
    }
    EXPECT_EQ(fs::file_size(target), size);
    EXPECT_EQ(readBack(target)->samples[0], before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);  // nothing left beside it
}

}  // namespace
}  // namespace tavrel::DrumReplace

#include "QVXCore/ProTools/StemSilence.h"

#include "QVXCore/ProTools/StemChannels.h"
#include "QVXCore/ProTools/StemTestAudio.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioError;
using StemSilence::Region;
using Regions = std::vector<Region>;
using namespace test::stem;

// Sound (0.5) over the given frame ranges of a file of `frames` frames.
std::vector<float> sounding(int64_t frames, const Regions& loud) {
    std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);
    for (const Region& r : loud) std::fill(samples.begin() + r.start, samples.begin() + r.end, 0.5f);
    return samples;
}

std::optional<Regions> prepRegions(const fs::path& file) {
    return StemSilence::soundingRegions(file, StemSilence::preparationThresholdDb, StemSilence::preparationGapSeconds,
                                        StemSilence::preparationPadSeconds);
}

class StemSilenceFiles : public ::testing::Test {
protected:
    void SetUp() override { StemChannels::resetHeaderCache(); }
    test::TempDir dir;
};

TEST_F(StemSilenceFiles, TwentySecondsAt48kHz) {
    const int64_t second = 48000;
    writeAudio(dir / "Vox.wav", pcmWav(48000, 1),
               {sounding(20 * second, {{0, 3 * second}, {10 * second, 12 * second}})});
    EXPECT_EQ(prepRegions(dir / "Vox.wav"), (Regions{{0, 146400}, {477600, 578400}}));
    EXPECT_EQ(StemSilence::preparationCuts(dir / "Vox.wav", 48000), (Regions{{0, 146400}, {477600, 578400}}));
    // Cut only at the session's rate.
    EXPECT_TRUE(StemSilence::preparationCuts(dir / "Vox.wav", 44100).empty());
}

// At 1000 Hz the preparation's gap is 1000 frames and its pad 50.
struct RegionCase {
    const char* what;
    int64_t frames;
    Regions loud;
    Regions expected;
    bool cut;  // whether the preparation cuts the file
};

class StemSilenceRegions : public StemSilenceFiles, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(StemSilenceRegions, FollowTheGapAndThePad) {
    const RegionCase& c = GetParam();
    writeAudio(dir / "Stem.wav", floatWav(1000, 1), {sounding(c.frames, c.loud)});
    EXPECT_EQ(prepRegions(dir / "Stem.wav"), c.expected) << c.what;
    EXPECT_EQ(StemSilence::preparationCuts(dir / "Stem.wav", 1000), c.cut ? c.expected : Regions{}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StemSilenceRegions,
    ::testing::Values(
        RegionCase{"a half-second pause stays inside", 10000, {{2000, 5000}, {5500, 8000}}, {{1950, 8050}}, true},
        RegionCase{"exactly the gap apart", 3000, {{100, 101}, {1100, 1101}}, {{50, 1151}}, true},
        RegionCase{"one frame further", 3000, {{100, 101}, {1101, 1102}}, {{50, 151}, {1051, 1152}}, true},
        RegionCase{"sound from the start, silence at the end", 10000, {{0, 3000}}, {{0, 3050}}, false},
        RegionCase{"sound to the last frame", 5000, {{4000, 5000}}, {{3950, 5000}}, true},
        RegionCase{"nothing loud", 5000, {}, {}, false}));

TEST_F(StemSilenceFiles, AnyLoudChannelCountsAndTheThresholdIsStrict) {
    const float threshold = static_cast<float>(std::pow(10.0, -60.0 / 20.0));
    std::vector<float> quiet(3000, threshold), right(3000, 0.0f);
    right[2000] = 0.01f;
    writeAudio(dir / "Wide.wav", floatWav(1000, 2), {quiet, right});
    EXPECT_EQ(prepRegions(dir / "Wide.wav"), (Regions{{1950, 2051}}));
}

TEST_F(StemSilenceFiles, UnreadableFilesAndUnusableSpansGiveNoAnswer) {
    writeConstant(dir / "Hat.wav", floatWav(1000, 1), 100, 0.5f);
    EXPECT_EQ(StemSilence::soundingRegions(dir / "missing.wav", -60, 1, 0.05), std::nullopt);
    EXPECT_EQ(StemSilence::soundingRegions(dir / "Hat.wav", -60, 1, -0.05), std::nullopt);
    EXPECT_EQ(StemSilence::soundingRegions(dir / "Hat.wav", -60, std::nan(""), 0.05), std::nullopt);
    EXPECT_EQ(StemSilence::soundingRegions(dir / "Hat.wav", -60, 1, std::numeric_limits<double>::infinity()),
              std::nullopt);
    EXPECT_EQ(StemSilence::soundingRegions(dir / "Hat.wav", -60, 1e300, 0.05), std::nullopt);
    EXPECT_TRUE(StemSilence::preparationCuts(dir / "missing.wav", 1000).empty());
}

TEST_F(StemSilenceFiles, CopyFramesWritesTheStretchInTheSourceFormat) {
    std::vector<float> ramp(100000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 1000) / 1024.0f;
    writeAudio(dir / "Gtr.wav", pcmWav(48000, 2, 24), {ramp, ramp});

    ASSERT_TRUE(StemSilence::copyFrames(dir / "Gtr.wav", 20000, 90000, dir / "Gtr 2.wav"));
    const ReadBack part = readAudio(dir / "Gtr 2.wav");
    EXPECT_EQ(part.format, pcmWav(48000, 2, 24));
    ASSERT_EQ(part.frames(), 70000);
    EXPECT_TRUE(std::equal(part.audio[1].begin(), part.audio[1].end(), ramp.begin() + 20000));

    ASSERT_TRUE(StemSilence::copyFrames(dir / "Gtr.wav", 96000, 96000, dir / "Empty.wav"));
    EXPECT_EQ(readAudio(dir / "Empty.wav").frames(), 0);
    // A range past the end copies what there is.
    ASSERT_TRUE(StemSilence::copyFrames(dir / "Gtr.wav", 99000, 120000, dir / "Tail.wav"));
    EXPECT_EQ(readAudio(dir / "Tail.wav").frames(), 1000);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST_F(StemSilenceFiles, CopyFramesFailuresKeepTheDestination) {
    writeConstant(dir / "Src.wav", pcmWav(48000, 1), 1000, 0.5f);
    writeConstant(dir / "Old.wav", pcmWav(48000, 1), 3, 0.5f);
    for (auto [start, end] : {std::pair<int64_t, int64_t>{-10, 100}, {500, 400}}) {
        auto copied = StemSilence::copyFrames(dir / "Src.wav", start, end, dir / "Old.wav");
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error().kind, AudioError::Kind::unsupported);
    }
    auto missing = StemSilence::copyFrames(dir / "Gone.wav", 0, 10, dir / "Old.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AudioError::Kind::cannotOpen);
    writeDamagedFlac(dir / "Damaged.flac", 1);
    auto damaged = StemSilence::copyFrames(dir / "Damaged.flac", 0, 100000, dir / "Old.wav");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, AudioError::Kind::readFailed);
    EXPECT_EQ(readAudio(dir / "Old.wav").frames(), 3);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

}  // namespace
}  // namespace tavrel

#include "QVXCore/Preview/PreviewStem.h"

#include "Platform/Audio/AudioTestFiles.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFileType;

TEST(PreviewStemPeaks, PointsCoverCeiledRangesOverAllChannels) {
    test::TempDir dir;
    // 10 frames in 4 points: [0,3) [3,5) [5,8) [8,10).
    test::writeSpikes(dir / "ten.wav", test::floatWav(2), 10,
                      {{1, 0, 0.1f}, {2, 1, -0.9f}, {3, 0, -0.7f}, {4, 0, 0.2f}, {7, 1, 0.5f}, {8, 1, 0.25f}});
    EXPECT_EQ(PreviewStem::readPeaks(dir / "ten.wav", 4), (std::vector<float>{0.9f, 0.7f, 0.5f, 0.25f}));

    // More points than frames: 3 frames in 5 points leaves points 2 and 4
    // without frames.
    test::writeAudio(dir / "three.wav", test::floatWav(), {{0.1f, -0.2f, 0.3f}});
    EXPECT_EQ(PreviewStem::readPeaks(dir / "three.wav", 5), (std::vector<float>{0.1f, 0.2f, 0.0f, 0.3f, 0.0f}));
}

TEST(PreviewStemPeaks, BoundariesHoldAcrossReadBlocks) {
    test::TempDir dir;
    // 200,000 frames in 3 points: [0,66667) [66667,133334) [133334,200000),
    // read in blocks of 65,536.
    test::writeSpikes(dir / "long.wav", test::pcmFormat(AudioFileType::wav, 16), 200000,
                      {{65535, 0, 0.125f}, {66666, 0, 0.25f}, {66667, 0, 0.5f}, {133333, 0, -0.375f},
                       {133334, 0, 0.0625f}, {199999, 0, -0.75f}});
    EXPECT_EQ(PreviewStem::readPeaks(dir / "long.wav", 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
}

TEST(PreviewStemPeaks, AFailedReadKeepsThePointsSoFar) {
    test::TempDir dir;
    const fs::path path = dir / "cut.flac";
    std::vector<float> tone(200000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.01f);
    test::writeAudio(path, test::pcmFormat(AudioFileType::flac, 16), {tone});
    // The header still states 200,000 frames; the data stops half-way.
    fs::resize_file(path, fs::file_size(path) / 2);
    const std::vector<float> peaks = PreviewStem::readPeaks(path, 4);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_NEAR(peaks[0], 0.3f, 0.001f);
    EXPECT_EQ(peaks[3], 0.0f);
}

TEST(PreviewStemPeaks, EmptyWhenThereIsNothingToRead) {
    test::TempDir dir;
    test::writeAudio(dir / "one.wav", test::floatWav(), {{0.5f}});
    test::writeAudio(dir / "empty.wav", test::floatWav(), {});
    std::ofstream(dir / "text.wav") << "no audio here";
    EXPECT_TRUE(PreviewStem::readPeaks(dir / "one.wav", 0).empty());
    EXPECT_TRUE(PreviewStem::readPeaks(dir / "one.wav", -3).empty());
    EXPECT_TRUE(PreviewStem::readPeaks(dir / "empty.wav", 64).empty());
    EXPECT_TRUE(PreviewStem::readPeaks(dir / "text.wav", 64).empty());
    EXPECT_TRUE(PreviewStem::readPeaks(dir / "missing.wav", 64).empty());
}

}  // namespace
}  // namespace tavrel
